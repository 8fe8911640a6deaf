/*
 * Delivers a named post synchronously to matching observers, in the order they were added. A
 * handler may add or remove observers or post again: removals are only flagged while posting_ is
 * above zero, and the outermost post erases them, so indexes stay valid throughout.
 */
#include "engine/events/NotificationCenter.h"

#include <algorithm>

namespace qe {

NotificationCenter& NotificationCenter::getInstance() {
    static NotificationCenter* c = new NotificationCenter();
    return *c;
}

void NotificationCenter::addObserver(void* target, const Handler& handler, const std::string& name,
                                     Ref* sender) {
    // One observer per target and name; a repeated call keeps the first handler and sender.
    if (hasObserver(target, name)) return;
    observers_.push_back(Observer{target, handler, name, sender});
}

void NotificationCenter::removeObserver(void* target, const std::string& name) {
    for (auto& o : observers_)
        if (o.target == target && o.name == name) o.removed = true;
    if (!posting_) std::erase_if(observers_, [](const Observer& o) { return o.removed; });
}

int NotificationCenter::removeAllObservers(void* target) {
    int n = 0;
    for (auto& o : observers_)
        if (o.target == target && !o.removed) {
            // Flagging before erasing also stops a running post from reaching these observers.
            o.removed = true;
            ++n;
        }
    if (!posting_) std::erase_if(observers_, [](const Observer& o) { return o.removed; });
    return n;
}

void NotificationCenter::postNotification(const std::string& name, Ref* object) {
    ++posting_;
    // Observers added while posting hear the next post, not this one.
    size_t n = observers_.size();
    for (size_t i = 0; i < n; ++i) {
        // Indexed on each access, because a handler that adds an observer can reallocate the
        // vector.
        if (observers_[i].removed || observers_[i].name != name) continue;
        if (observers_[i].sender && observers_[i].sender != object) continue;
        // Copied for the same reason: the stored handler could move while it is running.
        Handler h = observers_[i].handler;
        h(object);
    }
    // Posts can nest, so a counter is needed; an inner post must not erase entries under an outer
    // loop.
    if (--posting_ == 0) std::erase_if(observers_, [](const Observer& o) { return o.removed; });
}

bool NotificationCenter::hasObserver(void* target, const std::string& name) const {
    return std::any_of(observers_.begin(), observers_.end(), [&](const Observer& o) {
        return !o.removed && o.target == target && o.name == name;
    });
}

size_t NotificationCenter::observerCount() const {
    return static_cast<size_t>(
        std::count_if(observers_.begin(), observers_.end(), [](auto& o) { return !o.removed; }));
}

}  // namespace qe
