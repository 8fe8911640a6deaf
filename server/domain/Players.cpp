/*
 * Signs players in, checks their session tokens and changes their coins, experience and results.
 * signIn returns the plain token to its caller while the storage gets only the hash; authenticate
 * hashes an incoming token the same way and looks up the row by it. In Economy, spend, earn and
 * reportLoss build a Change for one(), which applies it and pushes the new counters; voice
 * purchases and referrers have storage calls of their own but push through the same pushProfile.
 * creditMatch applies a whole match's changes, at once or through the background queue when the
 * context has one.
 */
#include "domain/Players.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>

#include "domain/Background.h"
#include "domain/Messages.h"

namespace quintara::server {

namespace {

// Writes the high half of each byte first: 0xAF gives 10 and 15, so "af". The digits are
// lowercase, which isHexToken relies on.
std::string hex(const unsigned char* data, std::size_t n) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out(2 * n, '0');
    for (std::size_t i = 0; i < n; ++i) {
        out[2 * i] = kDigits[data[i] >> 4];
        out[2 * i + 1] = kDigits[data[i] & 15];
    }
    return out;
}

// Accepts just the form signIn issues: 32 random bytes make 64 lowercase hex characters. Uppercase
// is refused, since the hash is taken over the text and another case would hash differently.
bool isHexToken(const std::string& token) {
    return token.size() == 64 && std::all_of(token.begin(), token.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

}  // namespace

// Returns an empty string when the random source fails, so callers must check before using the
// result.
std::string randomHex(int bytes) {
    std::vector<unsigned char> data(static_cast<std::size_t>(bytes));
    if (RAND_bytes(data.data(), bytes) != 1) return {};
    return hex(data.data(), data.size());
}

// Hashes the token's hex text, not the 32 bytes behind it, so signIn and authenticate must both
// pass the token in that same form.
std::string hashToken(const std::string& token) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(token.data(), token.size(), digest, &length, EVP_sha256(), nullptr);
    return hex(digest, length);
}

// ---------------------------------------------------------------------------------------
// Players

Outcome<SignedIn> Players::signIn(const std::string& deviceId, const std::string& name) {
    if (deviceId.empty()) return refuse(Refusal::BadRequest, "\"deviceId\" must not be empty.");
    if (name.empty()) return refuse(Refusal::BadRequest, "\"name\" must not be empty.");
    SignedIn out;
    out.token = randomHex(32);
    // Holds the ids and starting coins offered for a new player; the storage decides with the
    // device id which row comes back, and that row is what the caller gets.
    PlayerRow fresh;
    fresh.serviceId = "g" + randomHex(8);
    fresh.invitationId = "i" + randomHex(8);
    fresh.coins = ctx_.settings.startingCoins;
    // A failed randomHex leaves the token empty and the ids with their one-letter prefix alone,
    // hence the comparison with size 1. This must come before the storage call, or a player could
    // be stored under the bare id "g".
    if (out.token.empty() || fresh.serviceId.size() == 1 || fresh.invitationId.size() == 1)
        return refuse(Refusal::Storage, "No random numbers are available; try again.");
    auto player = ctx_.storage.signIn(deviceId, name, hashToken(out.token), fresh, ctx_.now());
    if (!player) return player.fault();
    out.player = player.value();
    return out;
}

Outcome<PlayerRow> Players::authenticate(const std::string& token) {
    // A malformed token is turned away before any hashing or storage query, with the same answer
    // as an unknown one, so the reply does not tell the two apart.
    if (!isHexToken(token))
        return refuse(Refusal::Unauthorized,
                      "Sign in first: the session token is missing or wrong.");
    auto found = ctx_.storage.playerBySession(hashToken(token));
    if (!found) return found.fault();
    if (!found.value())
        return refuse(Refusal::Unauthorized,
                      "Sign in first: the session token is missing or wrong.");
    return *found.value();
}

Outcome<PlayerRow> Players::setProfile(const PlayerRow& me,
                                       const std::optional<std::string>& name) {
    if (name && name->empty()) return refuse(Refusal::BadRequest, "\"name\" must not be empty.");
    // Without a name the current one is written again, so the caller still gets a row back from
    // the storage.
    return ctx_.storage.setName(me.id, name.value_or(me.name));
}

Outcome<std::vector<PlayerRow>> Players::search(const PlayerRow& me, const std::string& keyword,
                                                bool professional) {
    const std::int64_t minXp = professional ? ctx_.settings.professionalRoomMinXp : 0;
    return ctx_.storage.searchPlayers(keyword, me.id, minXp, 50);
}

Outcome<std::vector<PlayerRow>> Players::leaderboard(int offset) {
    const int maxRows = static_cast<int>(ctx_.settings.leaderboardMaxRows);
    // With a board of 100 rows and pages of 20, offset 40 gives an end of 60, and offset 90 gives
    // 100 rather than 110. The offset only moves the end: the rows returned start at 0.
    const int end =
        std::min<int>(maxRows, offset + static_cast<int>(ctx_.settings.leaderboardPageSize));
    if (offset < 0 || offset >= maxRows) return std::vector<PlayerRow>{};
    return ctx_.storage.leaderboard(0, end);
}

// ---------------------------------------------------------------------------------------
// Economy

Outcome<PlayerRow> Economy::one(Change change) {
    auto rows = ctx_.storage.applyChanges({change}, "", ctx_.now());
    if (!rows) {
        if (rows.fault().kind == Refusal::Overdrawn) {
            // The device believed in a balance it does not have: tell it the truth.
            if (auto me = ctx_.storage.player(change.player); me && me.value())
                pushProfile(*me.value());
        }
        return rows.fault();
    }
    pushProfile(rows.value().front());
    return rows.value().front();
}

Outcome<PlayerRow> Economy::spend(const PlayerRow& me, const std::string& what) {
    const Settings& s = ctx_.settings;
    // The numbers after the player id are coins, experience, wins, losses and power-ups, all as
    // differences: a price is negative, and a bought power-up adds 1.
    if (what == "hint") return one({me.id, -s.hintPrice, 0, 0, 0, 0, "hint"});
    if (what == "power-up") return one({me.id, -s.powerUpPrice, 0, 0, 0, 1, "power-up"});
    if (what == "voice-send") return one({me.id, -s.voiceSendPrice, 0, 0, 0, 0, "voice-send"});
    return refuse(Refusal::BadRequest, "unknown-reason",
                  "\"what\" must be hint, power-up or voice-send.");
}

Outcome<PlayerRow> Economy::earn(const PlayerRow& me, const std::string& what) {
    const Settings& s = ctx_.settings;
    const std::int64_t now = ctx_.now();
    // The window slides with the clock instead of starting at a full hour or midnight: it covers
    // the last 3600 or 86400 seconds.
    std::int64_t cap = 0, window = 0;
    // `what` is both the reason written with the change and the reason counted below; if the two
    // differed, earnings would never count towards their cap.
    Change change{me.id, 0, 0, 0, 0, 0, what};
    if (what == "offline-win") {
        change.coins = s.offlineWinCoins;
        change.xp = s.offlineWinXp;
        change.wins = 1;
        cap = s.offlineWinsPerHour;
        window = 3600;
    } else if (what == "video") {
        change.coins = s.videoRewardCoins;
        cap = s.videoRewardsPerDay;
        window = 86400;
    } else {
        return refuse(Refusal::BadRequest, "unknown-reason",
                      "\"what\" must be offline-win or video.");
    }
    auto count = ctx_.storage.countLedger(me.id, what, now - window);
    if (!count) return count.fault();
    // With a cap of 3, the third earning sees a count of 2 and passes, and the fourth sees 3 and
    // is refused.
    if (count.value() >= cap)
        return what == "video"
                   ? refuse(Refusal::TooMany, "video-cap", "You have already watched the video")
                   : refuse(Refusal::TooMany, "offline-win-cap",
                            "No more offline wins are credited this hour.");
    return one(change);
}

Outcome<PlayerRow> Economy::reportLoss(const PlayerRow& me) {
    return one({me.id, 0, 0, 0, 1, 0, "loss"});
}

Outcome<PlayerRow> Economy::buyVoiceMessage(const PlayerRow& me, const std::string& item) {
    auto bought =
        ctx_.storage.buyVoiceMessage(me.id, item, ctx_.settings.voiceMessagePrice, ctx_.now());
    if (!bought) {
        if (bought.fault().kind == Refusal::Overdrawn) pushProfile(me);
        return bought.fault();
    }
    // The purchase does not pass through one(), so its new counters have to be pushed here.
    pushProfile(bought.value());
    return bought;
}

Outcome<PlayerRow> Economy::useReferrer(const PlayerRow& me, const std::string& code) {
    Id referrer = 0;
    for (char c : code) {
        // The bound is tested before each multiplication, so the value never exceeds 10^13 + 9.
        // The code "42" goes 0, 4, 42, and leading zeros change nothing.
        if (c < '0' || c > '9' || referrer > 1'000'000'000'000LL)
            return refuse(Refusal::BadRequest, "referrer-invalid",
                          "A referrer code is a player id.");
        referrer = referrer * 10 + (c - '0');
    }
    // An empty code skips the loop and would leave the id 0, so it is caught here together with
    // the player's own id.
    if (code.empty() || referrer == me.id)
        return refuse(Refusal::BadRequest, code.empty() ? "referrer-invalid" : "referrer-own",
                      "Enter a friend's referrer code, not your own.");
    auto friendRow = ctx_.storage.player(referrer);
    if (!friendRow) return friendRow.fault();
    if (!friendRow.value())
        return refuse(Refusal::NotFound, "referrer-unknown", "No player has this referrer code.");
    auto used = ctx_.storage.useReferrer(me.id, referrer, ctx_.settings.referrerCoins, ctx_.now());
    if (used) pushProfile(used.value());
    return used;
}

// Only builds the list and touches no storage, so Rooms::storeRecord can hand the same rewards to
// the storage along with the last record.
std::vector<Change> Economy::matchChanges(const std::vector<Id>& winners,
                                          const std::vector<Id>& losers) const {
    std::vector<Change> changes;
    for (Id w : winners)
        changes.push_back(
            {w, ctx_.settings.onlineWinCoins, ctx_.settings.onlineWinXp, 1, 0, 0, "online-win"});
    for (Id l : losers) changes.push_back({l, 0, 0, 0, 1, 0, "online-loss"});
    return changes;
}

Outcome<Done> Economy::creditMatch(const std::string& matchKey, const std::vector<Id>& winners,
                                   const std::vector<Id>& losers) {
    const auto changes = matchChanges(winners, losers);
    // Read before queueing, so the credit carries the time of this call and not the time the job
    // runs.
    const std::int64_t now = ctx_.now();
    if (ctx_.background) {
        // The once-key makes the credit safe to run later, and twice.
        const auto key = std::hash<std::string>{}(matchKey);
        // The job outlives this call, so it copies the changes and the key. It also keeps `this`,
        // so the Economy must live until the queued work is finished.
        ctx_.background->add(key, [this, changes, matchKey, now](Storage& storage) {
            auto rows = storage.applyChanges(changes, matchKey, now);
            // The counters go out in this follow-up step, and only if neither the background work
            // nor applyChanges failed.
            return Background::Then([this, rows = std::move(rows)](const Fault* failed) {
                if (!failed && rows)
                    for (const PlayerRow& p : rows.value()) pushProfile(p);
            });
        });
        // Here Done means the credit is queued, not yet applied; a later storage fault does not
        // reach this caller.
        return Done{};
    }
    auto rows = ctx_.storage.applyChanges(changes, matchKey, now);
    if (!rows) return rows.fault();
    for (const PlayerRow& p : rows.value()) pushProfile(p);
    return Done{};
}

void Economy::pushProfile(const PlayerRow& player) {
    ctx_.fanout.push(player.id, profilePush(player));
}

}  // namespace quintara::server
