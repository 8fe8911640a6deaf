#pragma once
// Sharing and analytics through the host activity.
#include "engine/base/Ref.h"

// The Java class of the host activity that the engine starts.
constexpr const char* kHostActivityClass = "com/vessik/QuintaraActivity";

void googleEvent(const char* category, const char* platform, const char* action, const char* label);

class KXWrapper : public qe::Ref {
public:
    static KXWrapper* shared();
    void trackEvent(const char* category, const char* platform, const char* action, const char* label);

private:
    KXWrapper() = default;
};
