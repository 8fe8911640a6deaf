/*
 * Turns plain sources into the text and font files a game loads: card lists, voice-message lists,
 * particle settings, language texts, fonts and a picture list. writeContent drives the work and
 * goes one output at a time: it gathers the data, builds the XML in a Plist held in memory where
 * one is needed, and hands the finished text to writeFile. Problems with the input are raised as
 * exceptions, so a failure stops the run but leaves the outputs written before it in place. Within
 * this code, loadVoiceCatalogue serves the voice list, while voiceClipPath is there for callers
 * that need the name of a clip.
 */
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
#include "core/rules/shipped_layout.h"

namespace fs = std::filesystem;

namespace assetgen {

namespace {

// Binary mode returns the bytes unchanged, which matters because fonts pass through here as well
// as text. An empty file gives an empty string, not an error.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + p.string());
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The data goes to a ".tmp" file beside the target and is then renamed over it. If opening or
// writing fails, the exception comes before the rename, so an existing target keeps its old
// content.
void writeFile(const fs::path& p, const std::string& data) {
    fs::create_directories(p.parent_path());
    const fs::path tmp = p.string() + ".tmp";
    {
        // The inner block ends the stream's life, so the file is flushed and closed before the
        // rename.
        std::ofstream out(tmp, std::ios::binary);
        out << data;
        if (!out) throw std::runtime_error("cannot write " + p.string());
    }
    fs::rename(tmp, p);
}

// Works in one pass over the input, so the "&" of an inserted entity is not escaped again: "a<b&c"
// becomes "a&lt;b&amp;c". Quotes stay as they are, which is enough for text between tags but not
// for attribute values.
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

// Builds a property list from calls made in document order. Nothing is checked: the caller must
// pair each open with a close of the same tag, and inside a dict must follow each key with exactly
// one value.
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
        // The depth drops before indenting, while open raises it after, so both tags of a pair
        // line up.
        --depth_;
        indent();
        out_ << "</" << tag << ">\n";
    }
    void key(const std::string& k) { leaf("key", xmlEscape(k)); }
    void string(const std::string& s) { leaf("string", xmlEscape(s)); }
    void integer(long v) { leaf("integer", std::to_string(v)); }
    void real(double v) {
        // Default stream formatting keeps six significant digits and drops trailing zeros: 0.86
        // gives "0.86" and -170.0 gives "-170", still inside a real tag.
        std::ostringstream s;
        s << v;
        leaf("real", s.str());
    }
    // Adds only the outermost end tag, so elements opened by the caller must be closed before
    // this.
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

// Strips trailing blanks and carriage returns, then drops empty lines and those starting with "#".
// Leading blanks are kept, so an indented "#" line counts as data.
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

}  // namespace

// The layout the rules, the game and the server share.
std::vector<std::string> boardCards() {
    // Held in a local so that begin and end come from the same range.
    const auto names = quintara::rules::shippedBoardCards();
    return {names.begin(), names.end()};
}

std::vector<std::string> handCards() {
    const auto names = quintara::rules::shippedDrawPile();
    return {names.begin(), names.end()};
}

std::vector<VoiceAccent> loadVoiceCatalogue(const std::string& file) {
    const std::string text = readFile(file);
    rapidjson::Document doc;
    doc.Parse(text.c_str());
    if (doc.HasParseError() || !doc.IsObject())
        throw std::runtime_error(file + " is not a JSON object");
    std::vector<VoiceAccent> out;
    for (auto& lang : doc.GetObject()) {
        // Top-level members that are not objects are passed over without an error.
        if (!lang.value.IsObject()) continue;
        for (auto& acc : lang.value.GetObject()) {
            VoiceAccent a;
            a.language = lang.name.GetString();
            a.accent = acc.name.GetString();
            // Each accent must hold both arrays with these members, strings as strings and speed
            // and pitch as integers, because the getters do not convert.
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
    // The cast to unsigned char is needed because tolower is undefined for negative char values.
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
            // Accents of one language are adjacent, so a change of name marks a new group. With
            // entries A/x, B/y, B/z, the first opens A, the second closes A and opens B, the third
            // stays in B, and the check after the loop closes B.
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
                // The number of variants belongs to the accent, so its messages all get the same
                // count.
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
            // Values are stored as doubles, so the flag picks the tag: maxParticles becomes
            // integer 160, duration becomes real -1.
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
        // Counts occurrences that do not overlap: "%s of %s" holds two "%s".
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
            // The two kinds are counted separately and must match exactly, so an extra blank fails
            // too. Order is not compared: "%s of %d" may become "%d / %s".
            for (std::string_view blank : {"%s", "%d"})
                if (blanks(key, blank) != blanks(value, blank))
                    throw std::runtime_error(std::string(name) + ": the text of \"" +
                                             std::string(key) + "\" does not keep its " +
                                             std::string(blank));
        }
        // The text as read is written, not the parsed document, so layout, key order and members
        // that are not strings survive.
        writeFile(root / name, text);
    }

    // Fonts under the names the game asks for.
    for (const ShippedFont& f : kShippedFonts) {
        // Tested before reading so that the error can name the package to install.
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
