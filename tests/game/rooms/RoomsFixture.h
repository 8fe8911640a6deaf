#pragma once
// The rooms screens driven in one game process with the scripted Java side (see
// SecondaryFixture.h): the rooms list delivered as the backend would, the local player's
// game-service id answered by the script, photos served by a local HTTP server.
#include <chrono>
#include <thread>

#include "../secondary/PhotoServer.h"
#include "../secondary/SecondaryFixture.h"
#include "engine/platform/Platform.h"
#include "game/rooms/PrivateRooms.h"

namespace rooms_testing {

using namespace secondary_testing;

inline constexpr const char* kParse = "com/vessik/ParseX";
inline constexpr const char* kLocalId = "g1";

// `[[ "a", "b" ]]`: the JSON argument list of a callback taking one string array.
inline std::string listArgs(const std::vector<std::string>& items) {
    rapidjson::Document args(rapidjson::kArrayType);
    rapidjson::Value list(rapidjson::kArrayType);
    for (const auto& r : items)
        list.PushBack(rapidjson::Value(r.c_str(), args.GetAllocator()), args.GetAllocator());
    args.PushBack(list, args.GetAllocator());
    rapidjson::StringBuffer buf;
    rapidjson::Writer<rapidjson::StringBuffer> w(buf);
    args.Accept(w);
    return buf.GetString();
}

inline bool callback(const std::string& name, const std::string& argsJson = "[]") {
    return command(R"({"cmd":"java.callback","name":"Java_com_vessik_ParseX_)" + name +
                   R"(","args":)" + argsJson + "}")["ok"]
        .GetBool();
}

inline void answer(const std::string& method, const std::string& json) {
    services::ScriptedJava::getInstance().setAnswer(kParse, method, json);
}

inline std::string runningScreen() {
    return command(R"({"cmd":"tree"})")["scene"].GetString();
}

// Runs frames (and lets real time pass for downloads) until `done` or ten seconds.
template <class F>
bool waitFor(F done) {
    for (int i = 0; i < 1000; ++i) {
        if (done()) return true;
        advance(0.05);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

inline std::vector<std::string> titlesOf(const std::vector<qe::MessageBoxRecord>& shown) {
    std::vector<std::string> out;
    for (const auto& m : shown) out.push_back(m.title);
    return out;
}

// A member record: name, game-service id, accepted mark, invitation id and, when given, the
// picture address.
inline std::string member(const std::string& name, const std::string& id, bool accepted,
                          const std::string& picture = "") {
    std::string r = name + "^" + id + "^" + (accepted ? "yes" : "no") + "^i" + id;
    return picture.empty() ? r : r + "^" + picture;
}

// Each test starts on a new main menu in English, the local player "g1", no cached photos.
class RoomsTest : public SecondaryTest {
  protected:
    void SetUp() override {
        SecondaryTest::SetUp();
        answer("getGCenterID", std::string("\"") + kLocalId + "\"");
        answer("checkIfMatchExist", "false");
        answer("checkRoomExpiry", "false");
        clearShared();
    }
    void TearDown() override {
        freshMenu();
        clearShared();
    }
    static void clearShared() {
        for (auto& [key, texture] : shared()->imageCache)
            if (texture) texture->release();
        shared()->imageCache.clear();
        shared()->loadedUrls.clear();
        shared()->selectedPlayers.clear();
        shared()->allPlayersNameAndIds.clear();
        shared()->allInvitersData.clear();
        shared()->isEditingRoomSettings = false;
        shared()->isProRoom = false;
        shared()->reopenPrivateRooms = false;
        PrivateRooms::resetPlayerSprites(0);
    }
    // The rooms screen as the main menu opens it with `rooms` as the backend's list; nullptr
    // when it did not open.
    static PrivateRooms* openRooms(const std::vector<std::string>& rooms, bool pro = false) {
        KXMainMenu* menu = freshMenu();
        if (!menu) return nullptr;
        if (pro) {
            store().setIntegerForKey("xp", 80);
            menu->proRoomsBtnClicked(nullptr);
        } else {
            menu->privateRoomsBtnClicked(nullptr);
        }
        if (!callback("setRoomNameAndIds", listArgs(rooms))) return nullptr;
        advance(0.2);
        advance(0.6);  // the slide
        javaCalls();
        qe::drainMessageBoxes();
        return PrivateRooms::getInstance();
    }
};

}  // namespace rooms_testing
