#pragma once
// Intrusive reference counting with an autorelease pool drained once per frame.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace qe {

class Ref {
  public:
    Ref() = default;
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    virtual ~Ref();

    void retain() { ++refCount_; }
    void release();
    // Hands one reference to the current pool; it is released when the pool drains.
    Ref* autorelease();
    uint32_t getReferenceCount() const { return refCount_; }

  private:
    uint32_t refCount_ = 1;
};

class AutoreleasePool {
  public:
    static AutoreleasePool& current();
    void add(Ref* object) { objects_.push_back(object); }
    void drain();
    size_t size() const { return objects_.size(); }

  private:
    std::vector<Ref*> objects_;
};

// Owning smart pointer for Ref-derived objects (retains on copy, releases on reset).
template <class T>
class RefPtr {
  public:
    RefPtr() = default;
    RefPtr(T* p) : p_(p) {
        if (p_) p_->retain();
    }
    RefPtr(const RefPtr& o) : RefPtr(o.p_) {}
    RefPtr(RefPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    RefPtr& operator=(RefPtr o) {
        std::swap(p_, o.p_);
        return *this;
    }
    ~RefPtr() {
        if (p_) p_->release();
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    void reset() { *this = RefPtr(); }

  private:
    T* p_ = nullptr;
};

// Creates a T with `new`, runs init(args...) and autoreleases; nullptr when init fails.
template <class T, class... Args>
T* createAutoreleased(Args&&... args) {
    T* obj = new T();
    if (obj->init(std::forward<Args>(args)...)) {
        obj->autorelease();
        return obj;
    }
    delete obj;
    return nullptr;
}

}  // namespace qe
