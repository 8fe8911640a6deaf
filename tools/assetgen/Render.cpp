/*
 * Draws the picture catalog into PNG files and builds overview sheets from those files.
 * renderPictureSet draws one set at its own pixels per point, choosing language and words for each
 * picture. renderSheets reads the PNGs of the sets back through SetPictures, so renderPictureSet
 * must have run for them first; a file that cannot be read ends it with an exception. The previews
 * take positions in points with y up, and Stage turns them into cairo's y-down coordinates.
 * Failures are thrown to the caller, not handled here.
 */
#include "Render.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>

#include "Content.h"
#include "Fonts.h"
#include "Widgets.h"

namespace fs = std::filesystem;

namespace assetgen {

// A localized picture gives two entries, its own path and the one from arabicPath. Sorting makes
// the order independent of the catalog's, so the contact sheets are arranged by name.
std::vector<std::string> picturePaths(const std::vector<Picture>& catalog) {
    std::vector<std::string> out;
    for (const Picture& p : catalog) {
        out.push_back(p.path);
        if (p.localized) out.push_back(arabicPath(p.path));
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Writes to a temporary name in the same directory and renames it into place, so a failed write
// leaves an existing picture untouched and a reader does not meet a half-written one. The surface
// stays the caller's to destroy.
void writePng(cairo_surface_t* s, const fs::path& file) {
    fs::create_directories(file.parent_path());
    const fs::path tmp = file.string() + ".tmp";
    if (cairo_surface_write_to_png(s, tmp.c_str()) != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("cannot write " + file.string());
    fs::rename(tmp, file);
}

namespace {

// Refuses sizes that would need rounding. At 2.4 pixels per point 10 points give 24, while 11 give
// 26.4 and throw. The small tolerance is for products that miss a whole number through
// floating-point error.
int pixels(double points, double pxPerPoint) {
    const double v = points * pxPerPoint;
    const long r = std::lround(v);
    if (std::fabs(v - r) > 1e-6)
        throw std::runtime_error("size " + std::to_string(points) +
                                 " pt is not a whole number of pixels");
    return static_cast<int>(r);
}

// Returns a reference into texts, so texts must outlive its use. A missing path and a missing
// language give different messages, and neither is replaced by a default: an untranslated picture
// stops the run.
const Words& wordsFor(const PictureTexts& texts, const std::string& path, const std::string& lang) {
    auto p = texts.find(path);
    if (p == texts.end()) throw std::runtime_error("no picture texts for " + path);
    auto l = p->second.find(lang);
    if (l == p->second.end()) throw std::runtime_error("no " + lang + " picture texts for " + path);
    return l->second;
}

void renderOne(const Picture& pic, const std::string& outPath, Lang lang, const Words& words,
               double px, PangoFontMap* fonts, const fs::path& dir) {
    const int pw = pixels(pic.size.w, px), ph = pixels(pic.size.h, px);
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pw, ph);
    cairo_t* cr = cairo_create(s);
    {
        Canvas c(cr, pic.size.w, pic.size.h, px, lang, fonts);
        pic.draw(c, words);
    }
    // Cairo keeps the first error in the context and ignores later drawing calls, so one check
    // here covers the whole drawing.
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error(outPath + ": " + cairo_status_to_string(cairo_status(cr)));
    cairo_destroy(cr);
    writePng(s, dir / outPath);
    cairo_surface_destroy(s);
}

}  // namespace

// The font map is made once and shared by the pictures of the set. A localized picture is drawn
// twice, and both word lists are looked up under pic.path, not under the Arabic file name. A
// picture with fixedLang is drawn once with that language's words, and a value other than "ar" is
// drawn as Lang::En. The rest are drawn as English with an empty word list.
void renderPictureSet(const PictureSet& set, const std::vector<Picture>& catalog,
                      const PictureTexts& texts, const std::string& assetRoot) {
    PangoFontMap* fonts = makePictureFontMap();
    const fs::path dir = fs::path(assetRoot) / set.dir;
    static const Words none;
    for (const Picture& pic : catalog) {
        if (pic.localized) {
            renderOne(pic, pic.path, Lang::En, wordsFor(texts, pic.path, "en"), set.pxPerPoint,
                      fonts, dir);
            renderOne(pic, arabicPath(pic.path), Lang::Ar, wordsFor(texts, pic.path, "ar"),
                      set.pxPerPoint, fonts, dir);
        } else if (!pic.fixedLang.empty()) {
            renderOne(pic, pic.path, pic.fixedLang == "ar" ? Lang::Ar : Lang::En,
                      wordsFor(texts, pic.path, pic.fixedLang), set.pxPerPoint, fonts, dir);
        } else {
            renderOne(pic, pic.path, Lang::En, none, set.pxPerPoint, fonts, dir);
        }
    }
    g_object_unref(fonts);
}

// ---------------------------------------------------------------------------------------------
// Contact sheets and layout previews.

namespace {

// Loads the finished PNGs of one set on first use and keeps them for its lifetime. It owns the
// surfaces: callers of get must not destroy them or use them after the object is gone. Pass it by
// reference, because a copy would destroy the same surfaces again.
class SetPictures {
  public:
    SetPictures(const fs::path& dir, double px) : dir_(dir), px_(px) {}
    ~SetPictures() {
        for (auto& [k, s] : cache_) cairo_surface_destroy(s);
    }
    cairo_surface_t* get(const std::string& path) {
        auto it = cache_.find(path);
        if (it != cache_.end()) return it->second;
        cairo_surface_t* s = cairo_image_surface_create_from_png((dir_ / path).c_str());
        if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS)
            throw std::runtime_error("cannot read " + (dir_ / path).string());
        cache_[path] = s;
        return s;
    }
    // Size in design points.
    double w(const std::string& p) { return cairo_image_surface_get_width(get(p)) / px_; }
    double h(const std::string& p) { return cairo_image_surface_get_height(get(p)) / px_; }
    double px() const { return px_; }

  private:
    fs::path dir_;
    double px_;
    std::map<std::string, cairo_surface_t*> cache_;
};

// Draws a grey chequered ground that shows where a picture is transparent. Clipping cuts the
// squares at the right and bottom edges: an area 150 pixels wide takes 18 full squares and 6
// pixels of a nineteenth. A square is dark when its column and row add up to an odd number.
void checker(cairo_t* cr, double x, double y, double w, double h) {
    cairo_save(cr);
    cairo_rectangle(cr, x, y, w, h);
    cairo_clip(cr);
    for (double yy = y; yy < y + h; yy += 8)
        for (double xx = x; xx < x + w; xx += 8) {
            const bool dark = (static_cast<int>((xx - x) / 8) + static_cast<int>((yy - y) / 8)) % 2;
            cairo_set_source_rgb(cr, dark ? 0.62 : 0.72, dark ? 0.62 : 0.72, dark ? 0.66 : 0.76);
            cairo_rectangle(cr, xx, yy, 8, 8);
            cairo_fill(cr);
        }
    cairo_restore(cr);
}

// Draws s centred and wrapped in a column of width w whose top left corner is (x, y). Pango counts
// in units of 1/PANGO_SCALE, hence the factors; an absolute size does not depend on the resolution
// Pango assumes. The second family serves letters that the first one lacks.
void label(PangoFontMap* fonts, cairo_t* cr, const std::string& s, double x, double y, double w,
           double size, double r, double g, double b, bool bold = false) {
    PangoContext* ctx = pango_font_map_create_context(fonts);
    pango_cairo_update_context(cr, ctx);
    PangoLayout* l = pango_layout_new(ctx);
    PangoFontDescription* fd = pango_font_description_from_string("Noto Sans, Noto Sans Arabic");
    pango_font_description_set_absolute_size(fd, size * PANGO_SCALE);
    pango_font_description_set_weight(fd, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_layout_set_font_description(l, fd);
    pango_layout_set_width(l, static_cast<int>(w * PANGO_SCALE));
    pango_layout_set_wrap(l, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_alignment(l, PANGO_ALIGN_CENTER);
    pango_layout_set_text(l, s.c_str(), -1);
    cairo_set_source_rgb(cr, r, g, b);
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, l);
    pango_font_description_free(fd);
    g_object_unref(l);
    g_object_unref(ctx);
}

// Draws a picture the way the engine shows a sprite: (x, y) in the parent's points with y up,
// anchored at its middle unless told otherwise, scaled, rotated clockwise by `deg`.
struct Stage {
    cairo_t* cr;
    SetPictures& pics;
    double parentH;  // height of the current parent in points (y is flipped against it)
    // The transformations act on the picture from the last to the first: pixels become points, the
    // anchor moves to the origin, then come scaling, turning and the move to the flipped position.
    // Turning is therefore about the anchor. ay counts from the bottom, so ay = 0 shifts the
    // picture up by its full height and puts its bottom edge on (x, y).
    void sprite(const std::string& p, double x, double y, double scale = 1, double deg = 0,
                double ax = 0.5, double ay = 0.5, double alpha = 1, double sx = 1) {
        cairo_surface_t* s = pics.get(p);
        const double w = pics.w(p), h = pics.h(p);
        cairo_save(cr);
        cairo_translate(cr, x, parentH - y);
        cairo_rotate(cr, deg * M_PI / 180);
        cairo_scale(cr, scale * sx, scale);
        cairo_translate(cr, -ax * w, -(1 - ay) * h);
        cairo_scale(cr, 1 / pics.px(), 1 / pics.px());
        cairo_set_source_surface(cr, s, 0, 0);
        cairo_paint_with_alpha(cr, alpha);
        cairo_restore(cr);
    }
};

// Centres one line of bold text on (cx, cyDown). Unlike Stage::sprite it takes y downwards, so
// callers subtract a y-up position from the parent's height. The logical rectangle is measured
// rather than the ink, so the line does not shift with letters that have or lack descenders.
void text(PangoFontMap* fonts, cairo_t* cr, const std::string& s, double cx, double cyDown,
          double size, double r, double g, double b, const char* family = "Noto Sans") {
    PangoContext* ctx = pango_font_map_create_context(fonts);
    pango_cairo_update_context(cr, ctx);
    PangoLayout* l = pango_layout_new(ctx);
    PangoFontDescription* fd = pango_font_description_from_string(family);
    pango_font_description_set_absolute_size(fd, size * PANGO_SCALE);
    pango_font_description_set_weight(fd, PANGO_WEIGHT_BOLD);
    pango_layout_set_font_description(l, fd);
    pango_layout_set_text(l, s.c_str(), -1);
    PangoRectangle lr;
    pango_layout_get_extents(l, nullptr, &lr);
    cairo_set_source_rgb(cr, r, g, b);
    cairo_move_to(cr, cx - lr.width / 2.0 / PANGO_SCALE, cyDown - lr.height / 2.0 / PANGO_SCALE);
    pango_cairo_show_layout(cr, l);
    pango_font_description_free(fd);
    g_object_unref(l);
    g_object_unref(ctx);
}

// The gameplay table as the game lays it out, on the band's screen, in pixels.
void drawGameplayPreview(cairo_t* cr, SetPictures& pics, const PictureSet& set, PangoFontMap* fonts,
                         int seats, int screenW, int screenH) {
    // The larger ratio makes the 480 x 320 design cover the screen, and the other direction shows
    // less of it. On 1136 x 640 the ratios are 2.37 and 2, so the visible area is 480 x 270
    // points; on 1024 x 768 f is 2.4 and the area is 427 x 320.
    const double f = std::max(screenW / 480.0, screenH / 320.0);
    const double vw = screenW / f, vh = screenH / f;
    const double ss = set.screenScale;
    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, screenW, screenH);
    cairo_clip(cr);
    cairo_scale(cr, f, f);
    Stage scene{cr, pics, vh};
    scene.sprite("gameplay_bg.png", vw / 2, vh / 2);
    // The table layer: 480 x 320 at screenScale in the middle of the visible area.
    cairo_save(cr);
    cairo_translate(cr, vw / 2, vh / 2);
    cairo_scale(cr, ss, ss);
    cairo_translate(cr, -240, -160);
    Stage t{cr, pics, 320};
    namespace L = layout;
    t.sprite("table_background.png", 240, 160);
    const double TW = pics.w("table_background.png"), TH = pics.h("table_background.png");
    const double W = pics.w("cards_new/Back.png"), H = pics.h("cards_new/Back.png");
    const auto board = boardCards();
    // A few chips and one finished sequence, to show how they sit on the cells.
    std::map<int, int> chips = {{23, 1}, {24, 1}, {25, 1}, {26, 1}, {27, 1}, {45, 2},
                                {56, 2}, {67, 2}, {71, 1}, {38, 2}, {83, 2}, {12, 1}};
    std::set<int> sequence = {23, 24, 25, 26, 27};
    for (int x = 0; x < 10; ++x)
        for (int y = 0; y < 10; ++y) {
            // x counts columns to the right and y counts rows downwards, so cell 23 is column 2,
            // row 3. The cards lie on their side, which makes a column 0.4 * H wide and a row 0.4
            // * W high. The grid starts 5% of the table's width in from its left edge. The centre
            // of cell 23 is H to the right of the grid's left side and 1.4 * W below its top.
            const int k = x * 10 + y;
            const double ax = 240 - 0.45 * TW + 0.5 * 0.4 * H + x * 0.4 * H;
            const double ay = 160 + 0.435 * TH - 0.5 * 0.4 * W - y * 0.4 * W;
            const bool inSeq = sequence.count(k) > 0;
            t.sprite(inSeq ? "cards_new/Back.png" : "cards_new/" + board[k] + ".png", ax, ay, 0.4,
                     90);
            auto ch = chips.find(k);
            if (ch != chips.end()) {
                t.sprite("playEnviornment/chip" + std::to_string(ch->second) + ".png", ax, ay, 0.4,
                         inSeq ? 270 : 90);
                if (inSeq) t.sprite("playEnviornment/blue22.png", ax, ay, 0.4, 90);
            }
        }
    // The hand.
    const char* hand[7] = {"h 5", "c 11", "s 12", "d 10", "h 11", "c 1", "s 7"};
    // Neighbouring centres are 0.4 * W apart, the width of a card at that scale, so the cards
    // touch. Card 2 is larger, and the next card covers a little of its right edge.
    for (int k = 0; k < 7; ++k)
        t.sprite(std::string("cards_new/") + hand[k] + ".png", 0.45 * 480 + 0.2 * W + k * 0.4 * W,
                 0.32 * H, k == 2 ? 0.5 : 0.4);
    // Piles.
    t.sprite("cards_new/bundle2.png", L::kDeckPile.x - L::kSidePileDx, L::kDeckPile.y, 0.4);
    t.sprite("cards_new/Back.png", L::kDeckPile.x, L::kDeckPile.y, 0.4);
    t.sprite("cards_new/d 7.png", L::kDeckPile.x, L::kDeckPile.y, 0.4);
    t.sprite("cards_new/bundle3.png", L::kDeckPile.x + L::kSidePileDx, L::kDeckPile.y, 0.4);
    // Buttons and status bar.
    t.sprite("UI/exit_btm.png", L::kExitButton.x, L::kExitButton.y);
    t.sprite("UI/settings_btm.png", L::kSettingsButton.x, L::kSettingsButton.y);
    t.sprite("UI/help_btm.png", L::kHelpButton.x, L::kHelpButton.y);
    t.sprite("UI/voice_btm.png", L::kVoiceButton.x, L::kVoiceButton.y);
    t.sprite("UI/msg_btm.png", L::kCheatButton.x, L::kCheatButton.y);
    t.sprite("UI/nextmove_btm.png", L::kHintButton.x, L::kHintButton.y);
    t.sprite("UI/statue_bar.png", L::kStatusBar.x, L::kStatusBar.y);
    const double bw = pics.w("UI/statue_bar.png"), bh = pics.h("UI/statue_bar.png");
    // The bar is anchored at its middle, so half its size is taken off to get the lower left
    // corner, from which the portrait is placed in fractions of the bar.
    const double barLeft = L::kStatusBar.x - bw / 2, barBottom = L::kStatusBar.y - bh / 2;
    t.sprite("sir.png", barLeft + 0.13 * bw, barBottom + 0.51 * bh,
             pics.w("playEnviornment/player_unavailable_StatusBar.png") / pics.w("sir.png") * 0.9);
    text(fonts, cr, "1250", L::kStatusBar.x - 0.05 * bw, 320 - (L::kStatusBar.y - 0.1 * bh), 9, 1,
         0.75, 0.16, "Noto Serif");
    text(fonts, cr, "12", L::kStatusBar.x + 0.3 * bw, 320 - (L::kStatusBar.y - 0.1 * bh), 9, 1,
         0.75, 0.16, "Noto Serif");
    // Seats: the picture, ring, chip, counter, small pile and name of Player::init.
    struct SeatDraw {
        L::Pos pos;
        int chip;
        bool active;
        bool counter;
        const char* name;
        bool pile;
    };
    std::vector<SeatDraw> draw = {{L::kLocalSeat, 1, true, true, "You", false},
                                  {L::kTopSeat, 2, false, false, "Computer", true}};
    // Two line-ups exist: from 4 seats upwards six players are shown, below that two.
    if (seats >= 4) {
        draw = {{L::kLocalSeat, 1, true, true, "You", false},
                {L::kTopSeat, 2, false, false, "Omar", true},
                {L::kLeftSeat, 3, false, false, "Layla", true},
                {L::kRightSeat, 1, false, false, "Sam", true},
                {L::kTopLeftSeat, 2, false, false, "Noor", true},
                {L::kTopRightSeat, 3, false, false, "Rami", true}};
    }
    const double sw = pics.w("playEnviornment/player_unavailable.png");
    const double sh = pics.h("playEnviornment/player_unavailable.png");
    for (const SeatDraw& s : draw) {
        const double sc = 0.75;
        if (s.pile) {
            // Seats at y = 290 or higher use the pile offset of the top row. The pile is drawn
            // before the seat's own scaling is set, so it keeps the scale of the table.
            const bool side = s.pos.y < 290;
            const L::Pos o = side ? L::kSidePileOffset : L::kTopPileOffset;
            t.sprite("cards_new/bundle1.png", s.pos.x + o.x, s.pos.y + o.y, 0.4);
        }
        cairo_save(cr);
        // From here on the origin is the top left corner of the seat picture, scaled by sc about
        // its middle, so the parts are placed in fractions of sw and sh.
        cairo_translate(cr, s.pos.x, 320 - s.pos.y);
        cairo_scale(cr, sc, sc);
        cairo_translate(cr, -sw / 2, -sh / 2);
        Stage seat{cr, pics, sh};
        // Indexed by the chip number, which must be 1 to 3. The numbers do not run in step: chip 2
        // takes indicator_3 and chip 3 takes indicator_2. Entry 0 just fills the unused place.
        const char* ring[4] = {"", "playEnviornment/indicator_1.png",
                               "playEnviornment/indicator_3.png",
                               "playEnviornment/indicator_2.png"};
        if (s.active) seat.sprite(ring[s.chip], sw / 2, sh / 2);
        seat.sprite("playEnviornment/player_unavailable.png", sw / 2, sh / 2);
        seat.sprite(
            s.name == std::string("Computer") ? "playEnviornment/computerDummy.png" : "sir.png",
            sw / 2, sh / 2, 0.6 * sw / pics.w("sir.png"));
        seat.sprite("playEnviornment/bundle4.png", sw, 0.5 * sh);
        seat.sprite("playEnviornment/chip" + std::to_string(s.chip) + ".png", 0.2 * sw, 0.2 * sh,
                    0.6);
        if (s.counter) {
            seat.sprite("playEnviornment/counter_table.png", 0.2 * sw, 0.8 * sh, 0.5);
            text(fonts, cr, "30", 0.2 * sw, sh - 0.8 * sh, 10, 1, 0.75, 0.16, "Noto Serif");
        }
        text(fonts, cr, s.name, 1.25 * sw, sh - 0.12 * sh, 10, 1, 0.75, 0.16);
        cairo_restore(cr);
    }
    // A hint pointer over a cell.
    t.sprite("UI/hand_icon.png", 240 - 0.45 * TW + 0.2 * H + 6 * 0.4 * H,
             160 + 0.435 * TH - 0.2 * W - 4 * 0.4 * W, ss, 0, 0.5, 0);
    cairo_restore(cr);
    cairo_restore(cr);
}

// The main menu with the play pop-up open, as the menu lays them out.
void drawMenuPreview(cairo_t* cr, SetPictures& pics, const PictureSet& set, PangoFontMap* fonts,
                     int screenW, int screenH, bool popUp) {
    const double f = std::max(screenW / 480.0, screenH / 320.0);
    const double vw = screenW / f, vh = screenH / f;
    const double ss = set.screenScale;
    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, screenW, screenH);
    cairo_clip(cr);
    cairo_scale(cr, f, f);
    // There is no scaled layer here as there is for the table: sizes and distances are multiplied
    // by ss one by one, while vw and vh stay in unscaled points.
    Stage m{cr, pics, vh};
    m.sprite("main_bg.png", vw / 2, vh / 2);
    const double bw = pics.w("UI/statue_bar.png"), bh = pics.h("UI/statue_bar.png");
    m.sprite("UI/statue_bar.png", bw * ss / 2, vh - 0.57 * bh * ss, ss);
    m.sprite(
        "sir.png", 0.13 * bw * ss, vh - 0.57 * bh * ss + (0.51 - 0.5) * bh * ss,
        ss * pics.w("playEnviornment/player_unavailable_StatusBar.png") / pics.w("sir.png") * 0.9);
    text(fonts, cr, "1250", bw * ss / 2 - 0.05 * bw * ss, 0.57 * bh * ss + 0.1 * bh * ss, 9 * ss, 1,
         0.75, 0.16, "Noto Serif");
    text(fonts, cr, "12", bw * ss / 2 + 0.3 * bw * ss, 0.57 * bh * ss + 0.1 * bh * ss, 9 * ss, 1,
         0.75, 0.16, "Noto Serif");
    const char* top[6] = {"UI/modes_icon.png", "UI/settings_btm.png",      "UI/invtation_btm.png",
                          "UI/email.png",      "UI/achievements_icon.png", "UI/championship.png"};
    double x = vw - 6 * ss;
    // Runs from the last name to the first because the row is built from the right: x is the right
    // edge of the space still free. With ss = 1, vw = 480 and an icon 30 points wide, the centre
    // is at 459 and the next edge at 439.
    for (int i = 5; i >= 0; --i) {
        const double w = pics.w(top[i]) * ss;
        m.sprite(top[i], x - w / 2, vh - 20 * ss, ss);
        if (i == 2) m.sprite("UI/inviteCounter.png", x - w * 0.2, vh - 20 * ss + w * 0.3, ss);
        x -= w + 5 * ss;
    }
    const char* boxes[4] = {"UI/play-now.png", "UI/private-room.png", "UI/prof-room.png",
                            "UI/buy-coins.png"};
    // Box centres in fifths of the visible width, mirrored about its middle: 0.65 + 4.35 and 1.875
    // + 3.125 both make 5.
    const double at[4] = {0.65, 1.875, 3.125, 4.35};
    for (int i = 0; i < 4; ++i) m.sprite(boxes[i], at[i] / 5 * vw, vh * 0.47, ss);
    if (popUp) {
        m.sprite("empty_overlay.png", vw / 2, vh / 2, ss);
        const double pw = pics.w("UI/popUpSprite.png"), ph = pics.h("UI/popUpSprite.png");
        const double ps = 0.8 * ss;
        cairo_save(cr);
        cairo_translate(cr, vw / 2, vh / 2);
        cairo_scale(cr, ps, ps);
        cairo_translate(cr, -pw / 2, -ph / 2);
        Stage panel{cr, pics, ph};
        panel.sprite("UI/popUpSprite.png", pw / 2, ph / 2);
        text(fonts, cr, "Please decide", pw / 2, ph - 0.9 * ph, 15, 0.5, 0.21, 0.05);
        // Inside the panel's scale of 0.8 * ss this factor gives the button 0.88 * ss * ss of its
        // own size in the scene.
        panel.sprite("UI/play-online.png", pw / 2, 0.38 * ph, 1.1 * ss);
        panel.sprite("UI/play-against-computer.png", pw / 2, 0.6 * ph, 1.1 * ss);
        cairo_restore(cr);
    }
    cairo_restore(cr);
}

}  // namespace

// Each set gets its own SetPictures, because the sets keep different files under the same relative
// paths. The previews and the contact sheet of a set share it, so a PNG is decoded once however
// often it is drawn.
void renderSheets(const std::vector<Picture>& catalog, const std::string& assetRoot,
                  const std::string& sheetDir) {
    PangoFontMap* fonts = makePictureFontMap();
    const auto paths = picturePaths(catalog);
    for (const PictureSet& set : kPictureSets) {
        SetPictures pics(fs::path(assetRoot) / set.dir, set.pxPerPoint);
        // Layout previews on the band's screen and at the narrowest and widest screens of the
        // band: the gameplay table with two and six players, the main menu and its pop-up.
        struct Screen {
            const char* name;
            int w, h;
        };
        const Screen extremes[3][2] = {{{"16x9", 1136, 640}, {"9x5", 1440, 800}},
                                       {{"3x2", 960, 640}, {"16x10", 1280, 800}},
                                       {{"4x3", 1024, 768}, {"6x5", 1200, 1000}}};
        // The index comes from the address of set, which works because set is a reference into
        // kPictureSets and not a copy. extremes has three rows, so the sets must match them in
        // order and not outnumber them.
        const size_t si = static_cast<size_t>(&set - kPictureSets);
        for (const Screen& scr : extremes[si]) {
            auto save = [&](const std::string& what, const std::function<void(cairo_t*)>& draw) {
                cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, scr.w, scr.h);
                cairo_t* cr = cairo_create(s);
                draw(cr);
                cairo_destroy(cr);
                writePng(s, fs::path(sheetDir) / (what + "-" + set.dir + "-" + scr.name + ".png"));
                cairo_surface_destroy(s);
            };
            for (int seats : {2, 6})
                save("gameplay" + std::to_string(seats) + "p", [&](cairo_t* cr) {
                    drawGameplayPreview(cr, pics, set, fonts, seats, scr.w, scr.h);
                });
            save("menu",
                 [&](cairo_t* cr) { drawMenuPreview(cr, pics, set, fonts, scr.w, scr.h, false); });
            save("popup",
                 [&](cairo_t* cr) { drawMenuPreview(cr, pics, set, fonts, scr.w, scr.h, true); });
        }
        // The contact sheet.
        const int cols = 12, cellW = 160, thumbH = 130, cellH = thumbH + 34;
        // Rounds up to whole rows: 25 pictures in 12 columns give 36 / 12 = 3.
        const int rows = static_cast<int>((paths.size() + cols - 1) / cols);
        const int previewH = set.screenH / 2 + 40;
        const int cardSectionH = 260;
        const int top = 60;
        const int sheetW = cols * cellW;
        const int sheetH = top + previewH + cardSectionH + rows * cellH + 20;
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, sheetW, sheetH);
        cairo_t* cr = cairo_create(s);
        cairo_set_source_rgb(cr, 0.16, 0.17, 0.2);
        cairo_paint(cr);
        label(fonts, cr,
              std::string("Picture set ") + set.dir + ": " + std::to_string(paths.size()) +
                  " pictures at " + std::to_string(set.pxPerPoint).substr(0, 3) +
                  " px per point (band screen " + std::to_string(set.screenW) + "x" +
                  std::to_string(set.screenH) + ")",
              0, 14, sheetW, 22, 1, 0.85, 0.4, true);
        // Half-size gameplay preview.
        {
            // The preview is drawn at full size on its own surface and then halved as an image, so
            // its layout is the one for the real screen size.
            cairo_surface_t* g =
                cairo_image_surface_create(CAIRO_FORMAT_RGB24, set.screenW, set.screenH);
            cairo_t* gc = cairo_create(g);
            drawGameplayPreview(gc, pics, set, fonts, 2, set.screenW, set.screenH);
            cairo_destroy(gc);
            cairo_save(cr);
            cairo_translate(cr, 20, top);
            cairo_scale(cr, 0.5, 0.5);
            cairo_set_source_surface(cr, g, 0, 0);
            cairo_paint(cr);
            cairo_restore(cr);
            cairo_surface_destroy(g);
            label(fonts, cr, "gameplay table on the band's screen (half size)", 20,
                  top + set.screenH / 2 + 6, set.screenW / 2, 13, 0.8, 0.8, 0.85);
        }
        // Cards at their size on the band's screen: board cells turned, hand cards upright.
        {
            const double f = std::max(set.screenW / 480.0, set.screenH / 320.0);
            const double onScreen = 0.4 * set.screenScale * f;  // screen pixels per card point
            const double x0 = 40 + set.screenW / 2.0, y0 = top;
            label(fonts, cr, "cards at their size on screen: board (turned) and hand", x0, y0, 900,
                  14, 0.8, 0.8, 0.85, true);
            // One row per suit (the twelve board cards, turned), then the jacks and the free
            // corners upright as in the hand.
            const auto names = cardPictureNames();
            double jackX = x0;
            for (size_t i = 0; i < names.size(); ++i) {
                const std::string p = "cards_new/" + names[i] + ".png";
                const double w = pics.w(p) * onScreen, h = pics.h(p) * onScreen;
                const bool upright = names[i][0] == 'j' || names[i].substr(2) == "11";
                cairo_save(cr);
                if (!upright) {
                    // Expects 13 names in a row for each suit, with the jack at index 10. The jack
                    // is drawn elsewhere, so the cards after it move one column left to close the
                    // gap: i = 24 is row 1, index 11 and column 10.
                    const size_t row = i / 13, col = (i % 13) - ((i % 13) > 10 ? 1 : 0);
                    // The quarter turn clockwise sends the picture's height to the left of the
                    // origin, so the origin is set h further right.
                    cairo_translate(cr, x0 + col * (h + 3) + h, y0 + 30 + row * (w + 3));
                    cairo_rotate(cr, M_PI / 2);
                } else {
                    cairo_translate(cr, jackX, y0 + 40 + 4 * (w + 3));
                    jackX += w + 6;
                }
                cairo_scale(cr, onScreen / pics.px(), onScreen / pics.px());
                cairo_set_source_surface(cr, pics.get(p), 0, 0);
                cairo_paint(cr);
                cairo_restore(cr);
            }
        }
        // Every picture with its name.
        const int gridTop = top + std::max(previewH, cardSectionH + 40) + 10;
        for (size_t i = 0; i < paths.size(); ++i) {
            const int col = static_cast<int>(i % cols), row = static_cast<int>(i / cols);
            const double x = col * cellW, y = gridTop + row * cellH;
            checker(cr, x + 5, y + 5, cellW - 10, thumbH - 10);
            cairo_surface_t* p = pics.get(paths[i]);
            const double pw = cairo_image_surface_get_width(p),
                         ph = cairo_image_surface_get_height(p);
            // Shrinks a picture to fit 146 x 116 pixels and never enlarges it. One of 292 x 116
            // gets k = min(1, 0.5, 1) = 0.5.
            const double k = std::min({1.0, (cellW - 14) / pw, (thumbH - 14) / ph});
            cairo_save(cr);
            cairo_translate(cr, x + (cellW - pw * k) / 2, y + (thumbH - ph * k) / 2);
            cairo_scale(cr, k, k);
            cairo_set_source_surface(cr, p, 0, 0);
            cairo_paint(cr);
            cairo_restore(cr);
            label(fonts, cr, paths[i], x + 2, y + thumbH - 2, cellW - 4, 10, 0.92, 0.92, 0.92);
        }
        cairo_destroy(cr);
        writePng(s, fs::path(sheetDir) / ("contact-" + std::string(set.dir) + ".png"));
        cairo_surface_destroy(s);
    }
    g_object_unref(fonts);
}

}  // namespace assetgen
