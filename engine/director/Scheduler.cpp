/*
 * Runs per-frame updates first and then timers, on a delta scaled by timeScale_. Entries are
 * identified by target and key, and pausing works on a whole target. While update() runs,
 * unscheduling only sets a removed flag, and the entries are erased at the end of the pass, so
 * callbacks may unschedule themselves or others without breaking the iteration.
 */
#include "engine/director/Scheduler.h"

#include <algorithm>

namespace qe {
namespace {
// Without this slack, a timer whose frames add up to a hair less than its interval would fire one
// frame late.
constexpr double kEpsilon = 1e-7;  // absorbs the rounding of summed 1/60 s frames
}

void Scheduler::schedule(const Callback& cb, void* target, float interval, unsigned repeat,
                         float delay, bool paused, const std::string& key) {
    for (auto& t : timers_) {
        // Entries flagged as removed are passed over, so a callback can unschedule a key and
        // schedule it anew in the same pass.
        if (!t.removed && t.target == target && t.key == key) {
            t.interval = interval;  // rescheduling an existing timer only changes its interval
            return;
        }
    }
    Timer t{target, key, cb, interval, delay, 0, repeat, 0, delay > 0};
    timers_.push_back(std::move(t));
    // Pausing applies to the target, so its other timers and its update stop as well.
    if (paused) paused_[target] = true;
}

void Scheduler::unschedule(const std::string& key, void* target) {
    for (auto& t : timers_)
        if (t.target == target && t.key == key) t.removed = true;
    if (!updating_) timers_.remove_if([](const Timer& t) { return t.removed; });
}

bool Scheduler::isScheduled(const std::string& key, void* target) const {
    return std::any_of(timers_.begin(), timers_.end(), [&](const Timer& t) {
        return !t.removed && t.target == target && t.key == key;
    });
}

void Scheduler::scheduleUpdate(const Callback& cb, void* target, int priority, bool paused) {
    // One update per target: a second call is ignored and keeps the first callback and priority.
    for (auto& u : updates_)
        if (!u.removed && u.target == target) return;
    // Inserting before the first higher priority keeps equal priorities in the order they were
    // added.
    auto it = std::find_if(updates_.begin(), updates_.end(),
                           [&](const UpdateEntry& u) { return u.priority > priority; });
    updates_.insert(it, UpdateEntry{target, priority, cb});
    if (paused) paused_[target] = true;
}

void Scheduler::unscheduleUpdate(void* target) {
    for (auto& u : updates_)
        if (u.target == target) u.removed = true;
    if (!updating_) updates_.remove_if([](const UpdateEntry& u) { return u.removed; });
}

void Scheduler::unscheduleAllForTarget(void* target) {
    for (auto& t : timers_)
        if (t.target == target) t.removed = true;
    unscheduleUpdate(target);
    if (!updating_) timers_.remove_if([](const Timer& t) { return t.removed; });
    // Forgetting the pause state means that later entries for this target start unpaused.
    paused_.erase(target);
}

void Scheduler::pauseTarget(void* target) {
    paused_[target] = true;
}
void Scheduler::resumeTarget(void* target) {
    paused_.erase(target);
}
bool Scheduler::isTargetPaused(void* target) const {
    auto it = paused_.find(target);
    return it != paused_.end() && it->second;
}

void Scheduler::update(double dt) {
    dt *= timeScale_;
    updating_ = true;
    // An update added by a callback still runs in this pass if it is inserted behind the current
    // entry.
    for (auto it = updates_.begin(); it != updates_.end(); ++it) {
        if (!it->removed && !isTargetPaused(it->target)) {
            Callback cb = it->cb;  // the callback may unschedule itself
            cb(static_cast<float>(dt));
        }
    }
    // Timers added during this pass start next frame.
    auto end = timers_.end();
    // The count taken here bounds the loop, because a list's end iterator would also take in
    // entries appended later.
    size_t count = timers_.size();
    auto it = timers_.begin();
    for (size_t i = 0; i < count && it != end; ++i, ++it) {
        Timer& t = *it;
        // A paused timer gathers no time, so it resumes where it stopped.
        if (t.removed || isTargetPaused(t.target)) continue;
        t.elapsed += dt;
        if (t.useDelay) {
            if (t.elapsed + kEpsilon < t.delay) continue;
            float fireDt = static_cast<float>(t.elapsed);
            // Time beyond the delay counts towards the first interval: with delay 1 and elapsed
            // 1.2, the callback gets 1.2 and 0.2 is carried over.
            t.elapsed -= t.delay;
            t.useDelay = false;
            Callback cb = t.cb;
            cb(fireDt);
            if (t.repeat != REPEAT_FOREVER && t.fired++ >= t.repeat) t.removed = true;
            continue;
        }
        if (t.interval <= 0) {
            Callback cb = t.cb;
            float fireDt = static_cast<float>(t.elapsed);
            // Cleared before the call, so each firing reports just the time since the previous
            // one.
            t.elapsed = 0;
            cb(fireDt);
            if (t.repeat != REPEAT_FOREVER && t.fired++ >= t.repeat) t.removed = true;
            continue;
        }
        if (t.elapsed + kEpsilon >= t.interval) {
            float fireDt = static_cast<float>(t.elapsed);
            // Fires at most once per update and keeps the remainder. With interval 0.5 and elapsed
            // 1.2, the callback gets 1.2 and 0.7 stays, enough to fire again next frame.
            t.elapsed -= t.interval;
            // The slack can let a timer fire slightly early, which would leave a tiny negative
            // remainder.
            if (t.elapsed < 0) t.elapsed = 0;
            Callback cb = t.cb;
            cb(fireDt);
            // With repeat 2, fired is 0, 1 and 2 at the three firings, and the third removes the
            // timer; repeat 0 fires once.
            if (t.repeat != REPEAT_FOREVER && t.fired++ >= t.repeat) t.removed = true;
        }
    }
    updating_ = false;
    timers_.remove_if([](const Timer& x) { return x.removed; });
    updates_.remove_if([](const UpdateEntry& u) { return u.removed; });
}

}  // namespace qe
