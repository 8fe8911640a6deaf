#pragma once
// Sharing and analytics through the host activity. Call on the engine's main thread.
#include <string>

#include "engine/base/Ref.h"

// The Java class of the host activity that the engine starts.
constexpr const char* kHostActivityClass = "com/vessik/QuintaraActivity";

void googleEvent(const char* category, const char* platform, const char* action, const char* label);
void shareImageAndroid(const std::string& picturePath, const std::string& text);

class KXWrapper : public qe::Ref {
  public:
    static KXWrapper* shared();
    void trackEvent(const char* category, const char* platform, const char* action,
                    const char* label);
    // Shares the invitation text with the player's referrer code and the store page address.
    void socialShare();
    // "<Play Quintara now!> <use referrer code> <player id> <store page>", texts localized.
    static std::string shareText();

  private:
    KXWrapper() = default;
};
