/*
 * Turns the bridge's requests into static Java calls and keeps its delegate pointer valid. The
 * result of callVoid is dropped, so a Java method that cannot be found makes a request do nothing.
 */
#include "game/online/KXMultiplayerBridge.h"

#include "game/online/JavaCall.h"

KXMultiplayerBridgeDelegate::~KXMultiplayerBridgeDelegate() {
    KXMultiplayerBridge* bridge = KXMultiplayerBridge::shared();
    // A newer screen may have registered before this one is destroyed; the test keeps its
    // registration.
    if (bridge->delegate == this) bridge->delegate = nullptr;
}

KXMultiplayerBridge* KXMultiplayerBridge::shared() {
    // Since it is never destroyed, delegates that die during program exit can still reach it.
    static KXMultiplayerBridge* instance = new KXMultiplayerBridge();  // never released
    return instance;
}

void KXMultiplayerBridge::authenticate(int kSDKs) {
    javacall::callVoid(
        kClass, "authenticate",
        "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;I)V",
        serviceText1, serviceText2, signInClientId, leaderboardId, kSDKs);
}

void KXMultiplayerBridge::cancleMatch() {
    javacall::callVoid(kClass, "cancleMatch", "()V");
}

void KXMultiplayerBridge::startMultiplayerOnline(int numberOfPlayers) {
    javacall::callVoid(kClass, "startMultiplayerReal", "(I)V", numberOfPlayers);
}

void KXMultiplayerBridge::sendCardsFromDeckToOtherPlayers(const std::vector<std::string>& items,
                                                          const char* label) {
    // Items "3" and "7" are sent as "3|7|", and an empty list as "".
    javacall::callVoid(kClass, "sendCardsFromDeckToOtherPlayers",
                       "(Ljava/lang/String;Ljava/lang/String;)V",
                       javacall::joinFollowedBy(items, '|'), label);
}

void KXMultiplayerBridge::sendMessegeToOtherPlayer(const char* payload, const char* kind) {
    // Both are strings, so a swapped order would go unnoticed.
    javacall::callVoid(kClass, "sendMessageToOthers", "(Ljava/lang/String;Ljava/lang/String;)V",
                       kind, payload);
}

void KXMultiplayerBridge::playerQuit() {
    javacall::callVoid(kClass, "playerQuit", "()V");
}
