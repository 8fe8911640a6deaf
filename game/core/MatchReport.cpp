/*
 * Starts offline matches on an automation command and reports the state of the running match as
 * JSON. The start command checks all its arguments before it changes anything, then puts the
 * choices into KXSharedData, where the match picks them up, and shows the new scene. The report
 * reads the live KXGameplay object, so a match has to be on show first.
 */
#include "game/core/MatchReport.h"

#include <cmath>

#include "core/rules/board_coords.h"
#include "engine/director/Director.h"
#include "engine/platform/Platform.h"
#include "engine/scene/Scene.h"
#include "game/core/KXGameplay.h"
#include "game/core/KXSharedData.h"

namespace rules = quintara::rules;

namespace {

// The length is passed along, so a value containing a zero character is written whole.
void text(qe::JsonWriter& w, const char* key, const std::string& value) {
    w.Key(key);
    w.String(value.c_str(), static_cast<rapidjson::SizeType>(value.size()));
}

bool startOfflineMatch(const rapidjson::Value& cmd, qe::JsonWriter& w, std::string& error) {
    double seed = 0;
    const bool seeded = cmd.HasMember("seed");
    // Up to 2^53, where every whole number is a double exactly and fits the generator's seed.
    if (seeded && (!qe::jsonNumber(cmd, "seed", seed) || seed < 0 || seed > 9007199254740992.0 ||
                   seed != std::floor(seed))) {
        error = "\"seed\" must be a whole number from 0 to 9007199254740992";
        return false;
    }
    std::string opponent = "Computer";
    if (cmd.HasMember("opponentName") && !qe::jsonString(cmd, "opponentName", opponent)) {
        error = "\"opponentName\" must be a text";
        return false;
    }
    // Stays empty when the command names no zoom type, and the type already in KXSharedData is
    // then kept.
    std::string zoomType;
    if (cmd.HasMember("zoomType")) {
        if (!qe::jsonString(cmd, "zoomType", zoomType) ||
            (zoomType != "ZOOM_PINCH" && zoomType != "ZoomOne" && zoomType != "ZoomTwo")) {
            error = "\"zoomType\" must be \"ZOOM_PINCH\", \"ZoomOne\" or \"ZoomTwo\"";
            return false;
        }
    }
    bool autoPilot = false;
    if (auto it = cmd.FindMember("autoPilot"); it != cmd.MemberEnd()) {
        if (!it->value.IsBool()) {
            error = "\"autoPilot\" must be true or false";
            return false;
        }
        autoPilot = it->value.GetBool();
    }
    std::string level = "EASY";
    if (cmd.HasMember("computerLevel") &&
        (!qe::jsonString(cmd, "computerLevel", level) ||
         (level != "EASY" && level != "MEDIUM" && level != "HARD"))) {
        error = "\"computerLevel\" must be \"EASY\", \"MEDIUM\" or \"HARD\"";
        return false;
    }
    if (std::string problem = KXGameplay::cardContentProblem(); !problem.empty()) {
        error = "the match cannot be built: " + problem;
        return false;
    }

    // Seeded only after every check has passed, so a refused command leaves the generator alone,
    // and before the scene is built, so that random draws made while building it can be repeated.
    if (seeded) qe::seedRandom(static_cast<uint64_t>(seed));
    KXSharedData* shared = KXSharedData::getSharedInstance();
    shared->gameMode = "offline";
    shared->playerName = "You";
    shared->opponentName = opponent;
    shared->isAutoPilot = autoPilot;
    // Medium applies only when the auto-pilot is on and no level is given. Auto-pilot with "HARD"
    // plays Hard, and a plain match without a level plays Easy.
    shared->computerLevel = autoPilot && !cmd.HasMember("computerLevel")
                                ? quintara::rules::ComputerLevel::Medium
                                : quintara::rules::computerLevelFromKey(level);
    shared->isRoomMatch = false;
    shared->numberOfPlayers = 2;
    if (!zoomType.empty()) shared->zoomType = zoomType;
    shared->offlineMatchesStarted += 1;

    qe::Scene* scene = KXGameplay::scene();
    auto& director = qe::Director::getInstance();
    director.replaceScene(scene);
    director.mainLoop(0);  // the new scene goes on show without moving the clock
    // The instance tells whether the build succeeded, so it is looked up after the loop has put
    // the scene on show.
    if (!KXGameplay::getInstance()) {
        error = "the gameplay scene could not be built (a card picture is missing)";
        return false;
    }
    text(w, "scene", "KXGameplay");
    return true;
}

}  // namespace

bool writeMatchReport(qe::JsonWriter& w, std::string& error) {
    KXGameplay* match = KXGameplay::getInstance();
    // Tested before anything is written, so a failure leaves the writer untouched. The keys below
    // go into an object that the caller must already have opened.
    if (!match) {
        error = "no match is on show";
        return false;
    }
    KXSharedData* shared = KXSharedData::getSharedInstance();
    w.Key("board");
    w.StartArray();
    // The cells form one flat list with y running fastest: cell (x, y) is entry x * kBoardSide +
    // y.
    for (int x = 0; x < rules::kBoardSide; ++x) {
        for (int y = 0; y < rules::kBoardSide; ++y) {
            const Card* cell = match->board[static_cast<size_t>(x)][static_cast<size_t>(y)];
            w.StartObject();
            text(w, "card", cell->cardName());
            w.Key("hasChip");
            w.Bool(cell->hasChip);
            w.Key("chipOwner");
            w.Int(cell->chipOwner);
            w.Key("isInSequence");
            w.Bool(cell->isInSequence);
            w.EndObject();
        }
    }
    w.EndArray();
    w.Key("hand");
    w.StartArray();
    for (const Card* card : match->playerHand) {
        const std::string name = card->cardName();
        w.String(name.c_str(), static_cast<rapidjson::SizeType>(name.size()));
    }
    w.EndArray();
    w.Key("computerHandSize");
    w.Uint(static_cast<unsigned>(match->computerHand.size()));
    {
        const std::string_view level =
            quintara::rules::computerLevelKey(KXSharedData::getSharedInstance()->computerLevel);
        w.Key("computerLevel");
        // A string_view need not end in a zero character, so its size is passed with it.
        w.String(level.data(), static_cast<rapidjson::SizeType>(level.size()));
    }
    w.Key("deckSize");
    w.Uint(static_cast<unsigned>(match->fullCardDeck.size()));
    // The key is written either way, with null when there is no next card, so a reader can count
    // on finding it.
    if (match->nextCard) {
        text(w, "nextCard", match->nextCard->cardName());
    } else {
        w.Key("nextCard");
        w.Null();
    }
    text(w, "currentTurn", shared->currentTurn);
    w.Key("moveSeconds");
    w.Int(match->moveSeconds);
    w.Key("turnFlags");
    w.StartArray();
    // An offline match gives a single flag, true while the player may move; an online turn change
    // gives one flag per seat.
    for (bool flag : match->turnFlags) w.Bool(flag);
    w.EndArray();
    w.Key("sequenceCount");
    w.StartArray();
    // The counts are indexed by chip number, so the list starts with chip 1 and index 0 is left
    // out.
    for (int chip = 1; chip <= 3; ++chip) w.Int(match->sequenceCount[chip]);
    w.EndArray();
    w.Key("gameOver");
    w.Bool(match->gameOver);
    w.Key("winnerChip");
    w.Int(match->winnerChip);
    return true;
}

void registerMatchAutomation(qe::AutomationDriver& driver) {
    driver.registerCommand("debug.startOfflineMatch", startOfflineMatch);
}
