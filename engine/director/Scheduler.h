/*
 * Entries are added at any time and run by update(), once per frame. Targets are opaque pointers
 * used as identity: they are not owned or dereferenced here, so an owner must unschedule itself
 * before it dies.
 */
#pragma once
// Per-frame updates and timers keyed by (target, key), run in a stable order.
#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <unordered_map>

namespace qe {

class Scheduler {
  public:
    using Callback = std::function<void(float)>;
    static constexpr unsigned REPEAT_FOREVER = 0xfffffffe;

    // interval 0 runs every frame; repeat counts firings after the first (REPEAT_FOREVER = no end).
    void schedule(const Callback& cb, void* target, float interval, unsigned repeat, float delay,
                  bool paused, const std::string& key);
    void schedule(const Callback& cb, void* target, float interval, bool paused,
                  const std::string& key) {
        schedule(cb, target, interval, REPEAT_FOREVER, 0, paused, key);
    }
    void unschedule(const std::string& key, void* target);
    bool isScheduled(const std::string& key, void* target) const;
    // Updates run before timers, lower priority first.
    void scheduleUpdate(const Callback& cb, void* target, int priority, bool paused);
    void unscheduleUpdate(void* target);
    void unscheduleAllForTarget(void* target);
    void pauseTarget(void* target);
    void resumeTarget(void* target);
    bool isTargetPaused(void* target) const;

    void update(double dt);
    double getTimeScale() const { return timeScale_; }
    void setTimeScale(double s) { timeScale_ = s; }
    // Includes timers flagged as removed until the running pass erases them.
    size_t timerCount() const { return timers_.size(); }

  private:
    struct Timer {
        void* target;
        std::string key;
        Callback cb;
        // Seconds of scaled time; elapsed counts towards the delay first and then towards each
        // interval.
        double interval, delay, elapsed = 0;
        unsigned repeat, fired = 0;
        // True until the initial delay has passed.
        bool useDelay;
        bool removed = false;
    };
    struct UpdateEntry {
        void* target;
        int priority;
        Callback cb;
        bool removed = false;
    };
    // Lists, because callbacks may add entries while update() holds iterators and references into
    // them.
    std::list<Timer> timers_;
    std::list<UpdateEntry> updates_;
    // A target without an entry is not paused.
    std::unordered_map<void*, bool> paused_;
    double timeScale_ = 1.0;
    // While set, removals are only flagged and update() erases them afterwards.
    bool updating_ = false;
};

}  // namespace qe
