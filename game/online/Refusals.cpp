/*
 * Picks the sentence a player reads after a refusal, from the most specific source to the least:
 * the coin shortage with its price, the game's text for the code, the server's own sentence, then
 * a general one. The price is found by comparing the request with the names counterReasonName
 * gives, so both sides must keep the same spelling.
 */
#include "game/online/Refusals.h"

#include "game/core/Prices.h"
#include "game/online/ParseX_Android.h"
#include "game/screens/LanguageManager.h"
#include "game/screens/ScreenKit.h"

namespace {

// The texts by the server's codes (the language files' keys).
struct CodeText {
    const char* code;
    const char* key;
};
// Searched from the top by exact code. Each key must equal the language files' key to the letter,
// including the line break in the "bad-title" one.
constexpr CodeText kTexts[] = {
    {"video-cap", "You have already watched the video"},
    {"offline-win-cap", "No more wins against the computer count this hour"},
    {"voice-owned", "You own this voice message already"},
    {"referrer-used", "You have used a referrer code already"},
    {"referrer-unknown", "No player has this referrer code"},
    {"referrer-own", "Enter a friend's referrer code, not your own"},
    {"referrer-invalid", "This is not a referrer code"},
    {"not-creator", "Only the room's creator can do this"},
    {"no-room", "This room no longer exists"},
    {"bad-title", "you can't leave the\n room title empty"},
    {"unreachable", "Server Connection Failed, please try again later"},
    {"try-again", "Server Connection Failed, please try again later"},
};
constexpr const char* kGeneral = "The server refused this; nothing was changed";

// The price the request would have paid; 0 when it pays none.
int priceOf(const std::string& request) {
    const Prices& p = prices();
    // Built on each call, so it carries the prices in force now. The three ways of sending a voice
    // message share one price; the two win reasons are left out because they cost nothing.
    const std::pair<CounterReason, int> paid[] = {{CounterReason::Hint, p.hintPrice},
                                                  {CounterReason::PowerUp, p.powerUpPrice},
                                                  {CounterReason::VoiceSend, p.voiceSendPrice},
                                                  {CounterReason::MatchVoice, p.voiceSendPrice},
                                                  {CounterReason::RoomVoice, p.voiceSendPrice},
                                                  {CounterReason::VoiceBuy, p.voiceMessagePrice},
                                                  {CounterReason::Room, p.roomPrice}};
    for (const auto& [reason, price] : paid)
        if (request == counterReasonName(reason)) return price;
    return 0;
}

}  // namespace

std::string refusalText(const std::string& request, const std::string& code,
                        const std::string& error) {
    LanguageManager* texts = LanguageManager::getInstance();
    // The price check keeps a request without a price, such as "referrer", from being told it
    // lacks 0 coins. It falls through to the steps below, where the table has no entry for this
    // code.
    if (code == "not-enough-coins" && priceOf(request) > 0)
        return notEnoughCoinsText(priceOf(request));
    for (const CodeText& t : kTexts)
        if (code == t.code) return texts->getStringForKey(t.key);
    // An empty sentence is passed over, so the player still gets the general text.
    if (!screenkit::arabic() && !error.empty()) return error;
    return texts->getStringForKey(kGeneral);
}
