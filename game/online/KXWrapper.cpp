/*
 * Sends analytics events and share requests to static methods of the host activity, and builds the
 * invitation text that socialShare passes on with an empty picture path.
 */
#include "game/online/KXWrapper.h"

#include "game/app/DeploymentSettings.h"
#include "game/online/JavaCall.h"
#include "game/online/ParseX_Android.h"
#include "game/screens/LanguageManager.h"

void googleEvent(const char* category, const char* platform, const char* action,
                 const char* label) {
    // All four texts share one type, so their order must match the Java method; a null one is sent
    // as "".
    javacall::callVoid(
        kHostActivityClass, "googleEvent",
        "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V", category,
        platform, action, label);
}

void shareImageAndroid(const std::string& picturePath, const std::string& text) {
    javacall::callVoid(kHostActivityClass, "shareImage", "(Ljava/lang/String;Ljava/lang/String;)V",
                       picturePath, text);
}

KXWrapper* KXWrapper::shared() {
    static KXWrapper* instance = new KXWrapper();  // never released
    return instance;
}

void KXWrapper::trackEvent(const char* category, const char* platform, const char* action,
                           const char* label) {
    googleEvent(category, platform, action, label);
}

std::string KXWrapper::shareText() {
    LanguageManager* texts = LanguageManager::getInstance();
    // The order is fixed for all languages: phrase, phrase, player ID, store address, with single
    // spaces between. Translations can change the phrases but not move the ID.
    return texts->getStringForKey("Play Quintara now!") + " " +
           texts->getStringForKey("use referrer code") + " " +
           ParseX_Android::shared()->getPlayerID() + " " + DeploymentSettings::get().storePageUrl;
}

void KXWrapper::socialShare() {
    shareImageAndroid("", shareText());
}
