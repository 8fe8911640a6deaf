#pragma once
// Named notifications with an optional object; observers are keyed by their target.
#include <functional>
#include <string>
#include <vector>

#include "engine/base/Ref.h"

namespace qe {

// A text carried as a notification's object.
class StringRef : public Ref {
  public:
    static StringRef* create(std::string s) {
        auto* r = new StringRef();
        r->value = std::move(s);
        r->autorelease();
        return r;
    }
    std::string value;
};

class NotificationCenter {
  public:
    using Handler = std::function<void(Ref* object)>;
    static NotificationCenter& getInstance();

    // `sender`, when set, filters: only posts with that object reach the observer.
    void addObserver(void* target, const Handler& handler, const std::string& name,
                     Ref* sender = nullptr);
    void removeObserver(void* target, const std::string& name);
    // Number of observers removed.
    int removeAllObservers(void* target);
    void postNotification(const std::string& name, Ref* object = nullptr);
    bool hasObserver(void* target, const std::string& name) const;
    size_t observerCount() const;

  private:
    struct Observer {
        void* target;
        Handler handler;
        std::string name;
        Ref* sender;
        bool removed = false;
    };
    std::vector<Observer> observers_;
    int posting_ = 0;
};

}  // namespace qe
