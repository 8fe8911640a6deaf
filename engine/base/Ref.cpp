/*
 * Destroys an object when its last reference goes, and lets the pool hold one reference until the
 * next drain.
 */
#include "engine/base/Ref.h"

#include <cassert>

namespace qe {

Ref::~Ref() = default;

void Ref::release() {
    assert(refCount_ > 0);
    if (--refCount_ == 0) delete this;
}

Ref* Ref::autorelease() {
    AutoreleasePool::current().add(this);
    return this;
}

AutoreleasePool& AutoreleasePool::current() {
    static AutoreleasePool pool;
    return pool;
}

void AutoreleasePool::drain() {
    // Releasing may autorelease more objects; loop until quiet.
    while (!objects_.empty()) {
        std::vector<Ref*> batch;
        // Emptying objects_ first keeps additions made by these releases out of the list being
        // walked.
        batch.swap(objects_);
        for (Ref* r : batch) r->release();
    }
}

}  // namespace qe
