#include "game/online/KXMultiplayerBridge.h"

#include "game/online/JavaCall.h"

KXMultiplayerBridge* KXMultiplayerBridge::shared() {
    static KXMultiplayerBridge* instance = new KXMultiplayerBridge();
    return instance;
}

void KXMultiplayerBridge::authenticate(int kSDKs) {
    javacall::callVoid(kClass, "authenticate",
                       "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;I)V", serviceText1,
                       serviceText2, signInClientId, leaderboardId, kSDKs);
}
