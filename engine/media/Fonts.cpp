/*
 * Turns UTF-8 text into measured lines, shaped glyph lists and RGBA textures. A request is looked
 * up by style and text first; on a miss the text is split into lines, each line is ordered by
 * direction and cut into segments of one face and script, and the faces supply widths or pixels.
 * Styles and measurements are in points, while Impl works in pixels at the content scale or the
 * raster scale. One Impl owns the faces and caches, so pointers and references into them last only
 * until an eviction or clearCaches.
 */
#include "engine/media/Fonts.h"

#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <list>
#include <unordered_map>

#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/storage/FileUtils.h"

namespace qe {
namespace {

// ---- UTF-8 ----------------------------------------------------------------------------
struct CodePoints {
    std::vector<char32_t> cps;
    std::vector<uint32_t> offsets;  // byte offset of each code point, then the end
};

// Works from the lead byte, whose high bits give the sequence length, and shifts in six bits per
// continuation byte. C3 A9 starts with cp = 3 and ends as (3 << 6) | 0x29 = 0xE9. The offsets let
// callers cut the original bytes at code point borders: "a" followed by that character gives 0, 1,
// 3.
CodePoints decodeUtf8(const std::string& s) {
    CodePoints out;
    size_t i = 0, n = s.size();
    while (i < n) {
        auto b = static_cast<unsigned char>(s[i]);
        char32_t cp = 0xFFFD;
        size_t len = 1;
        if (b < 0x80)
            cp = b;
        else if ((b >> 5) == 6)
            len = 2, cp = b & 0x1F;
        else if ((b >> 4) == 14)
            len = 3, cp = b & 0x0F;
        else if ((b >> 3) == 30)
            len = 4, cp = b & 0x07;
        if (len > 1) {
            // The length test comes first so that a sequence cut off by the end of the string is
            // never read past it.
            bool ok = i + len <= n;
            for (size_t k = 1; ok && k < len; ++k) {
                auto c = static_cast<unsigned char>(s[i + k]);
                ok = (c & 0xC0) == 0x80;
                cp = (cp << 6) | (c & 0x3F);
            }
            // A malformed sequence consumes one byte and yields U+FFFD, so decoding resumes at the
            // very next byte and the loop still advances.
            if (!ok) len = 1, cp = 0xFFFD;
        }
        out.cps.push_back(cp);
        out.offsets.push_back(static_cast<uint32_t>(i));
        i += len;
    }
    // The extra entry makes offsets one longer than cps, so offsets[end] is valid even when end is
    // the number of code points.
    out.offsets.push_back(static_cast<uint32_t>(n));
    return out;
}

// ---- bidirectional ordering (the parts of the Unicode algorithm that labels need) -------
enum class Bidi : uint8_t { L, R, EN, AN, CS, WS, ON, NSM };

// The order of the tests matters: the Arabic digits, the Arabic comma and the listed marks lie
// inside the broad right-to-left range further down, and would be classed R if that range were
// tested first.
Bidi bidiClass(char32_t c) {
    if (c >= '0' && c <= '9') return Bidi::EN;
    if ((c >= 0x660 && c <= 0x669) || (c >= 0x6F0 && c <= 0x6F9)) return Bidi::AN;
    if (c == ',' || c == '.' || c == '/' || c == ':' || c == 0x60C) return Bidi::CS;
    if (c == ' ' || c == '\t' || c == 0xA0 || c == 0x3000 || (c >= 0x2000 && c <= 0x200A))
        return Bidi::WS;
    if ((c >= 0x300 && c <= 0x36F) || (c >= 0x591 && c <= 0x5BD) || (c >= 0x610 && c <= 0x61A) ||
        (c >= 0x64B && c <= 0x65F) || c == 0x670 || (c >= 0x6D6 && c <= 0x6DC) ||
        (c >= 0x6DF && c <= 0x6E4) || (c >= 0x6E7 && c <= 0x6E8) || (c >= 0x6EA && c <= 0x6ED))
        return Bidi::NSM;
    if ((c >= 0x590 && c <= 0x8FF) || (c >= 0xFB1D && c <= 0xFDFF) ||
        (c >= 0xFE70 && c <= 0xFEFF) || (c >= 0x10800 && c <= 0x10FFF) ||
        (c >= 0x1E800 && c <= 0x1EFFF))
        return Bidi::R;
    // ASCII is settled here without the HarfBuzz property lookup; the digits, separators and
    // blanks were already taken above, so what remains is a letter or a neutral.
    if (c < 0x80) return std::isalpha(static_cast<int>(c)) ? Bidi::L : Bidi::ON;
    switch (hb_unicode_general_category(hb_unicode_funcs_get_default(), c)) {
        case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
        case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
            return Bidi::NSM;
        case HB_UNICODE_GENERAL_CATEGORY_SPACE_SEPARATOR:
            return Bidi::WS;
        case HB_UNICODE_GENERAL_CATEGORY_DECIMAL_NUMBER:
            return Bidi::EN;
        case HB_UNICODE_GENERAL_CATEGORY_UPPERCASE_LETTER:
        case HB_UNICODE_GENERAL_CATEGORY_LOWERCASE_LETTER:
        case HB_UNICODE_GENERAL_CATEGORY_TITLECASE_LETTER:
        case HB_UNICODE_GENERAL_CATEGORY_MODIFIER_LETTER:
        case HB_UNICODE_GENERAL_CATEGORY_OTHER_LETTER:
        case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
        case HB_UNICODE_GENERAL_CATEGORY_LETTER_NUMBER:
            return Bidi::L;
        default:
            return Bidi::ON;
    }
}

// Numbers count as right to left when neutrals beside them are resolved. European digits after
// left-to-right text have become L by then, so an EN that gets here does not follow an L.
bool strongIsR(Bidi b) {
    return b == Bidi::R || b == Bidi::EN || b == Bidi::AN;
}

// The paragraph runs right to left when its first strong character does.
bool paragraphIsRtl(const std::vector<char32_t>& cps, size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) {
        Bidi b = bidiClass(cps[i]);
        if (b == Bidi::L) return false;
        if (b == Bidi::R) return true;
    }
    // Text with no strong character, such as "12:30" or an empty line, is left to right.
    return false;
}

// Embedding levels of cps[begin, end) in a paragraph of the given direction.
std::vector<uint8_t> bidiLevels(const std::vector<char32_t>& cps, size_t begin, size_t end,
                                bool rtl) {
    // Needs begin <= end, since the difference is unsigned. The rules below rewrite t in place and
    // build on each other, so their order must stay.
    size_t n = end - begin;
    std::vector<Bidi> t(n);
    for (size_t i = 0; i < n; ++i) t[i] = bidiClass(cps[begin + i]);
    // Stands for the type before the first character: the paragraph's own direction.
    const Bidi sor = rtl ? Bidi::R : Bidi::L;
    // W1: marks take the type of what they follow.
    for (size_t i = 0; i < n; ++i)
        if (t[i] == Bidi::NSM) t[i] = i ? t[i - 1] : sor;
    // W4: one separator between two numbers of the same kind joins them ("3/10", "1,000").
    for (size_t i = 1; i + 1 < n; ++i)
        if (t[i] == Bidi::CS && t[i - 1] == t[i + 1] &&
            (t[i - 1] == Bidi::EN || t[i - 1] == Bidi::AN))
            t[i] = t[i - 1];
    // Separators that joined no number become plain neutrals. In "1,,2" neither comma sits
    // directly between two numbers, so both end up here.
    for (auto& b : t)
        if (b == Bidi::CS) b = Bidi::ON;  // W6
    // W7: European numbers after left-to-right text are left to right.
    Bidi lastStrong = sor;
    // Runs after the separators are joined, so in "v1.5" the dot is already EN and the whole
    // string becomes L.
    for (size_t i = 0; i < n; ++i) {
        if (t[i] == Bidi::L || t[i] == Bidi::R)
            lastStrong = t[i];
        else if (t[i] == Bidi::EN && lastStrong == Bidi::L)
            t[i] = Bidi::L;
    }
    // N1, N2: neutrals between two of one direction take it, others the paragraph's.
    for (size_t i = 0; i < n;) {
        if (t[i] != Bidi::WS && t[i] != Bidi::ON) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < n && (t[j] == Bidi::WS || t[j] == Bidi::ON)) ++j;
        // At either edge of the text the paragraph direction stands in for the missing neighbour.
        bool beforeR = i == 0 ? rtl : strongIsR(t[i - 1]);
        bool afterR = j == n ? rtl : strongIsR(t[j]);
        // Between two Hebrew words a space becomes R and stays in their run; between a Latin and a
        // Hebrew word it takes the paragraph direction.
        Bidi fill = beforeR == afterR ? (beforeR ? Bidi::R : Bidi::L) : sor;
        for (size_t k = i; k < j; ++k) t[k] = fill;
        i = j;
    }
    std::vector<uint8_t> levels(n);
    // Even levels read left to right, odd ones right to left. In a left-to-right paragraph L is 0,
    // R is 1 and remaining numbers are 2, one above the R text that holds them. In a right-to-left
    // paragraph R is 1 and both Latin text and numbers are 2.
    for (size_t i = 0; i < n; ++i) {
        if (!rtl)
            levels[i] = t[i] == Bidi::L ? 0 : t[i] == Bidi::R ? 1 : 2;
        else
            levels[i] = t[i] == Bidi::R ? 1 : 2;
    }
    // L1: trailing spaces go back to the paragraph level.
    for (size_t i = n; i-- > 0 && bidiClass(cps[begin + i]) == Bidi::WS;) levels[i] = rtl ? 1 : 0;
    return levels;
}

// A stretch of code points that share one embedding level; an odd level means it is drawn right to
// left.
struct LevelRun {
    size_t begin, end;  // code point indices
    uint8_t level;
};

// Runs of one level, in visual order (L2: reverse from the highest level down to the lowest odd).
std::vector<LevelRun> visualRuns(const std::vector<char32_t>& cps, size_t begin, size_t end,
                                 bool rtl) {
    std::vector<LevelRun> runs;
    if (begin >= end) return runs;
    auto levels = bidiLevels(cps, begin, end, rtl);
    // Equal neighbouring levels are grouped in logical order first; the reversal below then moves
    // whole runs, while the order of characters inside a run is left to the shaper.
    for (size_t i = 0; i < levels.size();) {
        size_t j = i;
        while (j < levels.size() && levels[j] == levels[i]) ++j;
        runs.push_back({begin + i, begin + j, levels[i]});
        i = j;
    }
    // With no odd level minOdd stays 255, so the reversal loop does not run and the logical order
    // is kept.
    uint8_t maxLevel = 0, minOdd = 255;
    for (const auto& r : runs) {
        maxLevel = std::max(maxLevel, r.level);
        if (r.level & 1) minOdd = std::min(minOdd, r.level);
    }
    // Take a right-to-left line of Hebrew, a space and "12": the runs are level 1, then level 2.
    // At lev 2 the number is reversed alone, which changes nothing; at lev 1 both runs are
    // reversed, so the number comes out leftmost.
    for (int lev = maxLevel; lev >= minOdd && lev > 0; --lev) {
        for (size_t i = 0; i < runs.size();) {
            if (runs[i].level < lev) {
                ++i;
                continue;
            }
            size_t j = i;
            while (j < runs.size() && runs[j].level >= lev) ++j;
            std::reverse(runs.begin() + static_cast<long>(i), runs.begin() + static_cast<long>(j));
            i = j;
        }
    }
    return runs;
}

hb_script_t scriptOf(char32_t c) {
    return hb_unicode_script(hb_unicode_funcs_get_default(), c);
}
// Digits, punctuation, spaces and combining marks belong to no script of their own, so shapeLine
// lets them join the text around them.
bool isNeutralScript(hb_script_t s) {
    return s == HB_SCRIPT_COMMON || s == HB_SCRIPT_INHERITED || s == HB_SCRIPT_UNKNOWN;
}
// The language tag given to fontconfig and HarfBuzz. An empty result means no language is
// requested.
const char* langOfScript(hb_script_t s) {
    switch (s) {
        case HB_SCRIPT_ARABIC:
            return "ar";
        case HB_SCRIPT_HEBREW:
            return "he";
        default:
            return "";
    }
}
bool isSpace(char32_t c) {
    return bidiClass(c) == Bidi::WS;
}
// Blanks, control characters, the zero-width joiners and U+FEFF draw nothing themselves, so a font
// that lacks them must not push a piece of text to a fallback font.
bool needsGlyph(char32_t c) {
    return c > 0x20 && !isSpace(c) && c != 0x200C && c != 0x200D && c != 0xFEFF;
}

// ---- font faces ---------------------------------------------------------------------------
struct Segment {
    // Not owned: the string must outlive the segment and stay unchanged, because begin and end
    // index its bytes.
    const std::string* line;  // the whole line, for shaping context
    uint32_t begin, end;      // bytes
    bool rtl;
    hb_script_t script;
};

// Coverage of a whole text, one byte per pixel, rows from the top with no padding. The owner must
// size a to width * height before calling put.
struct AlphaBitmap {
    int width = 0, height = 0;
    std::vector<uint8_t> a;
    void put(int x, int y, uint8_t v) {
        // Glyphs may reach past the bitmap's edges, so pixels outside are dropped.
        if (x < 0 || y < 0 || x >= width || y >= height) return;
        uint8_t& d = a[size_t(y) * size_t(width) + size_t(x)];
        // Coverage adds up and stops at 255, so touching glyph edges join without a gap: 200 + 100
        // gives 255 instead of wrapping around to 44.
        d = static_cast<uint8_t>(std::min(255, d + v));
    }
};

// One font file at one pixel size. The metric, width and draw methods use the opened font
// directly, so they may be called only when ok() is true; Impl::face hands out no other faces.
// Widths and positions are in pixels, and x is the left edge of the segment on the page.
class Face {
  public:
    explicit Face(std::string file) : file_(std::move(file)) {}
    virtual ~Face() = default;
    virtual bool ok() const = 0;
    virtual bool covers(char32_t c) const = 0;
    virtual float ascent() const = 0;  // pixels above the baseline
    virtual float lineSkip() const = 0;
    virtual float width(const Segment& s) = 0;
    virtual void draw(const Segment& s, AlphaBitmap& dst, float x, int baseline) = 0;
    const std::string& file() const { return file_; }

  protected:
    std::string file_;
};

// FreeType outlines shaped by HarfBuzz, unhinted so that advances scale linearly.
class HbFace : public Face {
  public:
    // The 26.6 size at 72 dpi makes one point equal one pixel. It is set before the HarfBuzz font
    // is created because that font takes its scale from the face. When the file cannot be opened,
    // all three handles stay null and ok() reports it.
    HbFace(FT_Library lib, const std::string& file, int index, float px) : Face(file) {
        if (FT_New_Face(lib, file.c_str(), index, &face_) != 0) {
            face_ = nullptr;
            return;
        }
        FT_Set_Char_Size(face_, 0, static_cast<FT_F26Dot6>(std::lround(px * 64)), 72, 72);
        font_ = hb_ft_font_create_referenced(face_);
        // Must match the flags used in blitGlyph, or the advances would belong to differently
        // hinted glyphs than those drawn.
        hb_ft_font_set_load_flags(font_, FT_LOAD_NO_HINTING);
        buf_ = hb_buffer_create();
    }
    // Each handle is tested because a failed open leaves them null. The HarfBuzz font holds its
    // own reference to the FreeType face, so it is released as well as the face.
    ~HbFace() override {
        if (buf_) hb_buffer_destroy(buf_);
        if (font_) hb_font_destroy(font_);
        if (face_) FT_Done_Face(face_);
    }
    bool ok() const override { return face_ != nullptr; }
    bool covers(char32_t c) const override { return FT_Get_Char_Index(face_, c) != 0; }
    float ascent() const override { return face_->size->metrics.ascender / 64.f; }
    float lineSkip() const override { return face_->size->metrics.height / 64.f; }

    // Leaves its result in the shared buf_, where it lasts until the next call, so callers read
    // the glyphs at once.
    void shape(const Segment& s) {
        hb_buffer_clear_contents(buf_);
        // HarfBuzz gets the whole line plus the range to shape, so Arabic letters at a segment's
        // edge still take the joining form their neighbours ask for. It also makes cluster values
        // byte offsets into the line, not into the segment.
        hb_buffer_add_utf8(buf_, s.line->data(), static_cast<int>(s.line->size()), s.begin,
                           static_cast<int>(s.end - s.begin));
        hb_buffer_set_direction(buf_, s.rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
        hb_buffer_set_script(buf_, s.script);
        const char* lang = langOfScript(s.script);
        if (*lang) hb_buffer_set_language(buf_, hb_language_from_string(lang, -1));
        // Keeps clusters in order without merging a mark into its base letter, so a glyph can be
        // traced back to its own character.
        hb_buffer_set_cluster_level(buf_, HB_BUFFER_CLUSTER_LEVEL_MONOTONE_CHARACTERS);
        hb_shape(font_, buf_, nullptr, 0);
    }
    float width(const Segment& s) override {
        shape(s);
        unsigned n = 0;
        hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf_, &n);
        // Summed in whole 1/64 pixel units and converted once, so no rounding builds up over a
        // long line.
        hb_position_t w = 0;
        for (unsigned i = 0; i < n; ++i) w += pos[i].x_advance;
        return w / 64.f;
    }
    // Appends the segment's glyphs to out from left to right. x is the pen in pixels; toPoints,
    // the inverse of the scale, turns positions and advances into points.
    void glyphs(const Segment& s, float x, float toPoints, std::vector<ShapedGlyph>& out) {
        shape(s);
        unsigned n = 0;
        hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf_, &n);
        hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf_, &n);
        for (unsigned i = 0; i < n; ++i) {
            ShapedGlyph g;
            g.glyph = info[i].codepoint;
            g.cluster = info[i].cluster;
            g.x = x * toPoints;
            g.advance = pos[i].x_advance / 64.f * toPoints;
            g.rtl = s.rtl;
            g.fontFile = file_;
            out.push_back(g);
            x += pos[i].x_advance / 64.f;
        }
    }
    void draw(const Segment& s, AlphaBitmap& dst, float x, int baseline) override {
        shape(s);
        unsigned n = 0;
        hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf_, &n);
        hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf_, &n);
        float pen = x;
        for (unsigned i = 0; i < n; ++i) {
            float gx = pen + pos[i].x_offset / 64.f;
            // HarfBuzz offsets point up while bitmap rows run down, hence the subtraction.
            float gy = baseline - pos[i].y_offset / 64.f;
            blitGlyph(info[i].codepoint, gx, gy, dst);
            pen += pos[i].x_advance / 64.f;
        }
    }

  private:
    // A rendered glyph with its bearings from the pen position, rows packed without padding.
    struct Cached {
        int left = 0, top = 0, w = 0, h = 0;
        std::vector<uint8_t> a;
    };
    // Glyph at a quarter-pixel horizontal phase; rows share the integer baseline.
    void blitGlyph(uint32_t gid, float gx, float gy, AlphaBitmap& dst) {
        // Splits gx into a whole pixel and the nearest quarter. 10.3 gives pixel 10 and phase 1;
        // 10.9 gives int(3.6 + 0.5) = 4, which carries to pixel 11 and phase 0. Using floor keeps
        // the fraction positive for negative positions too.
        float ix = std::floor(gx);
        int phase = std::clamp(static_cast<int>((gx - ix) * 4 + 0.5f), 0, 4);
        if (phase == 4) {
            ix += 1;
            phase = 0;
        }
        int iy = static_cast<int>(std::lround(gy));
        // Phases 0 to 3 fit in the three low bits, so a glyph id and a phase cannot collide with
        // another pair. The face and size need no place in the key because each face has its own
        // cache.
        uint64_t key = (uint64_t(gid) << 3) | uint64_t(phase);
        auto it = cache_.find(key);
        if (it == cache_.end()) {
            Cached c;
            if (FT_Load_Glyph(face_, gid, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0) {
                FT_GlyphSlot slot = face_->glyph;
                // Outline units are 1/64 pixel, so phase * 16 moves the glyph by quarters. The
                // shift has to come before rendering, so that the coverage and bitmap_left both
                // reflect it.
                if (slot->format == FT_GLYPH_FORMAT_OUTLINE)
                    FT_Outline_Translate(&slot->outline, phase * 16, 0);
                if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0) {
                    const FT_Bitmap& bm = slot->bitmap;
                    c.left = slot->bitmap_left;
                    c.top = slot->bitmap_top;
                    c.w = static_cast<int>(bm.width);
                    c.h = static_cast<int>(bm.rows);
                    c.a.resize(size_t(c.w) * size_t(c.h));
                    // Copied row by row because FreeType's pitch can differ from the width. The
                    // copy is needed at all because the next load overwrites the glyph slot.
                    for (int r = 0; r < c.h; ++r)
                        std::copy_n(bm.buffer + static_cast<ptrdiff_t>(r) * bm.pitch, c.w,
                                    c.a.begin() + r * c.w);
                }
            }
            // Stored even when loading or rendering failed: the empty entry draws nothing and
            // spares another attempt.
            it = cache_.emplace(key, std::move(c)).first;
        }
        const Cached& c = it->second;
        int ox = static_cast<int>(ix) + c.left, oy = iy - c.top;
        for (int r = 0; r < c.h; ++r)
            for (int col = 0; col < c.w; ++col)
                if (uint8_t v = c.a[size_t(r) * size_t(c.w) + size_t(col)])
                    dst.put(ox + col, oy + r, v);
    }

    FT_Face face_ = nullptr;
    hb_font_t* font_ = nullptr;
    hb_buffer_t* buf_ = nullptr;
    std::unordered_map<uint64_t, Cached> cache_;
};

// A TrueType file through SDL_ttf (which shapes with HarfBuzz in the direction and script set
// for each run).
class TtfFace : public Face {
  public:
    TtfFace(const std::string& file, float px) : Face(file) {
        // Quarter-pixel sizes: the size in points at 18 dpi is four times the pixel size.
        int pt = std::max(1, static_cast<int>(std::lround(px * 4)));
        // SDL_ttf takes whole point sizes, and at 18 dpi a point is a quarter of a pixel. For
        // 13.25 px, pt is 53, and 53 * 18 / 72 is 13.25 again.
        font_ = TTF_OpenFontDPI(file.c_str(), pt, 18, 18);
        if (!font_) log("Font \"%s\" cannot be opened: %s", file.c_str(), TTF_GetError());
    }
    ~TtfFace() override {
        if (font_) TTF_CloseFont(font_);
    }
    bool ok() const override { return font_ != nullptr; }
    bool covers(char32_t c) const override { return TTF_GlyphIsProvided32(font_, c) != 0; }
    float ascent() const override { return float(TTF_FontAscent(font_)); }
    float lineSkip() const override { return float(TTF_FontLineSkip(font_)); }
    float width(const Segment& s) override {
        std::string text = prepare(s);
        int w = 0, h = 0;
        // A failed measurement counts as zero width, so the segments after it start at the same x.
        if (text.empty() || TTF_SizeUTF8(font_, text.c_str(), &w, &h) != 0) return 0;
        return float(w);
    }
    void draw(const Segment& s, AlphaBitmap& dst, float x, int baseline) override {
        std::string text = prepare(s);
        if (text.empty()) return;
        SDL_Surface* surf =
            TTF_RenderUTF8_Blended(font_, text.c_str(), SDL_Color{255, 255, 255, 255});
        if (!surf) return;
        // The loop below reads alpha from the top byte of each 32-bit pixel, which holds for
        // ARGB8888; other formats are converted first.
        SDL_Surface* argb = surf->format->format == SDL_PIXELFORMAT_ARGB8888
                                ? surf
                                : SDL_ConvertSurfaceFormat(surf, SDL_PIXELFORMAT_ARGB8888, 0);
        if (argb) {
            SDL_LockSurface(argb);
            // The surface's top row lies one ascent above the baseline. Positions are rounded to
            // whole pixels here, unlike the quarter-pixel placement of HbFace.
            int ox = static_cast<int>(std::lround(x)), oy = baseline - TTF_FontAscent(font_);
            for (int r = 0; r < argb->h; ++r) {
                const auto* row = reinterpret_cast<const uint32_t*>(
                    static_cast<const uint8_t*>(argb->pixels) + r * argb->pitch);
                for (int c = 0; c < argb->w; ++c)
                    if (uint8_t a = static_cast<uint8_t>(row[c] >> 24)) dst.put(ox + c, oy + r, a);
            }
            SDL_UnlockSurface(argb);
            // When no conversion was needed argb is surf itself, and freeing it here would free it
            // twice.
            if (argb != surf) SDL_FreeSurface(argb);
        }
        SDL_FreeSurface(surf);
    }

  private:
    // Sets direction and script on the shared font and returns the segment's bytes. That state
    // stays on the font until the next call, so width and draw each call this just before they use
    // it. The text is shaped without its neighbours, since SDL_ttf receives only the substring.
    std::string prepare(const Segment& s) {
        TTF_SetFontDirection(font_, s.rtl ? TTF_DIRECTION_RTL : TTF_DIRECTION_LTR);
        hb_tag_t tag = hb_script_to_iso15924_tag(s.script);
        // A script tag packs four ASCII letters with the first in the top byte, so
        // HB_SCRIPT_ARABIC unpacks to "Arab". Neutral scripts are passed as "Zyyy", the code for
        // common characters.
        char name[5] = {char(tag >> 24), char((tag >> 16) & 0xff), char((tag >> 8) & 0xff),
                        char(tag & 0xff), 0};
        TTF_SetFontScriptName(font_, isNeutralScript(s.script) ? "Zyyy" : name);
        return s.line->substr(s.begin, s.end - s.begin);
    }
    TTF_Font* font_ = nullptr;
};

// A small least-recently-used map.
template <class V>
class Lru {
  public:
    explicit Lru(size_t cap) : cap_(cap) {}
    V* find(const std::string& k) {
        auto it = map_.find(k);
        if (it == map_.end()) return nullptr;
        // A hit moves the key to the front. Splicing relinks the list node without copying it, so
        // the iterator stored in the map stays valid.
        order_.splice(order_.begin(), order_, it->second.second);
        return &it->second.first;
    }
    // Replaces the value of a known key, otherwise inserts it in front and drops the entries
    // longest unused. The returned reference holds until that entry is evicted or the map is
    // cleared, because unordered_map does not move its elements when it rehashes.
    V& put(const std::string& k, V v) {
        if (auto* existing = find(k)) return *existing = std::move(v);
        order_.push_front(k);
        auto& slot = map_[k];
        slot = {std::move(v), order_.begin()};
        while (map_.size() > cap_) {
            // The list node owns the string being looked up, so the map entry goes first and the
            // node after it.
            map_.erase(order_.back());
            order_.pop_back();
        }
        return slot.first;
    }
    size_t size() const { return map_.size(); }
    void clear() {
        map_.clear();
        order_.clear();
    }

  private:
    size_t cap_;
    std::list<std::string> order_;
    std::unordered_map<std::string, std::pair<V, std::list<std::string>::iterator>> map_;
};

struct FontName {
    std::string family;
    bool bold = false;
};

// "fonts/TheSans-Bold.ttf" -> family "TheSans", bold.
FontName parseFontName(const std::string& name) {
    std::string stem =
        name.substr(name.find_last_of('/') == std::string::npos ? 0 : name.find_last_of('/') + 1);
    for (const char* ext : {".ttf", ".otf", ".TTF", ".OTF"}) {
        // Only a four-character ending in one of the listed spellings is removed; shorter names
        // are left alone.
        size_t e = stem.size() >= 4 ? stem.size() - 4 : std::string::npos;
        if (e != std::string::npos && stem.compare(e, 4, ext) == 0) stem.erase(e);
    }
    FontName f;
    std::string lower = stem;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    // The whole stem is searched, so "TheSans-SemiBold" counts as bold too. The family is whatever
    // stands before the first dash.
    f.bold = lower.find("bold") != std::string::npos;
    size_t dash = stem.find('-');
    f.family = dash == std::string::npos ? stem : stem.substr(0, dash);
    return f;
}

// Holds each style field that layout depends on. The closing "|" keeps the last number apart from
// whatever callers append: width 10 with text "5" ends in "|10|5" and cannot be taken for width
// 105.
std::string styleKey(const TextStyle& s) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "|%g|%d|%d|%g|", s.fontSize, s.systemFont ? 1 : 0, s.hAlign,
                  s.maxWidth);
    return s.fontFile + buf;
}

}  // namespace

// ---- the renderer ---------------------------------------------------------------------
struct FontRenderer::Impl {
    FT_Library ft = nullptr;
    FcConfig* fc = nullptr;  // loaded on the first system-font match: parsing it costs a launch
    bool fcLoaded = false;   // several milliseconds, and most runs use only bundled fonts
    bool ttfOwned = false;
    // Pixels per point for textures; zero or less means the content scale is used.
    float rasterScale = 0;
    // Owns the faces. Shaped::face and the pointers returned by face() borrow from here.
    std::unordered_map<std::string, std::unique_ptr<Face>> faces;
    std::unordered_map<std::string, std::pair<std::string, int>> matches;  // fontconfig answers
    // Missing font files already reported, so each is logged once and not on every layout.
    std::vector<std::string> missingLogged;

    struct Layout {
        std::vector<TextLine> lines;
        Size size;  // points
    };
    Lru<Layout> layouts{2048};
    // Per style and pixel size: the advance of each digit, when a run of digits measures as
    // the sum of its digits' advances (no kerning between digits; checked once per style).
    struct Digits {
        bool additive = false;
        float advance[10] = {};
        float lineSkip = 0;
    };
    std::unordered_map<std::string, Digits> digits;
    Lru<RefPtr<Texture2D>> rasters{256};
    CacheStats stats;

    struct Shaped {
        // Borrowed from faces, so a Shaped must not be kept across clearCaches.
        Face* face;
        Segment seg;
        float x, width;  // pixels from the line start
    };

    Impl() {
        if (FT_Init_FreeType(&ft) != 0) ft = nullptr;
        ttfOwned = TTF_Init() == 0;  // counted: every renderer pairs its own with TTF_Quit
    }
    ~Impl() {
        // Faces close their FreeType and SDL_ttf fonts here, which has to happen while both
        // libraries are still running.
        faces.clear();
        if (fc) FcConfigDestroy(fc);
        if (ft) FT_Done_FreeType(ft);
        if (ttfOwned) TTF_Quit();
    }

    static float contentScale() {
        float s = Director::getInstance().getContentScaleFactor();
        // Replaces a scale that is zero or negative, because the layout code divides by it.
        return s > 0 ? s : 1;
    }

    // Finds or opens a face and returns null if it cannot be used. The size enters the key in
    // quarter pixels, so 13.2 and 13.3, which both round to 53, share whichever face was opened
    // first. The file name is appended outside the fixed buffer because its length has no bound.
    Face* face(bool hb, const std::string& file, int index, float px) {
        char key[64];
        std::snprintf(key, sizeof key, "%c#%d@%d|", hb ? 'h' : 't', index,
                      static_cast<int>(std::lround(px * 4)));
        std::string k = key + file;
        auto it = faces.find(k);
        if (it != faces.end()) return it->second->ok() ? it->second.get() : nullptr;
        std::unique_ptr<Face> f;
        if (hb)
            f = ft ? std::make_unique<HbFace>(ft, file, index, px) : nullptr;
        else
            f = std::make_unique<TtfFace>(file, px);
        Face* raw = f && f->ok() ? f.get() : nullptr;
        // A face that failed to open is kept as well, so later requests get null from the lookup
        // without trying the file again.
        if (f) faces.emplace(k, std::move(f));
        stats.faces = faces.size();
        return raw;
    }

    // fontconfig's best scalable font for the family and language that has every character.
    std::pair<std::string, int> match(const FontName& name, const std::string& lang,
                                      const std::vector<char32_t>& need) {
        // The key lists the needed code points one by one, so callers should pass them in a
        // settled order; shapeLine sorts them and removes duplicates.
        std::string key = name.family + (name.bold ? "|b|" : "|r|") + lang + "|";
        for (char32_t c : need) key += std::to_string(uint32_t(c)) + ",";
        if (auto it = matches.find(key); it != matches.end()) return it->second;
        std::pair<std::string, int> result{"", 0};
        if (!fcLoaded) {
            // Set before loading, so a failed load is not repeated on later calls.
            fcLoaded = true;
            fc = FcInitLoadConfigAndFonts();
        }
        if (fc) {
            FcPattern* pat = FcPatternCreate();
            if (!name.family.empty())
                FcPatternAddString(pat, FC_FAMILY,
                                   reinterpret_cast<const FcChar8*>(name.family.c_str()));
            FcPatternAddInteger(pat, FC_WEIGHT, name.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
            FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
            if (!lang.empty())
                FcPatternAddString(pat, FC_LANG, reinterpret_cast<const FcChar8*>(lang.c_str()));
            // Both substitutions must run before sorting: they apply the configured aliases and
            // fill in the defaults that fontconfig compares by.
            FcConfigSubstitute(fc, pat, FcMatchPattern);
            FcDefaultSubstitute(pat);
            FcResult res;
            // Candidates come best first; FcTrue drops those that add no characters to the ones
            // before them.
            FcFontSet* set = FcFontSort(fc, pat, FcTrue, nullptr, &res);
            if (set) {
                for (int i = 0; i < set->nfont; ++i) {
                    FcChar8* file = nullptr;
                    if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch)
                        continue;
                    FcCharSet* cs = nullptr;
                    FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &cs);
                    bool all = true;
                    for (char32_t c : need) all = all && cs && FcCharSetHasChar(cs, c);
                    int index = 0;
                    FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
                    // The best candidate with a file is kept as a provisional answer, for the case
                    // that no single font has all the characters. With an empty need list that
                    // first candidate is the final answer.
                    if (result.first.empty()) result = {reinterpret_cast<const char*>(file), index};
                    if (all) {
                        // Copied into a std::string, because file points into the font set that is
                        // destroyed below.
                        result = {reinterpret_cast<const char*>(file), index};
                        break;
                    }
                }
                FcFontSetDestroy(set);
            }
            FcPatternDestroy(pat);
        }
        // An empty answer is remembered too, so a failed search runs once per key.
        matches[key] = result;
        return result;
    }

    // The face a style asks for, at `px` pixels; a missing file falls back to the system font.
    Face* primaryFace(const TextStyle& style, const std::string& lang, float px, bool forceHb) {
        std::string file = style.fontFile.empty()
                               ? std::string()
                               : FileUtils::getInstance().fullPathForFilename(style.fontFile);
        if (!file.empty()) {
            // Bundled files go through SDL_ttf unless the style names a system font or the caller
            // needs HarfBuzz glyphs. A file that is found but cannot be opened falls through to
            // fontconfig.
            if (Face* f = face(style.systemFont || forceHb, file, 0, px)) return f;
        } else if (!style.systemFont && !style.fontFile.empty() &&
                   std::find(missingLogged.begin(), missingLogged.end(), style.fontFile) ==
                       missingLogged.end()) {
            missingLogged.push_back(style.fontFile);
            log("Font \"%s\" not found; using the system font", style.fontFile.c_str());
        }
        auto m = match(parseFontName(style.fontFile), lang, {});
        return m.first.empty() ? nullptr : face(true, m.first, m.second, px);
    }

    // Returns a HarfBuzz face or null. The style's family and weight are passed along so that the
    // substitute stays as near to the primary font as fontconfig can manage.
    Face* fallbackFace(const TextStyle& style, hb_script_t script,
                       const std::vector<char32_t>& need, float px) {
        auto m = match(parseFontName(style.fontFile), langOfScript(script), need);
        return m.first.empty() ? nullptr : face(true, m.first, m.second, px);
    }

    // One line laid out: segments of one face and direction, left to right.
    std::vector<Shaped> shapeLine(const std::string& line, const TextStyle& style, float px,
                                  bool forceHb, Face** primaryOut) {
        std::vector<Shaped> out;
        CodePoints cp = decodeUtf8(line);
        size_t n = cp.cps.size();
        bool rtl = paragraphIsRtl(cp.cps, 0, n);
        // The first real script on the line. It picks the language for the primary face and also
        // labels pieces made only of neutral characters, such as the digits inside a Hebrew line.
        hb_script_t mainScript = HB_SCRIPT_COMMON;
        for (char32_t c : cp.cps)
            if (!isNeutralScript(scriptOf(c))) {
                mainScript = scriptOf(c);
                break;
            }
        Face* primary = primaryFace(style, langOfScript(mainScript), px, forceHb);
        // Set before the early return, so an empty line still gives its caller a face to take the
        // line height from.
        if (primaryOut) *primaryOut = primary;
        if (!primary || n == 0) return out;
        float x = 0;
        // Runs arrive in visual order, so x simply grows and the end of the last segment is the
        // line's width.
        for (const LevelRun& run : visualRuns(cp.cps, 0, n, rtl)) {
            bool runRtl = run.level & 1;
            // Split the run where the face or the script changes (logical order).
            struct Piece {
                size_t begin, end;
                Face* face;
                hb_script_t script;
            };
            std::vector<Piece> pieces;
            for (size_t i = run.begin; i < run.end;) {
                hb_script_t sc = HB_SCRIPT_COMMON;
                // Neutrals before the first real script join it and later ones stay with the text
                // before them, so a Latin word, a comma, a space and a Cyrillic word split just
                // before the Cyrillic. The first character never breaks the loop, so j always ends
                // up beyond i.
                size_t j = i;
                // Extend over characters of one script (neutral ones join their neighbours).
                for (; j < run.end; ++j) {
                    hb_script_t s = scriptOf(cp.cps[j]);
                    if (isNeutralScript(s)) continue;
                    if (isNeutralScript(sc))
                        sc = s;
                    else if (s != sc)
                        break;
                }
                // One uncovered character sends the whole piece to a fallback that is searched for
                // with all its visible characters, so a word is not drawn in a mix of fonts. If no
                // fallback opens, the primary face is kept.
                std::vector<char32_t> need;
                bool covered = true;
                for (size_t k = i; k < j; ++k)
                    if (needsGlyph(cp.cps[k])) {
                        need.push_back(cp.cps[k]);
                        covered = covered && primary->covers(cp.cps[k]);
                    }
                Face* f = primary;
                if (!covered) {
                    // Sorted and without repeats, two texts using the same characters share one
                    // entry in matches.
                    std::sort(need.begin(), need.end());
                    need.erase(std::unique(need.begin(), need.end()), need.end());
                    if (Face* fb = fallbackFace(style, sc, need, px)) f = fb;
                }
                if (!pieces.empty() && pieces.back().face == f && pieces.back().script == sc)
                    pieces.back().end = j;
                else
                    pieces.push_back({i, j, f, isNeutralScript(sc) ? mainScript : sc});
                i = j;
            }
            // Pieces were collected in reading order, and in a right-to-left run the first one
            // read stands furthest right.
            if (runRtl) std::reverse(pieces.begin(), pieces.end());
            for (const Piece& p : pieces) {
                // Code point indices become byte offsets here; p.end may equal n, which the extra
                // last offset covers.
                Segment seg{&line, cp.offsets[p.begin], cp.offsets[p.end], runRtl, p.script};
                float w = p.face->width(seg);
                out.push_back({p.face, seg, x, w});
                x += w;
            }
        }
        return out;
    }

    float lineWidth(const std::string& line, const TextStyle& style, float px) {
        auto segs = shapeLine(line, style, px, false, nullptr);
        return segs.empty() ? 0 : segs.back().x + segs.back().width;
    }

    static std::string trimRight(std::string s) {
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
        return s;
    }

    // Breaks one paragraph into lines no wider than maxPx, at spaces, or inside words too long
    // for a line of their own.
    void wrap(const std::string& para, const TextStyle& style, float px, float maxPx,
              std::vector<std::string>& out) {
        CodePoints cp = decodeUtf8(para);
        size_t n = cp.cps.size();
        // Cuts by code point but returns bytes, so a line never ends inside a UTF-8 sequence.
        auto sub = [&](size_t a, size_t b) {
            return para.substr(cp.offsets[a], cp.offsets[b] - cp.offsets[a]);
        };
        size_t start = 0;
        while (start < n) {
            size_t lineEnd = start;  // end of the last word that fits
            size_t i = start;
            while (i < n) {
                // A candidate runs from the line's start through the next word, with the blanks
                // before that word. For "aa bb cc" with room for five characters, "aa" and "aa bb"
                // fit and "aa bb cc" does not, so lineEnd is 5 and the next line starts at 6,
                // after the space.
                size_t wordEnd = i;
                while (wordEnd < n && isSpace(cp.cps[wordEnd])) ++wordEnd;
                while (wordEnd < n && !isSpace(cp.cps[wordEnd])) ++wordEnd;
                // Trailing spaces and tabs do not count towards the width, and the 0.01 pixel
                // margin absorbs floating-point error when a line fits exactly.
                if (lineWidth(trimRight(sub(start, wordEnd)), style, px) <= maxPx + 0.01f) {
                    lineEnd = wordEnd;
                    i = wordEnd;
                    continue;
                }
                break;
            }
            if (lineEnd == start) {
                // Not even one word fits: as many characters as do (at least one).
                size_t lo = start + 1;
                // lo starts one past start, so at least one character is taken however narrow the
                // line is, and the outer loop always moves on.
                for (size_t k = start + 1; k <= n && !isSpace(cp.cps[k - 1]); ++k) {
                    if (lineWidth(sub(start, k), style, px) > maxPx + 0.01f) break;
                    lo = k;
                }
                lineEnd = lo;
            }
            out.push_back(trimRight(sub(start, lineEnd)));
            start = lineEnd;
            while (start < n && isSpace(cp.cps[start])) ++start;
        }
        // An empty paragraph still takes up a line, which keeps blank lines in the text.
        if (n == 0) out.push_back("");
    }

    static bool isDigitRun(const std::string& text) {
        return !text.empty() &&
               std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    }

    // The width in pixels of a line as shaped.
    float shapedWidth(const std::string& line, const TextStyle& style, float px, Face** primary) {
        auto segs = shapeLine(line, style, px, false, primary);
        return segs.empty() ? 0 : segs.back().x + segs.back().width;
    }

    // Measures the ten digits once per style and pixel size, then shapes the probe strings and
    // compares each with the sum of its digits. If a font kerns 7 against 4, "7474" differs from
    // that sum and additive becomes false, so layout shapes numbers in full.
    const Digits& digitsOf(const TextStyle& style, float px) {
        char k[32];
        std::snprintf(k, sizeof k, "@%g", px);
        auto [it, made] = digits.try_emplace(styleKey(style) + k);
        Digits& d = it->second;
        if (!made) return d;
        Face* primary = nullptr;
        for (int i = 0; i < 10; ++i)
            d.advance[i] = shapedWidth(std::string(1, char('0' + i)), style, px, &primary);
        // Without any usable face, 1.2 times the font size serves as the line height, here as in
        // layout.
        d.lineSkip = primary ? primary->lineSkip() : px * 1.2f;
        d.additive = true;
        for (const char* probe : {"0123456789", "9876543210", "1100", "7474", "3030"}) {
            float sum = 0;
            for (const char* c = probe; *c; ++c) sum += d.advance[*c - '0'];
            d.additive =
                d.additive && std::fabs(shapedWidth(probe, style, px, nullptr) - sum) < 1e-3f;
        }
        return d;
    }

    // Returns a reference into the layout cache that a later call may evict, so the public methods
    // copy what they need. Line widths and the size are in points.
    const Layout& layout(const std::string& text, const TextStyle& style) {
        std::string key = styleKey(style) + text;
        if (Layout* l = layouts.find(key)) {
            ++stats.measureHits;
            return *l;
        }
        float scale = contentScale();
        float px = style.fontSize * scale;
        Layout out;
        if (isDigitRun(text)) {
            // Counters and scores: measured from the digits' advances, not shaped.
            const Digits& d = digitsOf(style, px);
            if (d.additive) {
                float w = 0;
                for (char c : text) w += d.advance[c - '0'];
                // Digits too wide for the limit need wrapping, so they go on to the full path
                // below.
                if (style.maxWidth <= 0 || w <= style.maxWidth * scale + 0.01f) {
                    ++stats.digitRuns;
                    out.lines.push_back({text, w / scale, false});
                    // The width is rounded up in pixels before going back to points: w = 30.6 at
                    // scale 2 gives 31 pixels, so 15.5 points, while the line itself keeps 15.3.
                    out.size = {std::ceil(w) / scale, d.lineSkip / scale};
                    return layouts.put(key, std::move(out));
                }
            }
        }
        ++stats.measureMisses;
        float maxPx = style.maxWidth > 0 ? style.maxWidth * scale : 0;
        std::vector<std::string> lines;
        size_t from = 0;
        // Each newline starts another paragraph, so "a\n" yields "a" and an empty line. A carriage
        // return before the newline is removed.
        for (;;) {
            size_t nl = text.find('\n', from);
            std::string para =
                text.substr(from, nl == std::string::npos ? std::string::npos : nl - from);
            if (!para.empty() && para.back() == '\r') para.pop_back();
            if (maxPx > 0)
                wrap(para, style, px, maxPx, lines);
            else
                lines.push_back(para);
            if (nl == std::string::npos) break;
            from = nl + 1;
        }
        Face* primary = nullptr;
        float widest = 0;
        for (const std::string& l : lines) {
            // The first line that yields a primary face sets the line height for the whole text;
            // fallback fonts do not change it.
            auto segs = shapeLine(l, style, px, false, primary ? nullptr : &primary);
            float w = segs.empty() ? 0 : segs.back().x + segs.back().width;
            CodePoints cp = decodeUtf8(l);
            out.lines.push_back({l, w / scale, paragraphIsRtl(cp.cps, 0, cp.cps.size())});
            widest = std::max(widest, w);
        }
        float skip = primary ? primary->lineSkip() : px * 1.2f;
        out.size = {std::ceil(widest) / scale, lines.size() * skip / scale};
        return layouts.put(key, std::move(out));
    }
};

FontRenderer::FontRenderer() : impl_(std::make_unique<Impl>()) {}
FontRenderer::~FontRenderer() = default;

Size FontRenderer::measure(const std::string& text, const TextStyle& style) {
    return impl_->layout(text, style).size;
}

std::vector<TextLine> FontRenderer::layoutLines(const std::string& text, const TextStyle& style) {
    return impl_->layout(text, style).lines;
}

std::vector<ShapedGlyph> FontRenderer::shapeLine(const std::string& line, const TextStyle& style) {
    float scale = Impl::contentScale();
    std::vector<ShapedGlyph> out;
    // Forcing HarfBuzz is what makes the cast below valid: primaryFace then opens an HbFace, and
    // fallback faces are HbFace already.
    for (const auto& s : impl_->shapeLine(line, style, style.fontSize * scale, true, nullptr))
        static_cast<HbFace*>(s.face)->glyphs(s.seg, s.x, 1 / scale, out);
    return out;
}

void FontRenderer::setRasterScale(float pixelsPerPoint) {
    impl_->rasterScale = pixelsPerPoint;
}
// A scale that is unset, zero or negative follows the content scale.
float FontRenderer::rasterScale() const {
    return impl_->rasterScale > 0 ? impl_->rasterScale : Impl::contentScale();
}

// Asks for the regular weight and returns an empty string when fontconfig offers nothing.
std::string FontRenderer::systemFontFile(const std::string& family, const std::string& lang) {
    return impl_->match({family, false}, lang, {}).first;
}

FontRenderer::CacheStats FontRenderer::cacheStats() const {
    return impl_->stats;
}

// Drops whatever was measured or drawn and closes the faces, but keeps the fontconfig answers and
// the raster scale. Textures that callers still hold live on through their own references.
void FontRenderer::clearCaches() {
    impl_->layouts.clear();
    impl_->digits.clear();
    impl_->rasters.clear();
    impl_->faces.clear();
    impl_->stats = {};
}

// Draws the text at the raster scale and caches the texture. Line breaks come from layout, at the
// content scale, so the texture has the same lines that measure counted. Empty text gives a null
// reference.
RefPtr<Texture2D> FontRenderer::rasterize(const std::string& text, const TextStyle& style) {
    if (text.empty()) return {};
    float scale = rasterScale();
    char sk[32];
    std::snprintf(sk, sizeof sk, "@%g", scale);
    // The scale is part of the key, so after setRasterScale a texture drawn at the former scale is
    // not handed out.
    std::string key = styleKey(style) + sk + "|" + text;
    if (auto* r = impl_->rasters.find(key)) {
        ++impl_->stats.rasterHits;
        return *r;
    }
    ++impl_->stats.rasterMisses;
    const Impl::Layout& lay = impl_->layout(text, style);
    std::vector<TextLine> lines = lay.lines;  // the cache may move while drawing
    Size size = lay.size;
    float px = style.fontSize * scale;
    // Hinted advances do not scale linearly, so a line shaped at this pixel size can be wider
    // than the measured size times the scale: size the bitmap from the shaped lines.
    struct ShapedLine {
        Face* primary = nullptr;
        std::vector<Impl::Shaped> segs;
    };
    // The segments point into the strings in lines, so lines must stay alive and unchanged until
    // drawing is done.
    std::vector<ShapedLine> shaped(lines.size());
    float widest = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        shaped[i].segs = impl_->shapeLine(lines[i].text, style, px, false, &shaped[i].primary);
        if (!shaped[i].segs.empty())
            widest = std::max(widest, shaped[i].segs.back().x + shaped[i].segs.back().width);
    }
    AlphaBitmap bmp;
    // At least one pixel each way, so a text without visible width still gives a valid texture.
    bmp.width = std::max(1, static_cast<int>(std::ceil(std::max(size.width * scale, widest))));
    bmp.height = std::max(1, static_cast<int>(std::ceil(size.height * scale)));
    bmp.a.assign(size_t(bmp.width) * size_t(bmp.height), 0);
    // Splits the rounded-up height evenly, so lines stay equally spaced and the last one ends at
    // the bottom edge.
    float lineH = lines.empty() ? 0 : bmp.height / float(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        Face* primary = shaped[i].primary;
        const auto& segs = shaped[i].segs;
        if (!primary || segs.empty()) continue;
        float w = segs.back().x + segs.back().width;
        float x = 0;
        // 1 centres, 2 aligns right, and other values leave the line at the left edge.
        if (style.hAlign == 1)
            x = (bmp.width - w) / 2;
        else if (style.hAlign == 2)
            x = bmp.width - w;
        // Centres the face's own line height in its row, then goes down to the baseline. With rows
        // of 30, a line skip of 28 and an ascent of 22, the second baseline is 30 + 1 + 22 = 53.
        int baseline = static_cast<int>(
            std::lround(i * lineH + (lineH - primary->lineSkip()) / 2 + primary->ascent()));
        for (const auto& s : segs) s.face->draw(s.seg, bmp, x + s.x, baseline);
    }
    // The pixels are white throughout, with the coverage in alpha and not multiplied into the
    // colour.
    std::vector<uint8_t> rgba(bmp.a.size() * 4, 255);
    for (size_t i = 0; i < bmp.a.size(); ++i) rgba[i * 4 + 3] = bmp.a[i];
    RefPtr<Texture2D> tex(new Texture2D());
    tex->release();  // the RefPtr holds the only reference
    tex->initWithRGBA(std::move(rgba), bmp.width, bmp.height);
    // The cache holds a reference of its own, so the texture outlives the caller's until it is
    // evicted.
    impl_->rasters.put(key, tex);
    return tex;
}

// Judges the whole string as one paragraph, newlines included, by its first strong character.
bool isRightToLeftText(const std::string& text) {
    CodePoints cp = decodeUtf8(text);
    return paragraphIsRtl(cp.cps, 0, cp.cps.size());
}

// Creates the renderer on the first call and registers it; later calls return the same one without
// registering again.
FontRenderer& installFontRenderer() {
    // Closed at exit: fontconfig keeps parts of its configuration where leak checkers cannot
    // see them, so it is destroyed rather than left for the process to drop.
    struct Installed {
        FontRenderer renderer;
        Installed() { setTextRenderer(&renderer); }
        // The body runs before the renderer member is destroyed, so the registered pointer is
        // cleared while it is still valid.
        ~Installed() { setTextRenderer(nullptr); }
    };
    static Installed installed;
    return installed.renderer;
}

}  // namespace qe
