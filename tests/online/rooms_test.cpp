// Rooms end to end: a real quintara-server and two to four headless games signed in to it,
// driven through the screens only (taps on pictures, texts and tags, typing into edit boxes,
// virtual time). A room is created for coins (and refused when they are short), players are
// found by keyword in the picker and invited, the main menu's badge counts the invitations,
// one is accepted and one declined, and a member who comes before the creator opened the match
// is sent back. A four-player match in two teams is played over several sittings: games quit
// and launch again between turns and resume through the replay, a pass is stored and skipped on
// replay, and at the end the creator invites the members again and the room takes a new match.
// A member's illegal records are refused by the server and reach nobody; the finished match
// is stepped through in the replay viewer the room opens. A member who stays on the rooms
// screen sees the match the creator deals, the room renamed and the room deleted as they
// happen; behind a stalled server the rooms screens' taps still return at once and no frame
// waits for the network. Room ids and tokens come from the games' own state (`shared`, the
// session file), never from a second sign-in.
#include <gtest/gtest.h>
#include <png.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <thread>

#include "OnlineSupport.h"
#include "Proxy.h"

namespace {

using Doc = rapidjson::Document;

Doc parse(const std::string& text) {
    Doc d;
    d.Parse(text.c_str());
    if (d.HasParseError()) d.SetObject();
    return d;
}

std::string quote(const std::string& text) {
    rapidjson::StringBuffer out;
    rapidjson::Writer<rapidjson::StringBuffer> w(out);
    w.String(text.c_str(), static_cast<rapidjson::SizeType>(text.size()));
    return out.GetString();
}

// The English text of a language key, as the game shows it.
std::string english(const std::string& key) {
    static const Doc texts = [] {
        std::ifstream in(gameAssets() + "/res/en.json");
        return parse({std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
    }();
    return texts.HasMember(key.c_str()) && texts[key.c_str()].IsString()
               ? texts[key.c_str()].GetString()
               : key;
}

// `pattern` with its "%s" replaced by `value`.
std::string fillIn(std::string pattern, const std::string& value) {
    const size_t at = pattern.find("%s");
    return at == std::string::npos ? pattern : pattern.replace(at, 2, value);
}

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : text) {
        if (c == separator) {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    parts.push_back(part);
    return parts;
}

std::vector<std::string> texts(const rapidjson::Value& list) {
    std::vector<std::string> out;
    if (list.IsArray())
        for (const auto& v : list.GetArray())
            if (v.IsString()) out.push_back(v.GetString());
    return out;
}

// ---- driving one game through its screens ------------------------------------------------

// One selector field: {"picture": "UI/back.png"}, {"text": "Bob"}, ...
std::string field(const std::string& name, const std::string& value) {
    return quote(name) + ":" + quote(value);
}

bool tap(OnlineGame& g, const std::string& selector) {
    return g.ok(R"({"cmd":"tap",)" + selector + "}");
}
bool tapPicture(OnlineGame& g, const std::string& picture) {
    return tap(g, field("picture", picture));
}
bool tapText(OnlineGame& g, const std::string& text) {
    return tap(g, field("text", text));
}

// The visible nodes a selector matches.
size_t shown(OnlineGame& g, const std::string& selector) {
    auto r = g.send(R"({"cmd":"find",)" + selector + "}");
    return r.IsObject() && r.HasMember("nodes") ? r["nodes"].Size() : 0;
}

std::string sceneOf(OnlineGame& g) {
    auto t = g.send(R"({"cmd":"tree"})");
    return t.IsObject() && t.HasMember("scene") ? t["scene"].GetString() : "";
}

void step(OnlineGame& g, double seconds = 0.5) {
    g.sync();
    g.advance(seconds);
}

// Steps until `scene` has been on show twice running with no loading overlay over it.
bool settleOn(OnlineGame& g, const std::string& scene, int steps = 30) {
    int calm = 0;
    for (int i = 0; i < steps && calm < 2; ++i) {
        step(g);
        calm = sceneOf(g) == scene && shown(g, field("class", "LoadingScene")) == 0 ? calm + 1 : 0;
    }
    return calm == 2;
}

std::vector<std::string> messageBoxes(OnlineGame& g) {
    std::vector<std::string> out;
    auto r = g.send(R"({"cmd":"messageboxes"})");
    if (r.IsObject() && r.HasMember("shown"))
        for (const auto& m : r["shown"].GetArray())
            out.push_back(std::string(m["title"].GetString()) + " / " + m["text"].GetString());
    return out;
}

// The main loop's longest stretch of work (a frame, a touch) in real milliseconds since the
// last ask.
double longestFrameMs(OnlineGame& g) {
    auto r = g.send(R"({"cmd":"frametime"})");
    return r.IsObject() && r.HasMember("longestMs") ? r["longestMs"].GetDouble() : 1e9;
}

std::vector<std::string> sharedList(OnlineGame& g, const char* name) {
    auto s = g.shared();
    return s.IsObject() && s.HasMember(name) ? texts(s[name]) : std::vector<std::string>{};
}

// The main menu's invitation count: 0 while the badge is hidden.
int badgeCount(OnlineGame& g) {
    auto t = g.send(R"({"cmd":"tree"})");
    int badge = -1;
    for (const auto& n : t["nodes"].GetArray())
        if (std::string(n["picture"].GetString()) == "UI/inviteCounter.png")
            badge = n["id"].GetInt();
    if (badge < 0) return 0;
    for (const auto& n : t["nodes"].GetArray())
        if (n["parent"].IsInt() && n["parent"].GetInt() == badge &&
            std::string(n["type"].GetString()) == "Label")
            return std::atoi(n["text"].GetString());
    return -1;
}

bool openRooms(OnlineGame& g) {
    if (sceneOf(g) != "PrivateRooms") {
        if (!settleOn(g, "KXMainMenu") || !tapPicture(g, "UI/private-room.png")) return false;
    }
    return settleOn(g, "PrivateRooms");
}

// The create-room pop-up: a title typed and saved.
bool createRoom(OnlineGame& g, const std::string& title) {
    if (!tapPicture(g, "UI/create-room.png")) return false;
    g.advance(0.2);
    if (!tap(g, field("class", "EditBox") + R"(,"tag":999)") ||
        !g.ok(R"({"cmd":"type","text":)" + quote(title + "\n") + "}") ||
        !tapPicture(g, "UI/save-room.png"))
        return false;
    step(g);
    return settleOn(g, "PrivateRooms");
}

bool searchPlayers(OnlineGame& g, const std::string& keyword) {
    if (!tap(g, field("class", "EditBox") + R"(,"tag":999)") ||
        !g.ok(R"({"cmd":"type","text":)" + quote(keyword + "\n") + "}"))
        return false;
    step(g, 0.2);
    step(g, 0.2);
    return shown(g, field("class", "LoadingScene")) == 0;
}

// The invitation center from the main menu's button, then accept or decline on the first row.
bool answerInvitation(OnlineGame& g, bool accept) {
    if (!settleOn(g, "KXMainMenu") || !tapPicture(g, "UI/invtation_btm.png")) return false;
    for (int i = 0; i < 6 && shown(g, field("class", "LoadingScene")); ++i) step(g);
    return tapPicture(g, accept ? "UI/accept.png" : "UI/decline.png");
}

// ---- the colour a name is drawn in -------------------------------------------------------

struct Shade {
    int gold = 0;   // the accepted members' (255, 192, 40)
    int plain = 0;  // white
};

// Counts the gold and the white pixels under the label showing `name` (needs the offscreen
// renderer). Screen points map to pixels as the design resolution 480 x 320 fills the screen.
Shade shadeOf(OnlineGame& g, const std::string& name) {
    Shade shade;
    auto found = g.send(R"({"cmd":"find",)" + field("text", name) + R"(,"class":"Label"})");
    if (!found.IsObject() || !found.HasMember("nodes") || found["nodes"].Empty()) return shade;
    const auto& n = found["nodes"][0];
    const std::string path = g.dataDir() + "/shade.png";
    if (!g.ok(R"({"cmd":"screenshot","path":)" + quote(path) + "}")) return shade;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return shade;
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return shade;
    const double w = image.width, h = image.height;
    const double s = std::max(w / 480, h / 320);
    const double cx = n["x"].GetDouble() * s - (480 * s - w) / 2;
    const double cy = (320 - n["y"].GetDouble()) * s - (320 * s - h) / 2;
    const double hw = n["w"].GetDouble() * s / 2, hh = n["h"].GetDouble() * s / 2;
    for (int y = std::max(0, static_cast<int>(cy - hh)); y < std::min(h, cy + hh); ++y)
        for (int x = std::max(0, static_cast<int>(cx - hw)); x < std::min(w, cx + hw); ++x) {
            const unsigned char* p = &rgb[(static_cast<size_t>(y) * image.width + x) * 3];
            if (p[0] > 200 && p[1] > 150 && p[1] < 215 && p[2] < 110) ++shade.gold;
            if (p[0] > 220 && p[1] > 220 && p[2] > 220) ++shade.plain;
        }
    return shade;
}

// ---- room matches ------------------------------------------------------------------------

bool gameOver(OnlineGame& g) {
    auto m = g.match();
    return m.IsObject() && m.HasMember("gameOver") && m["gameOver"].GetBool();
}

// The chips of the board on show, cell by cell (x * 10 + y); corners hold none.
std::vector<int> chipsOf(const rapidjson::Value& match) {
    std::vector<int> chips;
    if (!match.IsObject() || !match.HasMember("board")) return chips;
    for (const auto& c : match["board"].GetArray())
        chips.push_back(c["card"].GetString()[0] == 'j' ? 0 : c["chipOwner"].GetInt());
    return chips;
}

class RoomsOnline : public ::testing::Test {
  protected:
    OnlineGame& launch(const std::string& name, const std::vector<std::string>& extra = {}) {
        auto& g = games[name];
        g = std::make_unique<OnlineGame>(server, name, extra);
        EXPECT_TRUE(g->sync()) << name << " signs in";
        g->advance(3);
        return *g;
    }
    OnlineGame& game(const std::string& name) { return *games.at(name); }

    Doc ask(const std::string& method, const std::string& target, OnlineGame& as,
            const std::string& body = {}) {
        auto [status, text] = server.request(method, target, as.token(), body);
        Doc d = parse(text);
        d.AddMember("status", status, d.GetAllocator());
        return d;
    }
    std::string matchPath() const { return "/v1/rooms/" + room + "/match"; }
    int recordCount(OnlineGame& as) {
        auto d = ask("GET", matchPath(), as);
        return d.HasMember("recordCount") ? d["recordCount"].GetInt() : -1;
    }
    size_t logged(const std::string& line) const {
        const std::string log = server.log();
        size_t n = 0;
        for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++n;
        return n;
    }

    // `creator` creates a room from the rooms screen, finds `invitees` by `keyword` in the
    // picker (opened by touching the new room) and invites them; they accept. Every game ends
    // on its rooms screen with the room listed.
    void roomOf(const std::string& creator, const std::string& keyword,
                const std::vector<std::string>& invitees) {
        OnlineGame& c = game(creator);
        ASSERT_TRUE(openRooms(c));
        ASSERT_TRUE(createRoom(c, "Friday"));
        ASSERT_EQ(sharedList(c, "roomNameAndIds").size(), 1u);
        room = split(split(sharedList(c, "roomNameAndIds")[0], '|')[0], '^').at(1);
        ASSERT_TRUE(tapPicture(c, "UI/roomCell.png"));
        for (int i = 0; i < 6 && !shown(c, field("text", english("PLAYER PICKER"))); ++i) step(c);
        ASSERT_TRUE(searchPlayers(c, keyword));
        for (const std::string& name : invitees) {
            ASSERT_TRUE(tapText(c, name)) << name << " is offered";
            c.advance(0.1);
        }
        ASSERT_TRUE(tapPicture(c, "UI/invite_Btm.png"));
        ASSERT_TRUE(settleOn(c, "PrivateRooms"));
        for (const std::string& name : invitees) {
            OnlineGame& g = game(name);
            step(g);
            ASSERT_TRUE(answerInvitation(g, true)) << name;
            ASSERT_TRUE(settleOn(g, "PrivateRooms")) << name;
        }
        // The acceptances reload the other members' rooms screens.
        for (auto& [name, g] : games) ASSERT_TRUE(settleOn(*g, "PrivateRooms")) << name;
    }

    // From wherever the game is, through the rooms screen into the room's match, and through
    // the replay of what is stored.
    bool openMatch(OnlineGame& g) {
        if (!openRooms(g) || !tapPicture(g, "UI/roomCell.png")) return false;
        if (!settleOn(g, "KXGameplay")) return false;
        // The replay places a record every 0.2 s.
        for (double t = 0; t < 0.2 * recordCount(g) + 1; t += 1) step(g, 1);
        return g.match().HasMember("board");
    }

    // Each seat's turn index, from the server's view of the match.
    int seatOf(OnlineGame& g) {
        auto d = ask("GET", matchPath(), g);
        return d.HasMember("mySeat") ? d["mySeat"].GetInt() : -1;
    }

    // Quits the game and launches it again on its data folder; it resumes the match through
    // the rooms screen and the replay.
    void relaunch(const std::string& name) {
        OnlineGame& g = game(name);
        EXPECT_EQ(g.restart(), 0) << name << " quits cleanly";
        EXPECT_TRUE(g.sync()) << name << " signs in again";
        g.advance(3);
        EXPECT_TRUE(openMatch(g)) << name << " resumes";
    }

    // Every game holds every stored record and shows the same board and deck.
    void expectSameBoards(const std::vector<std::string>& names, const std::string& when) {
        OnlineGame& first = game(names.front());
        const int stored = recordCount(first);
        auto m = first.match();
        const std::string board = boardText(m);
        const int deck = m.HasMember("deckSize") ? m["deckSize"].GetInt() : -1;
        for (const std::string& name : names) {
            OnlineGame& g = game(name);
            auto other = g.match();
            EXPECT_EQ(sharedList(g, "roomBoardData").size(), static_cast<size_t>(stored))
                << name << " " << when;
            EXPECT_EQ(boardText(other), board) << name << " " << when;
            EXPECT_EQ(other.HasMember("deckSize") ? other["deckSize"].GetInt() : -2, deck)
                << name << " " << when;
        }
    }

    // Plays the room's match by taps until every game is over. The mover is the one game whose
    // own seat is active; seats of chip 1 build lines, the others keep out of the way, and a
    // seat with no card that fits lets its 30 seconds run out (a stored pass), as does the
    // mover when `pass` says so. Every turn is stored once and reaches every game; `turnDone`
    // runs after it. Returns the number of turns.
    int playToTheEnd(const std::vector<std::string>& names, const std::map<std::string, int>& chips,
                     const std::function<bool(int, const std::string&)>& pass,
                     const std::function<void(int, const std::string&)>& turnDone) {
        int turn = 0;
        for (; turn < 300; ++turn) {
            if (std::all_of(names.begin(), names.end(),
                            [&](const std::string& n) { return gameOver(game(n)); }))
                break;
            std::vector<std::string> movers;
            for (const std::string& n : names)
                if (game(n).mayMove()) movers.push_back(n);
            EXPECT_EQ(movers.size(), 1u) << "one seat moves at turn " << turn;
            if (movers.size() != 1) break;
            const std::string& name = movers.front();
            OnlineGame& g = game(name);
            const int before = recordCount(g);
            const int chip = chips.at(name);
            std::optional<Play> play;
            if (!pass(turn, name))
                play = choosePlay(g.match(), chip, chip == 1 ? Style::Builder : Style::Quiet);
            if (play)
                EXPECT_TRUE(g.play(*play)) << name << " at turn " << turn;
            else
                g.advance(31);
            EXPECT_TRUE(g.sync());
            for (const std::string& n : names) {
                if (n == name) continue;
                EXPECT_TRUE(game(n).sync()) << n;
                game(n).advance(0.1);
            }
            EXPECT_EQ(recordCount(g), before + 1) << "turn " << turn << " is stored once";
            turnDone(turn, name);
            expectSameBoards(names, "after turn " + std::to_string(turn));
            if (::testing::Test::HasFailure()) break;
        }
        return turn;
    }

    ServerProcess server{"rooms"};
    std::map<std::string, std::unique_ptr<OnlineGame>> games;
    std::string room;
};

TEST_F(RoomsOnline, CreateForCoinsSearchInviteAndAnswer) {
    OnlineGame& ann = launch("Ann", {"--renderer", "offscreen"});
    OnlineGame& rob = launch("Rob");
    OnlineGame& roy = launch("Roy");
    OnlineGame& eve = launch("Eve");

    // A room costs 1000 coins, taken by the server; the balance it pushes back is shown.
    ASSERT_TRUE(openRooms(ann));
    ASSERT_EQ(ann.kvInt("coins"), 1000);
    ASSERT_TRUE(createRoom(ann, "Friday"));
    EXPECT_EQ(ann.kvInt("coins"), 0);
    EXPECT_EQ(ask("GET", "/v1/profile", ann)["player"]["coins"].GetInt(), 0);
    auto rooms = ask("GET", "/v1/rooms?professional=false", ann);
    ASSERT_EQ(rooms["rooms"].Size(), 1u);
    EXPECT_STREQ(rooms["rooms"][0]["title"].GetString(), "Friday");
    EXPECT_EQ(shown(ann, field("text", "Friday")), 1u) << "the room is listed by its title";
    room = rooms["rooms"][0]["roomId"].GetString();
    ASSERT_EQ(sharedList(ann, "roomNameAndIds"), std::vector<std::string>{"Friday^" + room});

    // Short of coins: the screen refuses and sends nothing.
    const std::vector<std::string> shortOfCoins{
        english("Ooops!") + " / " +
        fillIn(english("You do not have enough coins , you need %s coins"), "1000")};
    messageBoxes(ann);
    ASSERT_TRUE(createRoom(ann, "Second"));
    EXPECT_EQ(messageBoxes(ann), shortOfCoins);
    // A balance the device believes but the server does not hold: the server refuses, puts the
    // true balance back and the player is told why.
    ASSERT_TRUE(ann.ok(R"({"cmd":"kvset","key":"coins","value":5000,"type":"int"})"));
    ASSERT_TRUE(createRoom(ann, "Third"));
    step(ann);
    EXPECT_EQ(messageBoxes(ann), shortOfCoins);
    EXPECT_EQ(ann.kvInt("coins"), 0);
    EXPECT_EQ(ask("GET", "/v1/rooms?professional=false", ann)["rooms"].Size(), 1u);
    EXPECT_EQ(sharedList(ann, "roomNameAndIds").size(), 1u);
    EXPECT_EQ(logged("POST /v1/rooms 402"), 1u);

    // Touching the room nobody else is in opens the picker with every other player.
    ASSERT_TRUE(tapPicture(ann, "UI/roomCell.png"));
    for (int i = 0; i < 6 && !shown(ann, field("text", english("PLAYER PICKER"))); ++i) step(ann);
    ASSERT_EQ(shown(ann, field("text", english("PLAYER PICKER"))), 1u);
    for (const char* name : {"Rob", "Roy", "Eve"}) EXPECT_EQ(shown(ann, field("text", name)), 1u);
    // A keyword narrows the offer.
    ASSERT_TRUE(searchPlayers(ann, "Ro"));
    auto offered = sharedList(ann, "allPlayersNameAndIds");
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(split(offered[0], '|')[0] + split(offered[1], '|')[0], "RobRoy");
    EXPECT_EQ(shown(ann, field("text", "Eve")), 0u);
    ASSERT_TRUE(tapText(ann, "Rob"));
    ann.advance(0.1);
    ASSERT_TRUE(tapText(ann, "Roy"));
    ann.advance(0.1);
    EXPECT_EQ(sharedList(ann, "selectedPlayers").size(), 2u);
    EXPECT_TRUE(sharedList(ann, "allPlayersNameAndIds").empty());
    ASSERT_TRUE(tapPicture(ann, "UI/invite_Btm.png"));
    ASSERT_TRUE(settleOn(ann, "PrivateRooms"));
    // Listed as invited, not accepted: drawn plain.
    for (const char* name : {"Rob", "Roy"}) {
        const Shade s = shadeOf(ann, name);
        EXPECT_GT(s.plain, 0) << name;
        EXPECT_EQ(s.gold, 0) << name;
    }

    // The invitees' main menus count the invitation; the player left out has none.
    for (OnlineGame* g : {&rob, &roy, &eve}) step(*g);
    EXPECT_EQ(badgeCount(rob), 1);
    EXPECT_EQ(badgeCount(roy), 1);
    EXPECT_EQ(badgeCount(eve), 0);

    // Roy declines: the badge goes, the menu stays.
    ASSERT_TRUE(answerInvitation(roy, false));
    step(roy);
    EXPECT_EQ(badgeCount(roy), 0);
    EXPECT_EQ(shown(roy, field("text", english("No Invitations Available"))), 1u);
    EXPECT_EQ(sceneOf(roy), "KXMainMenu");
    EXPECT_EQ(ask("GET", "/v1/invitations", roy)["records"].Size(), 0u);

    // Rob accepts and is taken to the room, which is not his to set up.
    ASSERT_TRUE(answerInvitation(rob, true));
    ASSERT_TRUE(settleOn(rob, "PrivateRooms"));
    EXPECT_EQ(shown(rob, field("text", "Friday")), 1u);
    EXPECT_EQ(shown(rob, field("picture", "UI/room_settings_btn.png")), 0u);
    EXPECT_EQ(badgeCount(rob), 0);

    // The creator's screen reloads: Rob is listed as accepted, Roy is gone.
    ASSERT_TRUE(settleOn(ann, "PrivateRooms"));
    EXPECT_EQ(shown(ann, field("text", "Roy")), 0u);
    ASSERT_EQ(shown(ann, field("text", "Rob")), 1u);
    const Shade accepted = shadeOf(ann, "Rob");
    EXPECT_GT(accepted.gold, 0);
    EXPECT_EQ(accepted.plain, 0);
    const auto records = sharedList(ann, "roomNameAndIds");
    ASSERT_EQ(records.size(), 1u);
    const auto members = split(records[0], '|');
    ASSERT_EQ(members.size(), 3u) << records[0];
    EXPECT_EQ(split(members[2], '^')[0], "Rob");
    EXPECT_EQ(split(members[2], '^')[2], "yes");

    // Rob comes before the creator opened the match: not ready, back to the main menu.
    messageBoxes(rob);
    ASSERT_TRUE(tapPicture(rob, "UI/roomCell.png"));
    ASSERT_TRUE(settleOn(rob, "KXMainMenu"));
    EXPECT_EQ(messageBoxes(rob), std::vector<std::string>{english("Please wait") + " / " +
                                                          english("Match is not ready")});
    EXPECT_EQ(ask("GET", matchPath(), rob)["status"].GetInt(), 404) << "no match was made";
}

// The screens rename at once; the server refuses a rename of a room gone meanwhile (deleted
// on another device): the player is told why and the list is the server's again.
TEST_F(RoomsOnline, ARefusedRenameIsToldAndTheListComesBackAsTheServerHasIt) {
    OnlineGame& ann = launch("Ann");
    ASSERT_TRUE(openRooms(ann));
    ASSERT_TRUE(createRoom(ann, "Friday"));
    auto rooms = ask("GET", "/v1/rooms?professional=false", ann);
    ASSERT_EQ(rooms["rooms"].Size(), 1u);
    room = rooms["rooms"][0]["roomId"].GetString();
    ASSERT_EQ(ask("DELETE", "/v1/rooms/" + room, ann)["status"].GetInt(), 200);
    messageBoxes(ann);
    ASSERT_TRUE(tapPicture(ann, "UI/room_settings_btn.png"));
    ann.advance(0.2);
    ASSERT_TRUE(tap(ann, field("class", "EditBox") + R"(,"tag":1)"));
    ASSERT_TRUE(ann.ok(R"({"cmd":"type","text":" 2\n"})"));
    ASSERT_TRUE(tapPicture(ann, "UI/save-room.png"));
    ann.advance(0.1);
    EXPECT_EQ(shown(ann, field("text", "Friday 2")), 1u) << "renamed at once";
    ASSERT_TRUE(settleOn(ann, "PrivateRooms"));
    EXPECT_EQ(messageBoxes(ann), std::vector<std::string>{english("Ooops!") + " / " +
                                                          english("This room no longer exists")});
    EXPECT_TRUE(sharedList(ann, "roomNameAndIds").empty());
    EXPECT_EQ(shown(ann, field("text", "Friday 2")), 0u);
    EXPECT_EQ(logged("PUT /v1/rooms/" + room + " 404"), 1u);
}

TEST_F(RoomsOnline, FourPlayersInTwoTeamsOverSeveralSittings) {
    const std::vector<std::string> names = {"Ann", "Rob", "Roy", "Ron"};
    for (const std::string& n : names) launch(n);
    roomOf("Ann", "Ro", {"Rob", "Roy", "Ron"});
    ASSERT_FALSE(HasFailure());
    OnlineGame& ann = game("Ann");

    // The creator deals: the match is stored with its opening record and four hands of six.
    ASSERT_TRUE(openMatch(ann));
    auto stored = ask("GET", matchPath(), ann);
    ASSERT_EQ(stored["status"].GetInt(), 200);
    EXPECT_EQ(stored["recordCount"].GetInt(), 1);
    EXPECT_EQ(stored["players"].GetInt(), 4);
    EXPECT_EQ(stored["hands"].Size(), 24u);
    EXPECT_EQ(ann.match()["hand"].Size(), 6u);
    EXPECT_TRUE(ann.mayMove()) << "the opening record gives the creator the first turn";
    // The members resume it; their seats follow the room's record, two teams of two.
    for (size_t i = 1; i < names.size(); ++i) ASSERT_TRUE(openMatch(game(names[i]))) << names[i];
    std::map<std::string, int> chips;
    std::map<int, std::string> bySeat;
    for (const std::string& n : names) {
        const int seat = seatOf(game(n));
        bySeat[seat] = n;
        chips[n] = seat % 2 + 1;
        EXPECT_EQ(game(n).match()["hand"].Size(), 6u) << n;
    }
    ASSERT_EQ(bySeat.size(), 4u);
    EXPECT_EQ(bySeat.at(0), "Ann");
    expectSameBoards(names, "after the first sitting");

    constexpr int kPassTurn = 3;
    std::set<std::string> relaunched;
    const int turns = playToTheEnd(
        names, chips, [](int turn, const std::string&) { return turn == kPassTurn; },
        [&](int turn, const std::string& mover) {
            if (turn == kPassTurn) {
                // The pass is stored as a record with no card; the passer quits and its
                // replay skips its own pass.
                const auto last = texts(ask("GET", matchPath(), ann)["records"]).back();
                EXPECT_EQ(split(last, ',').at(3), "-9") << last;
                relaunch(mover);
                relaunched.insert(mover);
            } else if (turn % 6 == 5) {
                // The seat to move next and the one after it sit down again.
                const int next = seatOf(game(mover)) + 1;
                for (int k : {next, next + 1}) {
                    relaunch(bySeat.at(k % 4));
                    relaunched.insert(bySeat.at(k % 4));
                }
            }
        });
    ASSERT_FALSE(HasFailure());
    ASSERT_LT(turns, 300) << "the match ends";
    EXPECT_EQ(relaunched.size(), 4u) << "every seat resumed at least once in " << turns << " turns";

    // The end: the same winner everywhere, the server's match over and kept.
    const int winner = ann.match()["winnerChip"].GetInt();
    for (const std::string& n : names) EXPECT_EQ(game(n).match()["winnerChip"].GetInt(), winner);
    EXPECT_TRUE(ask("GET", matchPath(), ann)["ended"].GetBool());
    auto kept = ask("GET", "/v1/rooms/" + room + "/finished", game("Ron"));
    ASSERT_EQ(kept["matches"].Size(), 1u);
    EXPECT_EQ(kept["matches"][0]["winnerChip"].GetInt(), winner);

    // The creator's end-of-match pop-up: yes ends the match, deletes it and invites the others
    // again; the room then takes a new match.
    for (int i = 0; i < 12 && !shown(ann, field("picture", "UI/yes.png")); ++i) step(ann, 1);
    const std::string invited = "POST /v1/rooms/" + room + "/invitations 200";
    const size_t invitations = logged(invited);
    ASSERT_TRUE(tapPicture(ann, "UI/yes.png"));
    ASSERT_TRUE(settleOn(ann, "KXMainMenu"));
    step(ann);
    EXPECT_EQ(logged(invited), invitations + 1) << "the members are invited again";
    EXPECT_EQ(ask("GET", matchPath(), ann)["status"].GetInt(), 404) << "the match data is gone";
    EXPECT_EQ(ask("GET", "/v1/rooms/" + room + "/finished", ann)["matches"].Size(), 1u);
    auto record = texts(ask("GET", "/v1/rooms?professional=false", ann)["records"]);
    ASSERT_EQ(record.size(), 1u);
    EXPECT_EQ(split(record[0], '|').size(), 5u) << record[0];
    const auto members = split(record[0], '|');
    for (size_t k = 1; k < members.size(); ++k) {
        EXPECT_EQ(split(members[k], '^').at(2), "yes") << members[k];
    }

    ASSERT_TRUE(openMatch(ann));
    auto fresh = ask("GET", matchPath(), ann);
    EXPECT_EQ(fresh["recordCount"].GetInt(), 1);
    EXPECT_FALSE(fresh["ended"].GetBool());
    const std::vector<int> empty = chipsOf(ann.match());
    EXPECT_EQ(std::count(empty.begin(), empty.end(), 0), 100) << "a new board";
    // A member leaves the finished match through its pop-up and joins the new one.
    OnlineGame& rob = game("Rob");
    for (int i = 0; i < 12 && !shown(rob, field("picture", "UI/no.png")); ++i) step(rob, 1);
    ASSERT_TRUE(tapPicture(rob, "UI/no.png"));
    ASSERT_TRUE(openMatch(rob));
    expectSameBoards({"Ann", "Rob"}, "in the new match");
}

// The chips the replay viewer shows, cell by cell (x * 10 + y): its cells are the card
// pictures tagged with their index, a chip a child of its cell.
std::vector<int> viewerChips(OnlineGame& g) {
    std::vector<int> chips(100, 0);
    auto t = g.send(R"({"cmd":"tree"})");
    std::map<int, const rapidjson::Value*> byId;
    for (const auto& n : t["nodes"].GetArray()) byId[n["id"].GetInt()] = &n;
    const std::string chip = "playEnviornment/chip";
    for (const auto& n : t["nodes"].GetArray()) {
        const std::string picture = n["picture"].GetString();
        if (n["tag"].GetInt() != 1 || picture.rfind(chip, 0) != 0 || !n["parent"].IsInt()) continue;
        const rapidjson::Value& cell = *byId.at(n["parent"].GetInt());
        const int index = cell["tag"].GetInt();
        if (index >= 0 && index < 100 &&
            std::string(cell["picture"].GetString()).rfind("cards_new/", 0) == 0)
            chips[static_cast<size_t>(index)] = picture[chip.size()] - '0';
    }
    return chips;
}

std::string moveLabel(int move, int moves) {
    std::string text = english("Move %d of %d");
    text.replace(text.find("%d"), 2, std::to_string(move));
    text.replace(text.find("%d"), 2, std::to_string(moves));
    return text;
}

TEST_F(RoomsOnline, TwoPlayersRefuseIllegalRecordsPlayToTheEndAndReplay) {
    launch("Ann");
    OnlineGame& rob = launch("Rob");
    roomOf("Ann", "Rob", {"Rob"});
    ASSERT_FALSE(HasFailure());
    OnlineGame& ann = game("Ann");
    ASSERT_TRUE(openMatch(ann));
    ASSERT_TRUE(openMatch(rob));
    ASSERT_TRUE(ann.mayMove());
    EXPECT_EQ(rob.match()["hand"].Size(), 7u);

    // Records a member sends the server directly: Rob out of turn with a card he holds, Ann in
    // turn with a card she does not hold, and a text that is no record. None is stored or
    // reaches the other device.
    auto cellFor = [](const rapidjson::Value& m, auto wanted) {
        for (rapidjson::SizeType i = 0; i < 100; ++i) {
            const auto& c = m["board"][i];
            const std::string card = c["card"].GetString();
            if (!c["hasChip"].GetBool() && card[0] != 'j' && wanted(card))
                return std::pair{static_cast<int>(i), card};
        }
        return std::pair{-1, std::string()};
    };
    auto record = [](int seat, int cell, const std::string& card) {
        const auto name = split(card, ' ');
        return std::to_string(seat) + "," + std::to_string(cell / 10) + "," +
               std::to_string(cell % 10) + "," + name.at(0) + "," + name.at(1) + ",0," +
               std::to_string(seat + 1) + "," + std::to_string(seat + 1);
    };
    auto bm = rob.match();
    const auto robsHand = texts(bm["hand"]);
    const auto robs = cellFor(bm, [&](const std::string& card) {
        return card.substr(card.size() - 3) != " 11" &&
               std::find(robsHand.begin(), robsHand.end(), card) != robsHand.end();
    });
    auto am = ann.match();
    const auto annsHand = texts(am["hand"]);
    const auto notHeld = cellFor(am, [&](const std::string& card) {
        return std::find(annsHand.begin(), annsHand.end(), card) == annsHand.end();
    });
    ASSERT_GE(robs.first, 0);
    ASSERT_GE(notHeld.first, 0);
    const std::string board = boardText(am);
    struct Case {
        const char* what;
        OnlineGame* sender;
        std::string record;
        int status;
    };
    const Case cases[] = {
        {"not Rob's turn", &rob, record(1, robs.first, robs.second), 409},
        {"a card Ann does not hold", &ann, record(0, notHeld.first, notHeld.second), 403},
        {"no record", &ann, "0,1,2", 400},
    };
    for (const Case& c : cases) {
        auto r = ask("POST", matchPath() + "/records", *c.sender,
                     R"({"record":)" + quote(c.record) + "}");
        EXPECT_EQ(r["status"].GetInt(), c.status) << c.what << ": " << c.record;
        EXPECT_TRUE(r.HasMember("error")) << c.what;
        EXPECT_EQ(recordCount(ann), 1) << c.what << ": nothing stored";
        for (OnlineGame* g : {&ann, &rob}) {
            step(*g, 5.5);  // the push, and a poll
            EXPECT_EQ(sharedList(*g, "roomBoardData").size(), 1u) << c.what;
            EXPECT_EQ(boardText(g->match()), board) << c.what;
        }
    }
    EXPECT_TRUE(ann.mayMove()) << "Ann's turn is still hers";

    // The match played to its end.
    const std::map<std::string, int> chips = {{"Ann", 1}, {"Rob", 2}};
    const int turns = playToTheEnd(
        {"Ann", "Rob"}, chips, [](int, const std::string&) { return false; },
        [](int, const std::string&) {});
    ASSERT_FALSE(HasFailure());
    ASSERT_LT(turns, 300);
    const std::vector<int> final = chipsOf(ann.match());
    const int stored = recordCount(ann);
    auto kept = ask("GET", "/v1/rooms/" + room + "/finished", rob);
    ASSERT_EQ(kept["matches"].Size(), 1u);
    const int moves = kept["matches"][0]["moves"].GetInt();
    EXPECT_EQ(moves, stored - 1) << "every record after the opening one is a move";

    // The creator leaves through the pop-up's no: the match data goes, the finished match stays.
    for (int i = 0; i < 12 && !shown(ann, field("picture", "UI/no.png")); ++i) step(ann, 1);
    ASSERT_TRUE(tapPicture(ann, "UI/no.png"));
    ASSERT_TRUE(openRooms(ann));
    EXPECT_EQ(ask("GET", matchPath(), ann)["status"].GetInt(), 404);

    // The replay viewer, opened from the room's cell, steps through the stored records.
    ASSERT_TRUE(tapPicture(ann, "UI/room_replays.png"));
    for (int i = 0; i < 6 && !shown(ann, field("text", moveLabel(0, moves))); ++i) step(ann);
    ASSERT_EQ(shown(ann, field("text", moveLabel(0, moves))), 1u)
        << "the viewer starts before the first move";
    auto count = [](const std::vector<int>& c) {
        return std::count_if(c.begin(), c.end(), [](int x) { return x != 0; });
    };
    EXPECT_EQ(count(viewerChips(ann)), 0);
    ASSERT_TRUE(tapPicture(ann, "UI/replay_forward.png"));
    ann.advance(0.1);
    EXPECT_EQ(shown(ann, field("text", moveLabel(1, moves))), 1u);
    EXPECT_EQ(count(viewerChips(ann)), 1);
    ASSERT_TRUE(tapPicture(ann, "UI/replay_back.png"));
    ann.advance(0.1);
    EXPECT_EQ(shown(ann, field("text", moveLabel(0, moves))), 1u);
    // Play: a move a second, to the end, where the board is the match's last one.
    ASSERT_TRUE(tapPicture(ann, "UI/replay_play.png"));
    ann.advance(3.05);
    EXPECT_EQ(shown(ann, field("text", moveLabel(3, moves))), 1u);
    ann.advance(moves);
    ASSERT_EQ(shown(ann, field("text", moveLabel(moves, moves))), 1u);
    EXPECT_EQ(viewerChips(ann), final);
    ASSERT_TRUE(tapPicture(ann, "UI/replay_back.png"));
    ann.advance(0.1);
    EXPECT_EQ(shown(ann, field("text", moveLabel(moves - 1, moves))), 1u);
    const std::vector<int> before = viewerChips(ann);
    int differ = 0;
    for (size_t i = 0; i < 100; ++i) differ += before[i] != final[i];
    EXPECT_EQ(differ, 1) << "the last move placed one chip";
}

// Rob stays on his rooms screen, touching nothing, while Ann deals the room's match, renames
// the room and deletes it: each change shows on the screen he has open (a pop-up he opened
// stays open), through the pushes the server sends him.
TEST_F(RoomsOnline, AMemberOnTheRoomsScreenSeesTheMatchStartTheRenameAndTheDeletion) {
    launch("Ann");
    OnlineGame& rob = launch("Rob");
    roomOf("Ann", "Rob", {"Rob"});
    ASSERT_FALSE(HasFailure());
    OnlineGame& ann = game("Ann");
    const std::string started = field("text", english("Match started"));
    ASSERT_EQ(shown(rob, field("text", "Friday")), 1u);
    EXPECT_EQ(shown(rob, started), 0u);
    ASSERT_TRUE(tapPicture(rob, "UI/create-room.png"));
    // Steps Rob's game until `shows`, checking that the rooms screen stays on.
    auto seen = [&](const std::function<bool()>& shows) {
        for (int i = 0; i < 10 && !shows(); ++i) {
            step(rob, 0.2);
            EXPECT_EQ(sceneOf(rob), "PrivateRooms");
        }
        return shows();
    };

    ASSERT_TRUE(openMatch(ann));
    EXPECT_TRUE(seen([&] { return shown(rob, started) == 1; })) << "the match started";

    ASSERT_EQ(ask("PUT", "/v1/rooms/" + room, ann, R"({"title":"Saturday"})")["status"].GetInt(),
              200);
    EXPECT_TRUE(seen([&] { return shown(rob, field("text", "Saturday")) == 1; }))
        << "the room renamed";
    EXPECT_EQ(shown(rob, field("text", "Friday")), 0u);
    EXPECT_EQ(shown(rob, started), 1u);
    EXPECT_GT(shown(rob, field("picture", "UI/newRoomPopUp.png")), 0u) << "the pop-up stays";

    ASSERT_EQ(ask("DELETE", "/v1/rooms/" + room, ann)["status"].GetInt(), 200);
    EXPECT_TRUE(seen([&] {
        return shown(rob, field("text",
                                english("You don't have rooms,Click create Button to add one"))) ==
               1;
    })) << "the room deleted";
    EXPECT_EQ(shown(rob, field("text", "Saturday")), 0u);
    EXPECT_TRUE(sharedList(rob, "roomNameAndIds").empty());
    EXPECT_EQ(sceneOf(rob), "PrivateRooms");
}

// Every byte between the games and the server passes a proxy, which a test may pause: it then
// holds them all unanswered, as a server that stalls does.
class RoomsThroughAProxy : public ::testing::Test {
  protected:
    void SetUp() override {
        for (OnlineGame* g : {&ann, &rob}) {
            ASSERT_TRUE(g->sync());
            g->advance(3);
        }
    }
    Doc ask(const std::string& method, const std::string& target, OnlineGame& as,
            const std::string& body = {}) {
        return parse(server.request(method, target, as.token(), body).second);
    }
    // A room of Ann's, made through the API as are the invitations; its id.
    std::string roomOf(const std::string& title, bool professional = false) {
        return ask("POST", "/v1/rooms", ann,
                   R"({"title":)" + quote(title) + R"(,"professional":)" +
                       (professional ? "true}" : "false}"))["room"]["roomId"]
            .GetString();
    }
    void invite(const std::string& room) {
        const std::string id = ask("GET", "/v1/profile", rob)["player"]["invitationId"].GetString();
        ask("POST", "/v1/rooms/" + room + "/invitations", ann,
            R"({"invitationIds":[)" + quote(id) + "]}");
    }
    // Rob's invitation center from his main menu, its pictures in.
    bool invitationCenter() {
        if (!settleOn(rob, "KXMainMenu") || !tapPicture(rob, "UI/invtation_btm.png")) return false;
        for (int i = 0; i < 6 && shown(rob, field("class", "LoadingScene")); ++i) step(rob);
        return shown(rob, field("class", "LoadingScene")) == 0;
    }
    // Real time passes (the Java side's requests give up after it), and frames run.
    void wait(OnlineGame& g, double seconds) {
        for (double t = 0; t < seconds; t += 0.05) {
            g.advance(0.05);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    static constexpr double kFrameBoundMs = 100;
    ServerProcess server{"rooms-proxy", R"({"startingCoins":3000,"professionalRoomMinXp":0})"};
    quintara::server::test_support::Proxy proxy{server.port()};
    const std::string url = "http://127.0.0.1:" + std::to_string(proxy.port());
    OnlineGame ann{url, "Ann", {"--request-timeout", "1500"}};
    OnlineGame rob{url, "Rob", {"--request-timeout", "1500"}};
};

// Paused, the proxy stalls the server. The Java side answers the rooms screens' questions
// from what it holds, so the taps return at once and no frame waits for the network; where the
// player must wait for the server (dealing a room's match), the loading overlay shows and a
// message in the player's language ends the wait.
TEST_F(RoomsThroughAProxy, AStalledServerFreezesNoTapAndNoFrame) {
    // Friday: Ann's room that Rob is in, no match yet. Sunday: Rob is invited.
    const std::string friday = roomOf("Friday"), sunday = roomOf("Sunday");
    invite(friday);
    ask("POST", "/v1/invitations/" + friday, rob, R"({"status":"accepted"})");
    invite(sunday);
    ASSERT_TRUE(openRooms(ann));
    ASSERT_EQ(shown(ann, field("text", "Friday")), 1u);
    ASSERT_TRUE(invitationCenter());
    ASSERT_EQ(sharedList(rob, "allInvitersData").size(), 1u);

    proxy.pause();
    for (OnlineGame* g : {&ann, &rob}) longestFrameMs(*g);
    // Accepting answers at once which rooms screen to open.
    ASSERT_TRUE(tapPicture(rob, "UI/accept.png"));
    EXPECT_LT(longestFrameMs(rob), kFrameBoundMs) << "the acceptance";
    wait(rob, 3);
    EXPECT_LT(longestFrameMs(rob), kFrameBoundMs) << "on the way to the rooms";
    EXPECT_EQ(sceneOf(rob), "KXMainMenu") << "the rooms list is awaited under the overlay";

    // The settings of a room without a match, then the room itself: both ask whether it has a
    // match, the room whether it has expired.
    ASSERT_TRUE(tapPicture(ann, "UI/room_settings_btn.png"));
    EXPECT_LT(longestFrameMs(ann), kFrameBoundMs) << "the settings button";
    EXPECT_EQ(sharedList(ann, "selectedPlayers").size(), 1u) << "open for more invitations";
    ASSERT_EQ(shown(ann, field("class", "RoomSettings")), 1u);
    ASSERT_TRUE(tapPicture(ann, "UI/back.png"));  // beside the panel: the settings close
    ASSERT_EQ(shown(ann, field("class", "RoomSettings")), 0u);
    ASSERT_EQ(sceneOf(ann), "PrivateRooms");
    messageBoxes(ann);
    ASSERT_TRUE(tapText(ann, "Friday"));
    EXPECT_LT(longestFrameMs(ann), kFrameBoundMs) << "the room";
    // Ann deals; the server keeps no answer (the request is sent again until it gets one); the
    // wait, on the game's clock, ends with a message.
    std::vector<std::string> told;
    const std::string refused =
        english("Ooops!") + " / " +
        english("The room match could not be started, please try again later");
    for (int i = 0; i < 80 && std::find(told.begin(), told.end(), refused) == told.end(); ++i) {
        wait(ann, 0.1);
        ann.advance(0.4);
        if (i == 10) {
            EXPECT_GT(shown(ann, field("class", "LoadingScene")), 0u) << "waiting";
        }
        for (const std::string& m : messageBoxes(ann)) told.push_back(m);
        EXPECT_LT(longestFrameMs(ann), kFrameBoundMs) << "frame " << i;
    }
    EXPECT_NE(std::find(told.begin(), told.end(), refused), told.end());
    wait(ann, 1.5);
    EXPECT_EQ(sceneOf(ann), "KXMainMenu");
    EXPECT_LT(longestFrameMs(ann), kFrameBoundMs);
    proxy.resume();
}

// Accepting answers at once which rooms screen to open, from the kind the invitations list
// named; an invitation the server no longer takes (its room deleted meanwhile) is told to the
// player once the server answers, and the open invitations come again.
TEST_F(RoomsThroughAProxy, AnAcceptanceAnswersFromTheRoomsKindAndARefusalIsTold) {
    const std::string pro = roomOf("Pro", true), gone = roomOf("Gone");
    invite(pro);
    invite(gone);
    ASSERT_TRUE(rob.ok(R"({"cmd":"kvset","key":"xp","value":80,"type":"int"})"));
    ASSERT_TRUE(invitationCenter());
    const auto rows = sharedList(rob, "allInvitersData");
    ASSERT_EQ(rows.size(), 2u);
    auto accept = [&](const std::string& room) {
        for (size_t i = 0; i < rows.size(); ++i)
            if (split(rows[i], '|').at(1) == room)
                return tap(rob, R"("tag":1,)" + field("name", std::to_string(i)));
        return false;
    };

    ASSERT_FALSE(ask("DELETE", "/v1/rooms/" + gone, ann).HasMember("error"));
    messageBoxes(rob);
    ASSERT_TRUE(accept(gone));
    ASSERT_TRUE(rob.sync());
    EXPECT_EQ(messageBoxes(rob),
              std::vector<std::string>{
                  "Quintara / The invitation could not be answered: it is no longer open"});
    ASSERT_TRUE(settleOn(rob, "PrivateRooms")) << "a private room's invitation";
    EXPECT_EQ(shown(rob, field("text", "Gone")), 0u);
    ASSERT_EQ(sharedList(rob, "allInvitersData").size(), 1u) << "the open ones came again";

    ASSERT_TRUE(tapPicture(rob, "UI/back.png"));
    ASSERT_TRUE(invitationCenter());
    ASSERT_TRUE(tap(rob, R"("tag":1,)" + field("name", "0")));
    ASSERT_TRUE(settleOn(rob, "PrivateRooms"));
    EXPECT_TRUE(sharedList(rob, "allInvitersData").empty());
    EXPECT_EQ(shown(rob, field("text", english("Professional Rooms"))), 1u);
    EXPECT_EQ(shown(rob, field("text", "Pro")), 1u);
}

}  // namespace
