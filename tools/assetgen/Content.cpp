#include "Content.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "Fonts.h"
#include "Particle.h"

namespace fs = std::filesystem;

namespace assetgen {

namespace {

// splitmix64: the same numbers on every machine and standard library.
struct Rng {
    uint64_t s;
    uint64_t next() {
        uint64_t z = (s += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    size_t below(size_t n) { return static_cast<size_t>(next() % n); }
    template <class T>
    void shuffle(std::vector<T>& v) {
        for (size_t i = v.size(); i > 1; --i) std::swap(v[i - 1], v[below(i)]);
    }
};

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + p.string());
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeFile(const fs::path& p, const std::string& data) {
    fs::create_directories(p.parent_path());
    const fs::path tmp = p.string() + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary);
        out << data;
        if (!out) throw std::runtime_error("cannot write " + p.string());
    }
    fs::rename(tmp, p);
}

std::string xmlEscape(const std::string& s) {
    std::string o;
    for (char ch : s) {
        switch (ch) {
            case '&':
                o += "&amp;";
                break;
            case '<':
                o += "&lt;";
                break;
            case '>':
                o += "&gt;";
                break;
            default:
                o += ch;
        }
    }
    return o;
}

class Plist {
  public:
    Plist() {
        out_ << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                "<plist version=\"1.0\">\n";
    }
    void open(const char* tag) {
        indent();
        out_ << "<" << tag << ">\n";
        ++depth_;
    }
    void close(const char* tag) {
        --depth_;
        indent();
        out_ << "</" << tag << ">\n";
    }
    void key(const std::string& k) { leaf("key", xmlEscape(k)); }
    void string(const std::string& s) { leaf("string", xmlEscape(s)); }
    void integer(long v) { leaf("integer", std::to_string(v)); }
    void real(double v) {
        std::ostringstream s;
        s << v;
        leaf("real", s.str());
    }
    std::string str() { return out_.str() + "</plist>\n"; }

  private:
    void leaf(const char* tag, const std::string& v) {
        indent();
        out_ << "<" << tag << ">" << v << "</" << tag << ">\n";
    }
    void indent() { out_ << std::string(depth_ * 2, ' '); }
    std::ostringstream out_;
    int depth_ = 0;
};

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (!line.empty() && line[0] != '#') out.push_back(line);
    }
    return out;
}

bool isCorner(int x, int y) {
    return (x == 0 || x == 9) && (y == 0 || y == 9);
}

}  // namespace

std::vector<std::string> boardCards() {
    struct Cell {
        int x, y;
    };
    std::vector<Cell> cells;
    for (int x = 0; x < 10; ++x)
        for (int y = 0; y < 10; ++y)
            if (!isCorner(x, y)) cells.push_back({x, y});
    auto dist = [](Cell a, Cell b) { return std::hypot(a.x - b.x, a.y - b.y); };

    // Random pairings of the 96 free cells whose two cells lie far apart; of those found, keep
    // the one with the fewest neighbouring cells of the same suit.
    std::vector<std::string> best;
    int bestScore = 1 << 30;
    Rng rng{20240611};
    for (int found = 0, attempt = 0; found < 60 && attempt < 20000; ++attempt) {
        std::vector<int> order(cells.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
        rng.shuffle(order);
        std::vector<int> partner(cells.size(), -1);
        bool ok = true;
        for (int i : order) {
            if (partner[i] >= 0) continue;
            std::vector<int> options;
            for (size_t j = 0; j < cells.size(); ++j)
                if (static_cast<int>(j) != i && partner[j] < 0 &&
                    dist(cells[i], cells[j]) >= kMinCopyDistance)
                    options.push_back(static_cast<int>(j));
            if (options.empty()) {
                ok = false;
                break;
            }
            const int j = options[rng.below(options.size())];
            partner[i] = j;
            partner[j] = i;
        }
        if (!ok) continue;
        ++found;
        std::vector<std::string> cards;
        for (char s : {'c', 'd', 'h', 's'})
            for (int n = 1; n <= 13; ++n)
                if (n != 11) cards.push_back(std::string(1, s) + " " + std::to_string(n));
        rng.shuffle(cards);
        std::vector<std::string> board(100);
        board[0] = "j 1";
        board[9] = "j 2";
        board[90] = "j 3";
        board[99] = "j 4";
        size_t next = 0;
        for (size_t i = 0; i < cells.size(); ++i) {
            if (partner[i] < static_cast<int>(i)) continue;
            const std::string& name = cards[next++];
            board[cells[i].x * 10 + cells[i].y] = name;
            board[cells[partner[i]].x * 10 + cells[partner[i]].y] = name;
        }
        int score = 0;
        for (int x = 0; x < 10; ++x)
            for (int y = 0; y < 10; ++y)
                for (auto [dx, dy] : std::array<std::pair<int, int>, 2>{{{1, 0}, {0, 1}}}) {
                    if (x + dx > 9 || y + dy > 9) continue;
                    if (board[x * 10 + y][0] == board[(x + dx) * 10 + y + dy][0]) ++score;
                }
        if (score < bestScore) {
            bestScore = score;
            best = board;
        }
    }
    if (best.empty()) throw std::runtime_error("no board layout found");
    return best;
}

std::vector<std::string> handCards() {
    std::vector<std::string> out;
    for (int deck = 0; deck < 2; ++deck)
        for (char s : {'c', 'd', 'h', 's'})
            for (int n = 1; n <= 13; ++n)
                out.push_back(std::string(1, s) + " " + std::to_string(n));
    return out;
}

std::vector<VoiceAccent> loadVoiceCatalogue(const std::string& file) {
    const std::string text = readFile(file);
    rapidjson::Document doc;
    doc.Parse(text.c_str());
    if (doc.HasParseError() || !doc.IsObject())
        throw std::runtime_error(file + " is not a JSON object");
    std::vector<VoiceAccent> out;
    for (auto& lang : doc.GetObject()) {
        if (!lang.value.IsObject()) continue;
        for (auto& acc : lang.value.GetObject()) {
            VoiceAccent a;
            a.language = lang.name.GetString();
            a.accent = acc.name.GetString();
            for (auto& v : acc.value["variants"].GetArray())
                a.variants.push_back(
                    {v["voice"].GetString(), v["speed"].GetInt(), v["pitch"].GetInt()});
            for (auto& m : acc.value["messages"].GetArray())
                a.messages.push_back(
                    {m["name"].GetString(), m["display"].GetString(), m["say"].GetString()});
            if (a.variants.empty() || a.messages.empty())
                throw std::runtime_error(file + ": " + a.accent + " has no variants or messages");
            out.push_back(std::move(a));
        }
    }
    return out;
}

std::string voiceClipPath(const VoiceAccent& a, const VoiceAccent::Message& m, int n) {
    std::string folder = a.accent;
    std::transform(folder.begin(), folder.end(), folder.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    return "sounds/" + folder + "/" + m.name + std::to_string(n) + ".mp3";
}

void writeContent(const std::string& srcDir, const std::string& assetRoot,
                  const std::vector<std::string>& pictures) {
    const fs::path src(srcDir), root(assetRoot);

    // card.plist
    {
        Plist p;
        p.open("dict");
        p.key("BoardCards");
        p.open("array");
        for (const auto& n : boardCards()) p.string(n);
        p.close("array");
        p.key("CardsInHand");
        p.open("array");
        for (const auto& n : handCards()) p.string(n);
        p.close("array");
        p.key("DummyPalyers");
        p.open("array");
        for (const auto& n : lines(readFile(src / "dummy_players.txt"))) p.string(n);
        p.close("array");
        p.close("dict");
        writeFile(root / "card.plist", p.str());
    }

    // sounds.plist: language -> accent -> messages, in the source's (sorted) order.
    {
        const auto cat = loadVoiceCatalogue((src / "voice_messages.json").string());
        Plist p;
        p.open("dict");
        std::string lang;
        for (const VoiceAccent& a : cat) {
            if (a.language != lang) {
                if (!lang.empty()) p.close("dict");
                lang = a.language;
                p.key(lang);
                p.open("dict");
            }
            p.key(a.accent);
            p.open("array");
            for (const auto& m : a.messages) {
                p.open("dict");
                p.key("name");
                p.string(m.name);
                p.key("count");
                p.integer(static_cast<long>(a.variants.size()));
                p.key("displayName");
                p.string(m.displayName);
                p.close("dict");
            }
            p.close("array");
        }
        if (!lang.empty()) p.close("dict");
        p.close("dict");
        writeFile(root / "sounds.plist", p.str());
    }

    // The particle file.
    {
        Plist p;
        p.open("dict");
        p.key("textureFileName");
        p.string(particle::kTextureFileName);
        for (const auto& v : particle::kGoldenShower) {
            p.key(v.key);
            if (v.integer)
                p.integer(std::lround(v.value));
            else
                p.real(v.value);
        }
        p.close("dict");
        writeFile(root / "golden_particle/particle_texture.plist", p.str());
    }

    // Language files, checked and copied as they are. A text keeps every blank of its key
    // ("%s", "%d"): the game fills in figures it learns at run time (a price in force), so a
    // translation that dropped one would show a wrong or no figure.
    for (const char* name : {"res/en.json", "res/ar.json"}) {
        const std::string text = readFile(src / name);
        rapidjson::Document doc;
        doc.Parse(text.c_str());
        if (doc.HasParseError() || !doc.IsObject())
            throw std::runtime_error(std::string(name) + " is not a JSON object");
        auto blanks = [](std::string_view s, std::string_view blank) {
            size_t n = 0;
            for (size_t at = s.find(blank); at != std::string_view::npos;
                 at = s.find(blank, at + blank.size()))
                ++n;
            return n;
        };
        for (const auto& m : doc.GetObject()) {
            if (!m.value.IsString()) continue;
            const std::string_view key(m.name.GetString(), m.name.GetStringLength());
            const std::string_view value(m.value.GetString(), m.value.GetStringLength());
            for (std::string_view blank : {"%s", "%d"})
                if (blanks(key, blank) != blanks(value, blank))
                    throw std::runtime_error(std::string(name) + ": the text of \"" +
                                             std::string(key) + "\" does not keep its " +
                                             std::string(blank));
        }
        writeFile(root / name, text);
    }

    // Fonts under the names the game asks for.
    for (const ShippedFont& f : kShippedFonts) {
        if (!fs::exists(f.source.path))
            throw std::runtime_error(std::string("font ") + f.source.path +
                                     " is missing: install the Debian package " + f.source.package);
        writeFile(root / f.assetPath, readFile(f.source.path));
    }

    // The manifest of pictures, one relative path per line.
    std::string manifest;
    for (const auto& p : pictures) manifest += p + "\n";
    writeFile(root / "manifest.txt", manifest);
}

}  // namespace assetgen
