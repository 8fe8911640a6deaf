// Checks the generated assets against what the game asks for: every file it names exists in
// every picture set (or at the asset root), pictures measure the same in design points in every
// set, the language files hold every key, and the content files have the shape the game needs.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <pugixml.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The first root holds the assets under test; the second holds the game code and the lists they
// are tested against.
const fs::path kAssets = QUINTARA_ASSET_DIR;
const fs::path kSource = QUINTARA_SOURCE_DIR;

// The scale is kept as whole pixels per 5 points because 2.4 has no exact binary form; this lets
// the size test work in integers.
struct Set {
    const char* dir;
    int pxPer5Points;  // pixels in 5 design points: 10 at 2 px/pt, 12 at 2.4 px/pt
};
const Set kSets[] = {{"i77", 10}, {"i5", 10}, {"i33", 12}};

// A file that cannot be opened gives an empty string, not an error. Callers rely on that:
// `pngSize` and `isMp3` then answer false, and `dataLines` returns no lines.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Lines are not trimmed, as paths may hold spaces ("cards_new/h 5.png"). No returned line is
// empty, so callers may read `l[0]` without checking.
std::vector<std::string> dataLines(const fs::path& p) {
    std::vector<std::string> out;
    std::istringstream in(readFile(p));
    for (std::string l; std::getline(in, l);)
        if (!l.empty() && l[0] != '#') out.push_back(l);
    return out;
}

// The length is tested first because `size() - 4` would wrap around on a shorter string. A bare
// ".png" does not count, nor does ".PNG".
bool isPicture(const std::string& p) {
    return p.size() > 4 && p.substr(p.size() - 4) == ".png";
}

std::string lower(std::string s) {
    // The cast to unsigned char matters: `std::tolower` is undefined for the negative values that
    // a plain char can hold.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// --- property lists -------------------------------------------------------------------------

struct Value {
    std::string kind;  // dict, array, string, integer, real, true, false
    std::string text;
    // A list rather than a map, because the order of the accents decides their numbers in the
    // language files (see `arabicAccents`).
    std::vector<std::pair<std::string, Value>> dict;  // in document order
    std::vector<Value> array;
    // Returns the first match, or nullptr when the key is absent or this value is no dictionary.
    // The pointer leads into this object, so the root must be held in a local variable for as long
    // as the result is used.
    const Value* get(const std::string& k) const {
        for (const auto& [key, v] : dict)
            if (key == k) return &v;
        return nullptr;
    }
};

// Converts a node and everything below it by recursion. A dictionary alternates keys and values as
// siblings, so the value is the node right after its key: `<key>count</key><integer>3</integer>`
// becomes the pair "count" with kind "integer" and text "3". A key with nothing after it gets a
// value of empty kind.
Value toValue(const pugi::xml_node& n) {
    Value v;
    v.kind = n.name();
    if (v.kind == "dict") {
        for (pugi::xml_node k = n.child("key"); k; k = k.next_sibling("key"))
            v.dict.emplace_back(k.text().get(), toValue(k.next_sibling()));
    } else if (v.kind == "array") {
        for (pugi::xml_node c : n.children())
            if (c.type() == pugi::node_element) v.array.push_back(toValue(c));
    } else {
        v.text = n.text().get();
    }
    return v;
}

// The root dictionary of a property list at the asset root; empty when it cannot be read.
Value plist(const std::string& name) {
    pugi::xml_document doc;
    // After a failed load `get` finds nothing. The content tests fail on that, but `requiredPaths`
    // merely adds no cards or clips.
    if (!doc.load_file((kAssets / name).c_str())) return {};
    return toValue(doc.child("plist").first_child());
}

// --- pictures -------------------------------------------------------------------------------

bool pngSize(const fs::path& p, uint32_t& w, uint32_t& h) {
    const std::string d = readFile(p);
    // Width and height are the two 4-byte numbers at offsets 16 and 20, so 24 bytes must be
    // present before either is read. Only the header is looked at; the picture data may still be
    // damaged.
    if (d.size() < 24 || d.compare(1, 3, "PNG") != 0) return false;
    // Reads a big-endian number: bytes 00 00 01 2C give 300. Each byte passes through uint8_t
    // first, otherwise one of 0x80 or more could be sign-extended and spoil the higher bits.
    auto be = [&](size_t o) {
        return (uint32_t(uint8_t(d[o])) << 24) | (uint32_t(uint8_t(d[o + 1])) << 16) |
               (uint32_t(uint8_t(d[o + 2])) << 8) | uint32_t(uint8_t(d[o + 3]));
    };
    w = be(16);
    h = be(20);
    return true;
}

// Accepts a file that starts with an ID3 tag or directly with an audio frame, whose first 11 bits
// are all set: FF FB passes since FB & E0 is E0. The sound itself is not decoded.
bool isMp3(const fs::path& p) {
    const std::string d = readFile(p);
    if (d.size() < 4) return false;
    if (d.compare(0, 3, "ID3") == 0) return true;
    return uint8_t(d[0]) == 0xff && (uint8_t(d[1]) & 0xe0) == 0xe0;
}

// C++ source with its comments blanked out (string and character literals kept).
std::string withoutComments(const std::string& src) {
    // Works on a copy of equal length and leaves newlines alone, so a literal found in the result
    // is on the same line as in the source. `requiredPaths` needs this for the place it reports.
    std::string out = src;
    enum { Code, Line, Block, Str, Chr } st = Code;
    for (size_t i = 0; i < out.size(); ++i) {
        const char c = out[i], n = i + 1 < out.size() ? out[i + 1] : '\0';
        switch (st) {
            case Code:
                if (c == '/' && n == '/')
                    st = Line;
                else if (c == '/' && n == '*')
                    st = Block;
                else if (c == '"')
                    st = Str;
                else if (c == '\'')
                    st = Chr;
                break;
            case Str:
            case Chr:
                // Skips the escaped character too, so that `\"` inside a string does not end it.
                if (c == '\\')
                    ++i;
                else if ((st == Str && c == '"') || (st == Chr && c == '\''))
                    st = Code;
                break;
            case Line:
                if (c == '\n') st = Code;
                break;
            case Block:
                if (c == '*' && n == '/') {
                    // Both characters are blanked here because the state is already Code when the
                    // shared line below runs. A slash left standing could pair with a following
                    // one and open a comment that is not there.
                    out[i] = out[i + 1] = ' ';
                    st = Code;
                }
                break;
        }
        // Runs after the state change, so the slash that opens a comment is blanked in the same
        // pass.
        if ((st == Line || st == Block) && out[i] != '\n') out[i] = ' ';
    }
    return out;
}

// Where each asset path the game asks for comes from, for the failure messages.
std::map<std::string, std::string> requiredPaths() {
    // Gathers paths from three sources in turn: the hand-kept list, string literals in the game's
    // code, and names built from the two property lists. `emplace` keeps the first origin of a
    // path that turns up again.
    std::map<std::string, std::string> req;
    std::set<std::string> notAssets;  // files of the writable or data folder
    for (const std::string& l : dataLines(kSource / "assets/required_paths.txt")) {
        // A leading '!' marks a name that the literal scan must ignore, so this list has to be
        // read before the scan starts. It does not remove paths from the other sources.
        if (l[0] == '!')
            notAssets.insert(l.substr(1));
        else
            req.emplace(l, "assets/required_paths.txt");
    }
    // String literals in the game's sources that name an asset.
    const std::regex literal(R"re("([^"\\%]*\.(png|mp3|ttf|plist|json))")re");
    // The pattern matches no literal that contains a percent sign or a backslash, so a format such
    // as "card%d.png" is passed over: its real names exist only at run time.
    if (fs::exists(kSource / "game")) {
        for (const auto& e : fs::recursive_directory_iterator(kSource / "game")) {
            const std::string ext = e.path().extension().string();
            if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h" && ext != ".hpp")) continue;
            std::istringstream in(withoutComments(readFile(e.path())));
            int lineNo = 0;
            for (std::string line; std::getline(in, line);) {
                ++lineNo;
                for (std::sregex_iterator m(line.begin(), line.end(), literal), end; m != end;
                     ++m) {
                    const std::string p = (*m)[1];
                    // A piece appended to a computed name ("prefix" + "1.png") is no path.
                    const std::string before = line.substr(0, m->position());
                    const auto last = before.find_last_not_of(" \t");
                    // Looks at the last non-blank character before the literal on the same line.
                    // In `dir + "1.png"` it is '+', so the piece is dropped.
                    if (last != std::string::npos && before[last] == '+') continue;
                    // A leading slash means an absolute path and a leading dot a bare extension
                    // such as ".png"; neither names a file among the assets.
                    if (p.find('/') == 0 || p.rfind('.', 0) == 0 || notAssets.count(p)) continue;
                    req.emplace(
                        p, fs::relative(e.path(), kSource).string() + ":" + std::to_string(lineNo));
                }
            }
        }
    }
    // Cards named by card.plist.
    const Value cards = plist("card.plist");
    // An entry "h 5" requires "cards_new/h 5.png". The corner entries of the board are included,
    // so they need pictures as well, and repeated cards fall together in the map.
    for (const char* list : {"BoardCards", "CardsInHand"})
        if (const Value* a = cards.get(list))
            for (const Value& n : a->array)
                req.emplace("cards_new/" + n.text + ".png", std::string("card.plist ") + list);
    // Voice clips named by sounds.plist.
    const Value sounds = plist("sounds.plist");
    for (const auto& [lang, accents] : sounds.dict)
        for (const auto& [accent, entries] : accents.dict)
            for (const Value& e : entries.array) {
                const Value* name = e.get("name");
                const Value* count = e.get("count");
                // Incomplete entries are passed over here; the sounds.plist test below is the one
                // that fails on them.
                if (!name || !count) continue;
                // Variants are numbered from 1. An entry "hello" with count 3 under AMERICAN
                // requires sounds/american/hello1.mp3 to hello3.mp3; only the folder is put in
                // lower case.
                for (int n = 1; n <= std::stoi(count->text); ++n)
                    req.emplace(
                        "sounds/" + lower(accent) + "/" + name->text + std::to_string(n) + ".mp3",
                        "sounds.plist " + lang + "/" + accent);
            }
    return req;
}

TEST(AssetFiles, EveryFileTheGameNamesExists) {
    const auto req = requiredPaths();
    // Without this floor, an unreadable list would leave little to check and the test would pass.
    ASSERT_GT(req.size(), 100u) << "the list of required paths could not be read";
    for (const auto& [path, origin] : req) {
        if (isPicture(path)) {
            // A picture has to be in each set's folder, while other files exist once at the asset
            // root. Failures are added without stopping, so one run lists all that is missing.
            for (const Set& s : kSets)
                if (!fs::is_regular_file(kAssets / s.dir / path))
                    ADD_FAILURE() << "missing picture " << s.dir << "/" << path << " (named by "
                                  << origin << ")";
        } else if (!fs::is_regular_file(kAssets / path)) {
            ADD_FAILURE() << "missing file " << path << " (named by " << origin << ")";
        }
    }
}

TEST(AssetFiles, SoundsAreMp3AndFontsAreTrueType) {
    for (const auto& [path, origin] : requiredPaths()) {
        const fs::path p = kAssets / path;
        if (!fs::is_regular_file(p)) continue;  // reported by the test above
        if (p.extension() == ".mp3") {
            EXPECT_TRUE(isMp3(p)) << path << " is not an mp3 file";
        }
        if (p.extension() == ".ttf") {
            const std::string head = readFile(p).substr(0, 4);
            // The length 4 is given explicitly because the text begins with a zero byte; without
            // it the string would be empty.
            EXPECT_TRUE(head == std::string("\0\1\0\0", 4) || head == "true")
                << path << " is not a TrueType font";
        }
    }
}

TEST(AssetFiles, PicturesMeasureTheSameInEverySet) {
    const auto manifest = dataLines(kAssets / "manifest.txt");
    ASSERT_FALSE(manifest.empty());
    // The manifest is checked both ways: each listed picture must be in each set, and the loop at
    // the end rejects files in a set that the manifest does not list.
    const std::set<std::string> listed(manifest.begin(), manifest.end());
    for (const std::string& path : manifest) {
        uint32_t w0 = 0, h0 = 0;
        for (const Set& s : kSets) {
            uint32_t w = 0, h = 0;
            if (!pngSize(kAssets / s.dir / path, w, h)) {
                ADD_FAILURE() << s.dir << "/" << path << " is missing or not a PNG";
                continue;
            }
            // Size in units of 5 design points, compared exactly.
            const uint32_t w5 = w * 10 / s.pxPer5Points, h5 = h * 10 / s.pxPer5Points;
            // One unit here is half a design point: 100 px in i77 gives 100 * 10 / 10 = 100, and
            // 120 px in i33 gives 120 * 10 / 12 = 100, both 50 points. The remainder test only
            // bites in i33, where the width must be a multiple of 6: 121 px leaves 1210 % 12 = 10
            // and fails.
            EXPECT_EQ(w * 10 % s.pxPer5Points, 0u) << s.dir << "/" << path;
            // Zero means no reference size yet. The first set with a readable picture supplies it,
            // so a file missing from i77 does not stop the other two from being compared.
            if (w0 == 0) {
                w0 = w5;
                h0 = h5;
            }
            EXPECT_TRUE(w5 == w0 && h5 == h0)
                << path << " in " << s.dir << " is " << w << "x" << h
                << " px, a different size in points from the other sets";
        }
    }
    for (const Set& s : kSets)
        for (const auto& e : fs::recursive_directory_iterator(kAssets / s.dir))
            if (e.is_regular_file()) {
                EXPECT_TRUE(listed.count(fs::relative(e.path(), kAssets / s.dir).string()))
                    << e.path() << " is not in manifest.txt";
            }
}

TEST(AssetFiles, TotalSizeIsWellUnder40MB) {
    // Adds up all sets together with the shared files; the limit is 41,943,040 bytes.
    uintmax_t total = 0;
    for (const auto& e : fs::recursive_directory_iterator(kAssets))
        if (e.is_regular_file()) total += e.file_size();
    EXPECT_LT(total, 40u * 1024 * 1024) << "assets take " << total << " bytes";
}

// --- language files ---------------------------------------------------------------------------

struct LanguageKey {
    // True when the value under the key is a picture's path, false when it is text to show.
    bool picture;
    std::string key;
};

// Each line is a kind, a space and the key as a JSON string, for example `picture
// "UI/play-now.png"`. The JSON form lets a key hold escapes such as a line break. Any kind other
// than "picture" counts as text.
std::vector<LanguageKey> languageKeys() {
    std::vector<LanguageKey> keys;
    for (const std::string& l : dataLines(kSource / "assets/language_keys.txt")) {
        const auto space = l.find(' ');
        rapidjson::Document d;
        d.Parse(l.c_str() + space + 1);
        // A line whose remainder is not a JSON string is dropped silently; the test that uses the
        // keys guards against a list that comes out too short.
        if (d.IsString()) keys.push_back({l.compare(0, space, "picture") == 0, d.GetString()});
    }
    return keys;
}

// Accent keys of the Arabic voice messages, in catalogue order.
std::vector<std::string> arabicAccents() {
    std::vector<std::string> out;
    const Value sounds = plist("sounds.plist");
    // Gives an empty list when the file or its ARABIC part is missing, which the accent test turns
    // into a failure.
    if (const Value* ar = sounds.get("ARABIC"))
        for (const auto& [k, v] : ar->dict) out.push_back(k);
    return out;
}

// Each test of this fixture runs once per language file, named by the parameter, and parses it
// afresh.
class LanguageFile : public ::testing::TestWithParam<const char*> {
  protected:
    // A failed ASSERT in SetUp keeps the test body from running, so `value` can count on `doc_`
    // being an object.
    void SetUp() override {
        doc_.Parse(readFile(kAssets / GetParam()).c_str());
        ASSERT_FALSE(doc_.HasParseError()) << GetParam() << " is not valid JSON";
        ASSERT_TRUE(doc_.IsObject()) << GetParam() << " is not a JSON object";
    }
    // The value under `key`, or nullptr.
    const char* value(const std::string& key) const {
        // Compares length and bytes, so a key is matched whole even if it contains a zero byte. A
        // value that is not a string is treated like a missing key. The returned text belongs to
        // `doc_`.
        for (const auto& m : doc_.GetObject())
            if (m.name.GetStringLength() == key.size() &&
                std::equal(key.begin(), key.end(), m.name.GetString()))
                return m.value.IsString() ? m.value.GetString() : nullptr;
        return nullptr;
    }
    bool arabic() const { return std::string(GetParam()) == "res/ar.json"; }
    rapidjson::Document doc_;
};

// In UTF-8 the lead bytes D8 to DB begin the characters U+0600 to U+06FF, and continuation bytes
// stop at BF, so they cannot be mistaken for one. A single such character is enough: text that
// mixes in Latin words passes.
bool hasArabicLetters(const std::string& s) {
    for (unsigned char c : s)
        if (c >= 0xd8 && c <= 0xdb) return true;
    return false;
}

TEST_P(LanguageFile, HoldsEveryKeyTheScreensAskFor) {
    const auto keys = languageKeys();
    ASSERT_GT(keys.size(), 100u) << "the key list could not be read";
    // Keys whose Arabic text stays in Latin letters: a language's own name.
    const std::set<std::string> latinInArabic = {"English"};
    for (const LanguageKey& k : keys) {
        const char* v = value(k.key);
        // An empty text counts as missing, since the screen would show nothing.
        if (!v || !*v) {
            ADD_FAILURE() << GetParam() << " lacks the key \"" << k.key << "\"";
            continue;
        }
        if (k.picture) {
            for (const Set& s : kSets) {
                EXPECT_TRUE(fs::is_regular_file(kAssets / s.dir / v))
                    << GetParam() << " maps \"" << k.key << "\" to " << v << ", missing in "
                    << s.dir;
            }
            if (arabic()) {
                // A picture key is itself the path of the English picture, so an Arabic value
                // equal to it means that no Arabic picture was assigned.
                EXPECT_NE(k.key, v) << "the Arabic file keeps the English " << k.key;
            }
        } else if (arabic() && !latinInArabic.count(k.key)) {
            EXPECT_TRUE(hasArabicLetters(v)) << "\"" << k.key << "\" is not in Arabic: " << v;
        }
    }
}

TEST_P(LanguageFile, NamesEveryArabicAccentAndItsFolder) {
    const auto accents = arabicAccents();
    ASSERT_GE(accents.size(), 2u);
    // The number in both keys is the accent's place under ARABIC in sounds.plist. Inserting an
    // accent before others therefore shifts the keys needed in both language files.
    for (size_t i = 0; i < accents.size(); ++i) {
        const std::string shown = "lang_" + std::to_string(i);
        const std::string folder = "langForPath_" + std::to_string(i);
        const char* s = value(shown);
        const char* f = value(folder);
        // Has to stop the test here, because `lower` below would build a string from a null
        // pointer.
        ASSERT_TRUE(s && f) << GetParam() << " lacks " << shown << " or " << folder;
        // Case is ignored because the clip folders use the accent's name in lower case, as in
        // `requiredPaths`.
        EXPECT_EQ(lower(f), lower(accents[i])) << GetParam() << " " << folder;
        // English screens take the folder from the shown name.
        if (!arabic()) {
            EXPECT_EQ(lower(s), lower(accents[i])) << GetParam() << " " << shown;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, LanguageFile,
                         ::testing::Values("res/en.json", "res/ar.json"));

TEST(LanguageFiles, HoldTheSameKeys) {
    std::set<std::string> keys[2];
    const char* files[2] = {"res/en.json", "res/ar.json"};
    for (int i = 0; i < 2; ++i) {
        rapidjson::Document d;
        d.Parse(readFile(kAssets / files[i]).c_str());
        ASSERT_TRUE(d.IsObject()) << files[i];
        for (const auto& m : d.GetObject()) keys[i].insert(m.name.GetString());
    }
    // Each file's keys are looked up in the other's, `1 - i` being the other index, so a key
    // missing on either side is reported.
    for (int i = 0; i < 2; ++i)
        for (const std::string& k : keys[i])
            EXPECT_TRUE(keys[1 - i].count(k)) << "\"" << k << "\" is only in " << files[i];
}

// --- content files ----------------------------------------------------------------------------

bool validCard(const std::string& n, bool allowJack) {
    // A suit letter, one space and a rank from 1 to 13 without leading zero: "h 12" matches, "h
    // 14" and "h 05" do not.
    static const std::regex card("[cdhs] ([1-9]|1[0-3])");
    // The rank is cut out only after the pattern has matched, so `substr(2)` cannot run past the
    // end. Rank 11 is the jack.
    return std::regex_match(n, card) && (allowJack || n.substr(2) != "11");
}

TEST(CardPlist, BoardHasFreeCornersAndEveryCardButTheJacksTwiceFarApart) {
    const Value cards = plist("card.plist");
    const Value* board = cards.get("BoardCards");
    ASSERT_TRUE(board);
    // Fatal, because the loop below indexes all 100 cells.
    ASSERT_EQ(board->array.size(), 100u);
    std::map<std::string, std::vector<int>> cells;
    for (int k = 0; k < 100; ++k) {
        const std::string& n = board->array[k].text;
        // Cell 37 lies at x 3, y 7; the corners are cells 0, 9, 90 and 99.
        const int x = k / 10, y = k % 10;
        const bool corner = (x == 0 || x == 9) && (y == 0 || y == 9);
        if (corner) {
            EXPECT_EQ(n.substr(0, 2), "j ") << "corner cell " << k << " is " << n;
            continue;
        }
        EXPECT_TRUE(validCard(n, false)) << "cell " << k << " is " << n;
        cells[n].push_back(k);
    }
    // The 96 cells that are not corners hold 48 cards twice: 52 less the four jacks.
    EXPECT_EQ(cells.size(), 48u);
    for (const auto& [n, at] : cells) {
        ASSERT_EQ(at.size(), 2u) << n << " appears " << at.size() << " times";
        // Straight-line distance in cells: 12 and 34 differ by 2 both ways, about 2.83, and fail;
        // 12 and 45 differ by 3 both ways, about 4.24, and pass.
        const double d = std::hypot(at[0] / 10 - at[1] / 10, at[0] % 10 - at[1] % 10);
        EXPECT_GE(d, 4.0) << "the two " << n << " lie only " << d << " cells apart";
    }
}

TEST(CardPlist, DrawPileIsTwoFullDecks) {
    const Value cards = plist("card.plist");
    const Value* pile = cards.get("CardsInHand");
    ASSERT_TRUE(pile);
    // The total alone would allow three of one card and one of another, so the distinct cards (52)
    // and the copies of each (2) are checked too.
    EXPECT_EQ(pile->array.size(), 104u);
    std::map<std::string, int> count;
    for (const Value& v : pile->array) {
        EXPECT_TRUE(validCard(v.text, true)) << v.text;
        ++count[v.text];
    }
    EXPECT_EQ(count.size(), 52u);
    for (const auto& [n, c] : count) EXPECT_EQ(c, 2) << n;
}

TEST(CardPlist, HasOpponentNamesForTheAutoPilot) {
    const Value cards = plist("card.plist");
    // The key must be spelled exactly as it is in the file, since the lookup compares the whole
    // text.
    const Value* names = cards.get("DummyPalyers");
    ASSERT_TRUE(names);
    EXPECT_GE(names->array.size(), 5u);
    for (const Value& v : names->array) EXPECT_FALSE(v.text.empty());
}

TEST(SoundsPlist, EveryAccentHasADozenMessagesInSeveralVariants) {
    const Value root = plist("sounds.plist");
    ASSERT_TRUE(root.get("ENGLISH") && root.get("ENGLISH")->get("AMERICAN"));
    ASSERT_TRUE(root.get("ARABIC"));
    EXPECT_GE(root.get("ARABIC")->dict.size(), 2u);
    for (const auto& [lang, accents] : root.dict) {
        // Listed in sorted order, so that any dictionary order gives the same rows.
        std::vector<std::string> keys;
        for (const auto& [a, e] : accents.dict) keys.push_back(a);
        EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end())) << lang;
        for (const auto& [accent, entries] : accents.dict) {
            EXPECT_GE(entries.array.size(), 12u) << lang << "/" << accent;
            for (const Value& e : entries.array) {
                const Value* name = e.get("name");
                const Value* count = e.get("count");
                const Value* shown = e.get("displayName");
                // Fatal, because the three pointers are used right below. The kind is checked
                // apart from the number, as `<string>3</string>` would convert just as well.
                ASSERT_TRUE(name && count && shown) << lang << "/" << accent;
                EXPECT_EQ(count->kind, "integer");
                EXPECT_GE(std::stoi(count->text), 2) << name->text;
                EXPECT_FALSE(shown->text.empty()) << name->text;
            }
        }
    }
}

TEST(ParticleFile, HasEveryKeyOfTheFormat) {
    // The loop only asks whether each key is present; the numbers themselves are not judged.
    const Value p = plist("golden_particle/particle_texture.plist");
    for (const char* k : {"textureFileName",
                          "maxParticles",
                          "duration",
                          "emissionRate",
                          "life",
                          "lifeVariance",
                          "speed",
                          "speedVariance",
                          "angle",
                          "angleVariance",
                          "gravityX",
                          "gravityY",
                          "startSize",
                          "startSizeVariance",
                          "endSize",
                          "startColorR",
                          "startColorG",
                          "startColorB",
                          "startColorA",
                          "endColorR",
                          "endColorG",
                          "endColorB",
                          "endColorA",
                          "sourcePositionVarianceX",
                          "sourcePositionVarianceY",
                          "blendAdditive"})
        EXPECT_TRUE(p.get(k)) << "particle file lacks " << k;
    // `requiredPaths` does not read this file, so its texture is checked here. The name is
    // resolved from each set's folder, not from the folder of the particle file.
    const Value* t = p.get("textureFileName");
    ASSERT_TRUE(t);
    for (const Set& s : kSets) {
        EXPECT_TRUE(fs::is_regular_file(kAssets / s.dir / t->text)) << s.dir << "/" << t->text;
    }
}

}  // namespace
