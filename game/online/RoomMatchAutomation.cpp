// `debug.openRoomMatch`: opens a room's match the way the rooms screen does when a room is
// touched, from the fields of the command instead of a room record, so that automation can
// play room matches without the rooms screens: the room identity, the accepted members' names
// in record order, the local turn index, whether the local player created the room, and the
// recipients. It asks checkIfMatchExist and, for an existing match, getMatch, and puts the
// gameplay scene on 0.5 s later. `debug.openReplay` opens the viewer of a room's finished
// matches over the running scene, as the rooms screen's button does.
#include "engine/automation/Automation.h"
#include "engine/director/Director.h"
#include "engine/scene/Transition.h"
#include "game/core/KXGameplay.h"
#include "game/core/KXSharedData.h"
#include "game/online/KXMultiplayerBridge.h"
#include "game/online/ParseX_Android.h"
#include "game/online/RoomMatch.h"
#include "game/rooms/MatchReplay.h"

namespace online {
namespace {

bool texts(const rapidjson::Value& cmd, const char* key, std::vector<std::string>& out) {
    if (!cmd.HasMember(key)) return true;
    if (!cmd[key].IsArray()) return false;
    for (const auto& v : cmd[key].GetArray()) {
        if (!v.IsString()) return false;
        out.emplace_back(v.GetString());
    }
    return true;
}

bool openRoomMatch(const rapidjson::Value& cmd, qe::JsonWriter& w, std::string& error) {
    std::string room;
    std::vector<std::string> names, recipients, opponents;
    int index = 0, myTurn = 0;
    bool present = false;
    if (!qe::jsonString(cmd, "roomId", room) || room.empty()) {
        error = "debug.openRoomMatch needs \"roomId\"";
        return false;
    }
    if (!texts(cmd, "names", names) || names.size() < 2 || names.size() > 6 ||
        !texts(cmd, "recipients", recipients) || !texts(cmd, "opponents", opponents)) {
        error =
            "\"names\" holds the 2 to 6 accepted members' names; \"recipients\" and "
            "\"opponents\" are lists of texts";
        return false;
    }
    if (!qe::jsonIntField(cmd, "index", index, present, error, 0, 1000) ||
        !qe::jsonIntField(cmd, "myTurn", myTurn, present, error, 0,
                          static_cast<int>(names.size()) - 1))
        return false;
    const bool creator =
        cmd.HasMember("creator") && cmd["creator"].IsBool() && cmd["creator"].GetBool();
    if (!qe::Director::getInstance().getRunningScene()) {
        error = "no scene is running";
        return false;
    }

    KXSharedData* s = KXSharedData::getSharedInstance();
    s->matchRoomId = s->selectedRoomId = room;
    s->matchRoomIndex = s->selectedRoomIndex = index;
    s->gameMode = "online";
    s->isRoomMatch = true;
    s->isMaster = s->isRoomCreator = creator;
    s->numberOfPlayers = static_cast<int>(names.size());
    s->roomPlayerIds = recipients;
    s->roomOpponentIds = opponents;
    s->roomPlayerNames.clear();
    for (size_t i = 0; i < names.size(); ++i)
        if (static_cast<int>(i) != myTurn) s->roomPlayerNames.push_back(names[i]);
    s->roomPlayerTextures.clear();
    KXMultiplayerBridge* bridge = KXMultiplayerBridge::shared();
    bridge->myTurn = myTurn;
    bridge->playerNames = names;

    ParseX_Android* backend = ParseX_Android::shared();
    backend->clearArrays();
    s->removedFullHandCards.clear();
    s->roomPlayerCards.clear();
    s->roomBoardData.clear();
    s->roomMatchExists = backend->checkIfMatchExist(room, index);
    backend->getSoundsOfPlayer();
    if (s->roomMatchExists) backend->getMatch(room, index);
    qe::Director::getInstance().getRunningScene()->scheduleOnce(
        [](float) {
            qe::Director::getInstance().replaceScene(
                qe::TransitionMoveInL::create(0.3, KXGameplay::scene()));
        },
        0.5f, "openRoomMatch");
    w.Key("exists");
    w.Bool(s->roomMatchExists);
    return true;
}

bool openReplay(const rapidjson::Value& cmd, qe::JsonWriter&, std::string& error) {
    std::string room;
    if (!qe::jsonString(cmd, "roomId", room) || room.empty()) {
        error = "debug.openReplay needs \"roomId\"";
        return false;
    }
    qe::Scene* scene = qe::Director::getInstance().getRunningScene();
    qe::Node* host = scene && !scene->getChildren().empty() ? scene->getChildren().front() : scene;
    MatchReplay* replay = host ? MatchReplay::create(room) : nullptr;
    if (!replay) {
        error = "no scene is running to open the replay on";
        return false;
    }
    host->addChild(replay, 200000);  // over everything the screen shows
    return true;
}

}  // namespace

void registerRoomMatchAutomation(qe::AutomationDriver& driver) {
    driver.registerCommand("debug.openRoomMatch", openRoomMatch);
    driver.registerCommand("debug.openReplay", openReplay);
}

}  // namespace online
