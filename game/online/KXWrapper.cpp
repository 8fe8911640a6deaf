#include "game/online/KXWrapper.h"

#include "game/online/JavaCall.h"

void googleEvent(const char* category, const char* platform, const char* action, const char* label) {
    javacall::callVoid(kHostActivityClass, "googleEvent",
                       "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V", category,
                       platform, action, label);
}

KXWrapper* KXWrapper::shared() {
    static KXWrapper* instance = new KXWrapper();
    return instance;
}

void KXWrapper::trackEvent(const char* category, const char* platform, const char* action, const char* label) {
    googleEvent(category, platform, action, label);
}
