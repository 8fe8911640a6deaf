// Backgrounds, panels, rows, bars and the pictures that carry words.
#include <algorithm>
#include <cmath>

#include "Art.h"
#include "Icons.h"
#include "Widgets.h"

namespace assetgen {

namespace {

// Returns a shared empty string when the list is shorter than asked for, so a drawer can take
// fewer words than it has places for. The result refers either into w or to that static string, so
// it must not outlive w.
const std::string& word(const Words& w, size_t i) {
    static const std::string empty;
    return i < w.size() ? w[i] : empty;
}

// Five chips in a row, the game's emblem.
void fiveChips(Canvas& c, double cx, double cy, double step, double r) {
    const Rgba cols[5] = {hex(0x2aa84a), hex(0x2d6fd8), hex(0xd8372f), hex(0x2d6fd8),
                          hex(0x2aa84a)};
    // Subtracting 2 centres the row on cx: with a step of 10 the chips sit at -20, -10, 0, 10 and
    // 20 from it.
    for (int i = 0; i < 5; ++i) chip(c, cx + (i - 2) * step, cy, r, cols[i]);
}

// Every measure comes from the box height, so the lettering keeps its proportions at any size.
// alpha scales the fill, outline and shadow alike, which lets the whole mark fade as one.
void wordmark(Canvas& c, const Rect& box, double alpha) {
    TextStyle st;
    st.size = box.h;
    st.serif = true;
    st.wrap = false;
    st.color = hex(0xffd45a, alpha);
    st.outline = hex(0x3a1c02, alpha * 0.9);
    st.outlineWidth = box.h * 0.12;
    st.shadow = hex(0x000000, 0.5 * alpha);
    st.shadowBlur = box.h * 0.08;
    st.shadowDy = box.h * 0.05;
    c.text("QUINTARA", box, st);
}

}  // namespace

// Paints from back to front: base, rays, board, lettering, chips. The grain comes last so that it
// lies over all of them.
void drawMainBackground(Canvas& c) {
    darkBackground(c, hex(0x3b1d5e), hex(0x0f0a24), false);
    // Soft rays from the middle.
    cairo_save(c.cr);
    // Each ray starts 15 degrees after the one before and is 7.5 degrees wide, so 24 rays go once
    // round and leave gaps as wide as themselves.
    for (int i = 0; i < 24; ++i) {
        const double a0 = i * M_PI / 12, a1 = a0 + M_PI / 24;
        cairo_new_path(c.cr);
        cairo_move_to(c.cr, c.w / 2, c.h * 0.5);
        // The length is fixed, not taken from the canvas; on a canvas whose corners lie more than
        // about 600 units from the middle, the ends of the rays would show.
        cairo_line_to(c.cr, c.w / 2 + 600 * std::cos(a0), c.h * 0.5 + 600 * std::sin(a0));
        cairo_line_to(c.cr, c.w / 2 + 600 * std::cos(a1), c.h * 0.5 + 600 * std::sin(a1));
        cairo_close_path(c.cr);
        c.fill(hex(0xffffff, 0.035));
    }
    cairo_restore(c.cr);
    // A faint board of cells across the lower half.
    c.save();
    c.translate(c.w / 2, c.h * 0.62);
    cairo_matrix_t skew;
    // Maps (x, y) to (x - 0.35y, 0.45y), which leans the grid and flattens it as if seen from
    // above. The point (34, 24), one cell along and one down, lands at (25.6, 10.8) from the
    // translated origin.
    cairo_matrix_init(&skew, 1, 0, -0.35, 0.45, 0, 0);
    cairo_transform(c.cr, &skew);
    for (int x = -8; x < 8; ++x)
        for (int y = -4; y < 6; ++y) {
            // Cells repeat every 34 by 24 but are drawn 32 by 22, which leaves a gap of 2 between
            // neighbours.
            c.roundRect({x * 34.0 + 1, y * 24.0 + 1, 32, 22}, 2);
            // The parity of x + y gives the checkerboard; the bit test also holds for the negative
            // indexes, since -1 & 1 is 1.
            c.fill(hex(0xffffff, ((x + y) & 1) ? 0.035 : 0.06));
        }
    // Drops the skew and the shifted origin; without this the lettering and chips below would be
    // slanted and out of place.
    c.restore();
    // Low in the middle, inside the part every band shows (a 16:9 screen crops 25 points off
    // the top and the bottom).
    wordmark(c, {c.w * 0.32, c.h * 0.775, c.w * 0.36, c.h * 0.085}, 0.9);
    fiveChips(c, c.w / 2, c.h * 0.745, 10, 4);
    c.grain(3, 0.03);
}

void drawBrownBackground(Canvas& c) {
    darkBackground(c, hex(0x5a3018), hex(0x1e0e05), true);
}

void drawSettingsBackground(Canvas& c) {
    darkBackground(c, hex(0x143a4a), hex(0x06141c), true);
}

// The rectangle is added to the current path, so this counts on no earlier path being left open on
// the context.
void drawOverlay(Canvas& c, double alpha) {
    cairo_rectangle(c.cr, 0, 0, c.w, c.h);
    c.fill(hex(0x000000, alpha));
}

// Draws nothing on purpose, so the picture stays whatever the canvas starts as.
void drawTransparent(Canvas&) {}

// kind chooses both the palette and the emblem and must be 0 to 3: it indexes the table without a
// check, and the last emblem is the switch's default case.
void drawMenuBox(Canvas& c, int kind, const Words& w) {
    static const Palette* pals[4] = {&pal::kGreen, &pal::kBlue, &pal::kPurple, &pal::kGold};
    const Palette& p = *pals[kind];
    const Rect r = c.bounds().inset(3.5, 3.5);
    glossyBody(c, r, 14, p);
    // Emblem.
    const double cx = r.cx(), cy = r.y + r.h * 0.4;
    c.circle(cx, cy, r.w * 0.34);
    c.fill(hex(0xffffff, 0.16));
    c.circle(cx, cy, r.w * 0.34);
    c.stroke(hex(0xffffff, 0.45), 1.2);
    const double s = r.w * 0.42;
    // A square centred in the emblem circle, used only by the two icon emblems; the other two are
    // placed by fixed offsets from cx and cy.
    const Rect ib{cx - s / 2, cy - s / 2, s, s};
    switch (kind) {
        case 0: {
            // Two cards and a chip.
            c.save();
            // Moving the origin to the card's middle before rotating makes the card turn about
            // itself, since its rectangle runs from -9 to 9 and from -13 to 13. The first card
            // leans about 14 degrees, the second about 11 the other way and overlaps it.
            c.translate(cx - 7, cy + 2);
            c.rotate(-0.25);
            c.roundRect({-9, -13, 18, 26}, 2.5);
            c.fill(hex(0xffffff));
            suitPath(c, 'h', 0, 0, 12);
            c.fill(hex(0xd0202e));
            c.restore();
            c.save();
            c.translate(cx + 6, cy);
            c.rotate(0.2);
            c.roundRect({-9, -13, 18, 26}, 2.5);
            c.fill(hex(0xffffff));
            suitPath(c, 's', 0, 0, 12);
            c.fill(hex(0x17191c));
            c.restore();
            chip(c, cx + 13, cy + 11, 6.5, hex(0x2d6fd8));
            break;
        }
        case 1:
            drawIcon(c, Icon::Key, ib, hex(0xffffff));
            break;
        case 2:
            drawIcon(c, Icon::Crown, ib, hex(0xfff1b0));
            break;
        default: {
            // Stacks the coins from the bottom up, at cy + 9, cy + 4 and cy - 1, so that each one
            // covers part of the one beneath. The first ellipse of a pair lies 1 lower than the
            // second and shows as the coin's edge.
            for (int i = 0; i < 3; ++i) {
                const double y = cy + 9 - i * 5;
                c.ellipse({cx - 13, y - 3.5, 26, 7});
                c.fill(hex(0xb8740e));
                c.ellipse({cx - 13, y - 4.5, 26, 7});
                c.fillLinear(0, y - 4.5, 0, y + 2.5, {{0, hex(0xfff0a0)}, {1, hex(0xe3a21e)}});
            }
            chip(c, cx + 9, cy - 9, 6, hex(0xf2b632));
            break;
        }
    }
    // Label banner.
    const Rect banner{r.x + 5, r.y + r.h * 0.72, r.w - 10, r.h * 0.2};
    c.roundRect(banner, banner.h / 2);
    c.fill(hex(0x000000, 0.28));
    c.text(word(w, 0), banner.inset(4, 1.5), buttonText(banner.h * 0.62));
}

// With shaded set, only the outline is drawn and w is not used. Otherwise the parts stand at fixed
// fractions of the width, which must stay in step with where the game puts the photo and the
// numbers.
void drawStatusBar(Canvas& c, const Words& w, bool shaded) {
    const Rect r = c.bounds().inset(1);
    if (shaded) {
        // The help layer's highlight of the status bar: a glowing outline, see-through inside.
        c.shadow(
            [&] {
                c.roundRect(r.inset(1), r.h * 0.45);
                // With the even-odd rule the area inside both rounded rectangles counts as
                // outside, so only the ring between them is filled.
                cairo_set_fill_rule(c.cr, CAIRO_FILL_RULE_EVEN_ODD);
                c.roundRect(r.inset(4), r.h * 0.35);
            },
            hex(0xffd45a, 0.9), 2.5);
        // The fill rule is part of the context's state and would carry over to later fills, so it
        // is set back to cairo's default.
        cairo_set_fill_rule(c.cr, CAIRO_FILL_RULE_WINDING);
        c.roundRect(r.inset(3), r.h * 0.4);
        c.stroke(hex(0xfff3b0), 1.4);
        return;
    }
    c.roundRect(r, r.h / 2);
    c.fillLinear(0, r.y, 0, r.y + r.h, {{0, hex(0x3c2a1a, 0.92)}, {1, hex(0x160d06, 0.92)}});
    c.roundRect(r, r.h / 2);
    c.strokeLinear(0, r.y, 0, r.y + r.h, {{0, hex(0xffe08a)}, {1, hex(0x9a5e18)}}, 1.3);
    // Photo ring at 0.13 of the width (the photo is clipped into it by the game).
    photoFrame(c, c.w * 0.13, c.h * 0.49, c.h * 0.4, 1.8, true);
    // Coins: icon, then a slot whose middle is at 0.45 of the width.
    const double midY = c.h * 0.55;
    chip(c, c.w * 0.27, midY, c.h * 0.26, hex(0xf2b632));
    // Starts at 0.335 and is 0.23 wide, so its middle is 0.335 + 0.115 = 0.45. Change the two
    // numbers together, or the coin count will no longer be centred.
    c.roundRect({c.w * 0.335, midY - c.h * 0.24, c.w * 0.23, c.h * 0.48}, c.h * 0.2);
    c.fill(hex(0x000000, 0.45));
    // Experience: a star with the caption, then a slot around 0.8 of the width.
    c.star(c.w * 0.625, midY - c.h * 0.04, c.h * 0.32, c.h * 0.14, 5);
    c.fillRadial(c.w * 0.625, midY - c.h * 0.1, 0, c.h * 0.35,
                 {{0, hex(0xfff3b0)}, {1, hex(0xe39b1e)}});
    TextStyle cap = buttonText(c.h * 0.26);
    cap.outlineWidth = 0.9;
    // Arabic letters need more room than "XP" to be read: a wider, taller box under the star.
    if (c.rtl())
        c.text(word(w, 0), {c.w * 0.55, c.h * 0.7, c.w * 0.15, c.h * 0.3}, cap);
    else
        c.text(word(w, 0), {c.w * 0.57, c.h * 0.74, c.w * 0.11, c.h * 0.25}, cap);
    // The same sum gives the experience slot's middle: 0.69 + 0.11 = 0.8.
    c.roundRect({c.w * 0.69, midY - c.h * 0.24, c.w * 0.22, c.h * 0.48}, c.h * 0.2);
    c.fill(hex(0x000000, 0.45));
}

// The title takes a single line, from 3 to 16 below the panel's top. The body starts right there
// and gets the remaining height down to 3 above the bottom, so a taller canvas gives all its extra
// room to the body.
void drawTip(Canvas& c, const Words& w) {
    const Rect r = c.bounds().inset(1.5);
    c.shadow([&] { c.roundRect(r.inset(1), 7); }, hex(0x000000, 0.6), 2.5, 0, 1.2);
    darkPanel(c, r, 7, 0.94);
    TextStyle title;
    title.size = 10;
    title.color = kGoldText;
    title.align = Align::Start;
    title.wrap = false;
    c.text(word(w, 0), {r.x + 7, r.y + 3, r.w - 14, 13}, title);
    TextStyle body;
    body.size = 9.5;
    body.bold = false;
    body.color = hex(0xffffff);
    body.align = Align::Start;
    c.text(word(w, 1), {r.x + 7, r.y + 16, r.w - 14, r.h - 19}, body);
}

void drawPopUpPanel(Canvas& c) {
    parchmentPanel(c, c.bounds().inset(2.5), 14, 8);
}

void drawBoardPanel(Canvas& c) {
    const Rect r = c.bounds().inset(2.5);
    c.shadow([&] { c.roundRect(r.inset(1), 12); }, hex(0x000000, 0.6), 4, 0, 2);
    c.roundRect(r, 12);
    c.fillLinear(0, r.y, 0, r.y + r.h, {{0, hex(0x7a4a26)}, {1, hex(0x43230c)}});
    c.roundRect(r, 12);
    c.stroke(hex(0x2a1305), 1.2);
    const Rect in = r.inset(6);
    c.roundRect(in, 8);
    // The outline is laid once for three steps: the last argument here and in the grain call keeps
    // the path, so the closing stroke can still follow it.
    c.fillLinear(0, in.y, 0, in.y + in.h, {{0, hex(0x2f1c0f, 0.96)}, {1, hex(0x170d06, 0.96)}},
                 true);
    c.grain(5, 0.04, true);
    c.strokeLinear(0, in.y, 0, in.y + in.h, {{0, hex(0xffe08a)}, {1, hex(0xa0661c)}}, 1.4);
}

// Draws the captions over the plain board panel. rtl moves each caption, its icon and its rule to
// the other side, while the row heights stay the same.
void drawProfilePanel(Canvas& c, const Words& w, bool rtl) {
    drawBoardPanel(c);
    // Captions of score, wins, losses, experience and coins; the game writes the numbers at
    // 0.35 of the width (left to right) or ends them at 0.65 (right to left).
    const double heights[5] = {0.66, 0.6, 0.475, 0.34, 0.215};
    const Icon icons[5] = {Icon::Star, Icon::Trophy, Icon::Cross, Icon::Podium, Icon::Coin};
    for (int i = 0; i < 5; ++i) {
        // The heights are measured from the bottom edge, while the canvas counts from the top:
        // 0.66 becomes 0.34 of the height, so the rows run downwards in list order.
        const double y = c.h * (1 - heights[i]);
        TextStyle st;
        st.size = 9.5;
        st.color = hex(0xf6e7c8);
        st.wrap = false;
        st.align = Align::Start;  // next to the icon, at the start of the reading direction
        const double boxW = c.w * 0.2;
        // At a width of 200, left to right gives a box from 24 to 64, ending 6 before the numbers
        // at 70; right to left gives 136 to 176, its exact mirror. At other widths the gap of 6
        // stays fixed while the right-to-left box follows its fraction.
        Rect box =
            rtl ? Rect{c.w * 0.68, y - 6, boxW, 12} : Rect{c.w * 0.35 - 6 - boxW, y - 6, boxW, 12};
        const double is = 8.5;
        // The icon stands on the outer side of the caption, 3 away from it. At a width of 200 it
        // starts at 12.5, or at 179 from right to left.
        const double ix = rtl ? box.x + box.w + 3 : box.x - is - 3;
        // Row 2 is the losses, marked by the cross, and gets its own colour.
        Rgba icol = i == 2 ? hex(0xe0574a) : hex(0xffc028);
        drawIcon(c, icons[i], {ix, y - is / 2, is, is}, icol);
        c.text(word(w, i), box, st);
        // A faint rule under the row.
        const double x0 = rtl ? c.w * 0.36 : c.w * 0.08, x1 = rtl ? c.w * 0.92 : c.w * 0.64;
        cairo_new_path(c.cr);
        cairo_move_to(c.cr, x0, y + 7);
        cairo_line_to(c.cr, x1, y + 7);
        c.stroke(hex(0xffc028, 0.18), 0.5);
    }
}

void drawProfileDummy(Canvas& c, bool rtl) {
    // Shown over the panel when the player's photo is missing: a camera badge by the photo.
    const double x = c.w * (rtl ? 0.18 : 0.82) + 20, y = c.h * 0.55 + 18;
    c.circle(x, y, 8);
    c.fill(hex(0x1b1208, 0.9));
    c.circle(x, y, 8);
    c.stroke(hex(0xffc028), 1);
    drawIcon(c, Icon::Camera, {x - 5, y - 5, 10, 10}, hex(0xffc028));
}

// Draws one frame of a full turn. frames must be above zero; frame runs from 0 to frames - 1, as
// frame == frames would repeat the first picture. The dots stay in place and only their size and
// brightness move round.
void drawSpinnerFrame(Canvas& c, int frame, int frames) {
    const double cx = c.w / 2, cy = c.h / 2, r = c.w * 0.36;
    const int dots = 12;
    const double head = frame * 2 * M_PI / frames;
    for (int i = 0; i < dots; ++i) {
        // Taking off a quarter turn puts dot 0 at the top; with y pointing down, the dots then
        // follow clockwise.
        const double a = i * 2 * M_PI / dots - M_PI / 2;
        // How far the head has gone past this dot, as an angle within one turn. std::fmod keeps
        // the sign of its first argument, so two whole turns are added to keep that positive. In
        // frame 0, dot 3 gives 3.5 pi, hence 1.5 pi, and t is 0.25.
        double behind = std::fmod(head - i * 2 * M_PI / dots + 4 * M_PI, 2 * M_PI);
        const double t = 1 - behind / (2 * M_PI);  // 1 at the head, fading behind it
        // The radius runs from 0.045 to 0.09 of the width. With the ring at 0.36, the largest dot
        // reaches 0.45 from the middle and stays inside a square canvas.
        const double dr = c.w * (0.045 + 0.045 * t);
        c.circle(cx + r * std::cos(a), cy + r * std::sin(a), dr);
        c.fill(withAlpha(mix(hex(0xb07a1a), hex(0xfff0a0), t), 0.25 + 0.75 * t));
    }
}

// State 0 is a plain filled shape without border or mark, 1 is on, and any other value is drawn as
// off.
void drawSwitchTrack(Canvas& c, int state) {
    const Rect r = c.bounds().inset(0.8);
    if (state == 0) {
        c.roundRect(r, r.h / 2);
        c.fill(hex(0xffffff));
        return;
    }
    const bool on = state == 1;
    c.roundRect(r, r.h / 2);
    if (on)
        c.fillLinear(0, 0, 0, c.h, {{0, hex(0x2f8f2a)}, {1, hex(0x6fdc5c)}});
    else
        c.fillLinear(0, 0, 0, c.h, {{0, hex(0x3b4452)}, {1, hex(0x6e7a8a)}});
    c.roundRect(r, r.h / 2);
    c.stroke(hex(0x000000, 0.55), 1);
    // Inner shadow at the top.
    c.roundRect(r.inset(1), r.h / 2 - 1);
    // The dark stroke fades out by half the height, so the lower edge keeps only the plain border.
    c.strokeLinear(0, 0, 0, c.h, {{0, hex(0x000000, 0.35)}, {0.5, hex(0x000000, 0)}}, 1.6);
    if (on) {
        cairo_new_path(c.cr);
        cairo_move_to(c.cr, c.w * 0.2, c.h * 0.52);
        cairo_line_to(c.cr, c.w * 0.29, c.h * 0.68);
        cairo_line_to(c.cr, c.w * 0.42, c.h * 0.32);
        c.stroke(hex(0xffffff), 2.2);
    } else {
        c.circle(c.w * 0.72, c.h / 2, c.h * 0.2);
        c.stroke(hex(0xdfe6ee), 1.8);
    }
}

void drawThumb(Canvas& c) {
    const double cx = c.w / 2, cy = c.h / 2, r = c.w * 0.42;
    c.shadow([&] { c.circle(cx, cy + 1, r); }, hex(0x000000, 0.55), 1.8);
    c.circle(cx, cy, r);
    c.fillRadial(cx, cy - r * 0.4, 0, r * 1.3, {{0, hex(0xffffff)}, {1, hex(0xc9ced6)}});
    c.circle(cx, cy, r);
    c.stroke(hex(0x6a6f78), 0.8);
    c.circle(cx, cy, r * 0.35);
    c.fill(hex(0xffc028));
}

void drawSliderBar(Canvas& c) {
    const Rect r = c.bounds().inset(0.8, c.h * 0.18);
    c.roundRect(r, r.h / 2);
    c.fillLinear(0, r.y, 0, r.y + r.h, {{0, hex(0x0b0703)}, {1, hex(0x3a2614)}});
    c.roundRect(r, r.h / 2);
    c.stroke(hex(0xffc028, 0.8), 0.9);
}

// The disc is painted over the line and under the star, which breaks the line around the star. The
// line itself fades out towards both ends.
void drawStarSeparator(Canvas& c) {
    const double cy = c.h / 2;
    cairo_new_path(c.cr);
    cairo_rectangle(c.cr, 0, cy - 0.6, c.w, 1.2);
    c.fillLinear(
        0, 0, c.w, 0,
        {{0, hex(0xffc028, 0)}, {0.3, hex(0xffc028)}, {0.7, hex(0xffc028)}, {1, hex(0xffc028, 0)}});
    c.circle(c.w / 2, cy, c.h * 0.5);
    c.fill(hex(0x1b1208));
    c.star(c.w / 2, cy, c.h * 0.46, c.h * 0.19, 5);
    c.fill(hex(0xffd45a));
    for (int s = -1; s <= 1; s += 2) {
        c.circle(c.w / 2 + s * c.h * 1.1, cy, c.h * 0.13);
        c.fill(hex(0xffd45a));
    }
}

void drawCellSeparator(Canvas& c) {
    cairo_new_path(c.cr);
    cairo_rectangle(c.cr, 0, 0, c.w, c.h);
    c.fillLinear(0, 0, c.w, 0,
                 {{0, hex(0xffc028, 0)},
                  {0.15, hex(0xffc028, 0.85)},
                  {0.85, hex(0xffc028, 0.85)},
                  {1, hex(0xffc028, 0)}});
}

void drawRow(Canvas& c, bool dark) {
    const Rect r = c.bounds().inset(1.5);
    // The corner radius grows with the row but stops at 10: a body 20 high gets 6, while one 40
    // high gets 10 instead of 12.
    const double rad = std::min(10.0, r.h * 0.3);
    c.shadow([&] { c.roundRect(r.inset(0.5), rad); }, hex(0x000000, 0.5), 1.8, 0, 1);
    c.roundRect(r, rad);
    if (dark)
        c.fillLinear(0, r.y, 0, r.y + r.h, {{0, hex(0x4a2d17)}, {1, hex(0x24140a)}});
    else
        c.fillLinear(0, r.y, 0, r.y + r.h, {{0, hex(0x5b3a20)}, {1, hex(0x2c190c)}});
    c.roundRect(r, rad);
    c.strokeLinear(0, r.y, 0, r.y + r.h, {{0, hex(0xffd36b)}, {1, hex(0x8d5616)}}, 1.1);
    c.roundRect({r.x + 2, r.y + 2, r.w - 4, r.h * 0.42}, rad * 0.8);
    c.fill(hex(0xffffff, 0.05));
}

// Both versions use the same inset and corner radius, so the filled bar fits exactly over the
// empty one. The outline laid first serves whichever fill follows; only the empty bar gets a
// border.
void drawProgressBar(Canvas& c, bool filled) {
    const Rect r = c.bounds().inset(0.6);
    c.roundRect(r, r.h / 2);
    if (!filled) {
        c.fillLinear(0, r.y, 0, r.y + r.h, {{0, hex(0x080503)}, {1, hex(0x33210f)}});
        c.roundRect(r, r.h / 2);
        c.stroke(hex(0xffc028, 0.7), 0.8);
        return;
    }
    c.fillLinear(0, r.y, 0, r.y + r.h,
                 {{0, hex(0xfff08a)}, {0.5, hex(0xf2b632)}, {1, hex(0xb86d0c)}});
    c.roundRect({r.x + 1.5, r.y + 1, r.w - 3, r.h * 0.38}, r.h * 0.2);
    c.fill(hex(0xffffff, 0.45));
}

void drawTitleBox(Canvas& c) {
    const Rect r = c.bounds().inset(1);
    c.roundRect(r, r.h * 0.3);
    c.fill(hex(0xfffdf6));
    c.roundRect(r.inset(0.8), r.h * 0.28);
    // The shading fades out at 40% of the height, which makes the box look sunken. The border is
    // stroked afterwards so that it stays clear on top.
    c.strokeLinear(0, r.y, 0, r.y + r.h, {{0, hex(0x000000, 0.35)}, {0.4, hex(0x000000, 0)}}, 1.8);
    c.roundRect(r, r.h * 0.3);
    c.stroke(hex(0x8a5226), 1.2);
}

void drawNotification(Canvas& c) {
    const Rect r = c.bounds().inset(2, 2);
    c.shadow([&] { c.roundRect(r.inset(1), r.h * 0.45); }, hex(0x000000, 0.6), 3, 0, 1.5);
    c.roundRect(r, r.h * 0.45);
    c.fillLinear(0, r.y, 0, r.y + r.h, {{0, hex(0x4a2d17, 0.97)}, {1, hex(0x1f1108, 0.97)}});
    c.roundRect(r, r.h * 0.45);
    c.strokeLinear(0, r.y, 0, r.y + r.h, {{0, hex(0xffe08a)}, {1, hex(0x9a5e18)}}, 1.6);
    for (int s = 0; s < 2; ++s) {
        const double x = s ? c.w - 14 : 14;
        c.star(x, c.h / 2, 5.5, 2.2, 5);
        c.fill(hex(0xffd45a));
    }
}

void drawInAppBoard(Canvas& c) {
    parchmentPanel(c, c.bounds().inset(2), 12, 7);
    const double cx = c.w / 2, cy = c.h * 0.22;
    drawIcon(c, Icon::Voice, {cx - 13, cy - 13, 26, 26}, hex(0x7f350e, 0.85));
    for (int s = -1; s <= 1; s += 2) {
        cairo_new_path(c.cr);
        // The arcs open to both sides of the icon: the right one runs from -36 to 36 degrees, the
        // left one from 144 to 216. Each needs a new path, because cairo_arc would otherwise join
        // it by a line to the current point.
        cairo_arc(c.cr, cx, cy, 18, s < 0 ? M_PI * 0.8 : -M_PI * 0.2,
                  s < 0 ? M_PI * 1.2 : M_PI * 0.2);
        c.stroke(hex(0x7f350e, 0.5), 1.6);
    }
}

void drawAboutLogo(Canvas& c) {
    fiveChips(c, c.w / 2, c.h * 0.22, 10.5, 4.6);
    wordmark(c, {4, c.h * 0.36, c.w - 8, c.h * 0.46}, 1);
    TextStyle st;
    st.size = c.h * 0.15;
    st.color = hex(0xffffff, 0.85);
    st.wrap = false;
    c.text("G A M E S", {0, c.h * 0.8, c.w, c.h * 0.18}, st);
}

// icon is cast without a check, so it must be the number of an existing Icon.
void drawHelpHotSpot(Canvas& c, int icon) {
    const double cx = c.w / 2, cy = c.h / 2, r = c.w * 0.4;
    c.shadow([&] { c.circle(cx, cy, r + 2); }, hex(0xffd45a, 0.95), 3);
    c.circle(cx, cy, r);
    c.fillRadial(cx, cy - r * 0.3, 0, r * 1.2,
                 {{0, hex(0xffe58a)}, {0.6, hex(0xf2a623)}, {1, hex(0xb4600c)}});
    c.circle(cx, cy, r);
    c.stroke(hex(0xffffff), 1.2);
    const double s = r * 1.1;
    drawIcon(c, static_cast<Icon>(icon), {cx - s / 2, cy - s / 2, s, s}, hex(0xffffff));
    // A small question badge.
    c.circle(cx + r * 0.78, cy - r * 0.78, r * 0.32);
    c.fill(hex(0x1e63c4));
    // The box runs from 0.6r to 0.96r across, so its middle is at 0.78r, the centre of the badge;
    // the same holds for the height.
    drawIcon(c, Icon::Question, {cx + r * 0.6, cy - r * 0.96, r * 0.36, r * 0.36}, hex(0xffffff));
}

void drawGameOverText(Canvas& c, const Words& w, bool win) {
    TextStyle big;
    big.size = c.h * 0.5;
    big.wrap = false;
    big.color = win ? hex(0xffd23a) : hex(0xdfe7f2);
    big.outline = win ? hex(0x7a3b02) : hex(0x2b3a4f);
    big.outlineWidth = 3.2;
    big.shadow = hex(0x000000, 0.45);
    big.shadowBlur = 1.6;
    big.shadowDy = 1.5;
    c.text(word(w, 0), {6, 2, c.w - 12, c.h * 0.58}, big);
    if (win) {
        for (int s = -1; s <= 1; s += 2) {
            // Puts the stars at 0.06 and 0.94 of the width, one at each end of the headline.
            c.star(c.w / 2 + s * c.w * 0.44, c.h * 0.3, 7, 2.8, 5);
            c.fill(hex(0xffd23a));
        }
    }
    TextStyle small;
    small.size = c.h * 0.24;
    small.wrap = false;
    small.color = kBrownText;
    c.text(word(w, 1), {6, c.h * 0.62, c.w - 12, c.h * 0.34}, small);
}

// Works in two passes: the first only adds up heights to find the scale, the second draws with it.
// Size, weight, width and gaps must be the same in both, or the text will not take the height that
// was measured. An empty list draws nothing.
void drawRulesText(Canvas& c, const Words& w) {
    // Headings and paragraphs alternate in the words; the largest size that fits is used.
    const double margin = 6;
    const double width = c.w - 2 * margin;
    double scale = 1.0;
    // Each failed attempt makes the text 3% smaller, so a heading goes from 13 to 12.61 and so on.
    // After 40 failures the scale is about 0.3, and the text is drawn at that size even if it is
    // still too tall.
    for (int attempt = 0; attempt < 40; ++attempt) {
        double y = margin;
        for (size_t i = 0; i < w.size(); ++i) {
            TextStyle st;
            st.size = (i % 2 == 0 ? 13 : 10.5) * scale;
            st.bold = i % 2 == 0;
            st.align = Align::Start;
            // The final false asks for the height without drawing. A heading is followed by a gap
            // of 2 and a paragraph by 9, both scaled, which keeps each heading close to its own
            // text.
            y += c.paragraph(w[i], margin, y, width, st, false) + (i % 2 == 0 ? 2 : 9) * scale;
        }
        if (y <= c.h - margin) break;
        scale *= 0.97;
    }
    double y = margin;
    for (size_t i = 0; i < w.size(); ++i) {
        TextStyle st;
        st.size = (i % 2 == 0 ? 13 : 10.5) * scale;
        st.bold = i % 2 == 0;
        st.align = Align::Start;
        st.color = i % 2 == 0 ? hex(0x9c3d0a) : hex(0x4a2a12);
        // The rule lies within the gap of 9 left by the paragraph above, so it adds no height and
        // the measuring pass can ignore it. The first heading has nothing above it to be parted
        // from.
        if (i % 2 == 0 && i > 0) {
            cairo_new_path(c.cr);
            cairo_move_to(c.cr, margin, y - 4 * scale);
            cairo_line_to(c.cr, c.w - margin, y - 4 * scale);
            c.stroke(hex(0x9c3d0a, 0.3), 0.6);
        }
        y += c.paragraph(w[i], margin, y, width, st) + (i % 2 == 0 ? 2 : 9) * scale;
    }
}

void drawInviteBadge(Canvas& c) {
    const double cx = c.w / 2, cy = c.h / 2, r = c.w * 0.45;
    c.circle(cx, cy, r);
    c.fillRadial(cx, cy - r * 0.4, 0, r * 1.2, {{0, hex(0xff7a66)}, {1, hex(0xb3160e)}});
    c.circle(cx, cy, r);
    c.stroke(hex(0xffffff), 1.2);
}

void drawProfileHotSpot(Canvas& c) {
    // Lies over the status bar's photo, coins or experience; stretched for the last two.
    const Rect r = c.bounds().inset(1);
    c.roundRect(r, r.h * 0.45);
    c.fill(hex(0xffffff, 0.04));
    c.roundRect(r, r.h * 0.45);
    c.stroke(hex(0xffffff, 0.22), 0.8);
}

void drawCoinIcon(Canvas& c) {
    const double cx = c.w / 2, cy = c.h / 2, r = c.w * 0.44;
    c.shadow([&] { c.circle(cx, cy + 1, r); }, hex(0x000000, 0.5), 1.5);
    c.circle(cx, cy, r);
    c.fill(hex(0x9a5a06));
    // The smaller disc leaves the outer 8% of the one beneath visible as the coin's rim.
    c.circle(cx, cy, r * 0.92);
    c.fillRadial(cx, cy, 0, r, {{0, hex(0xfff0a0)}, {0.7, hex(0xf4c13d)}, {1, hex(0xd18a12)}},
                 false, cx - r * 0.3, cy - r * 0.35);
    c.circle(cx, cy, r * 0.7);
    c.stroke(hex(0xb8740e), 1.2);
    c.star(cx, cy, r * 0.48, r * 0.2, 5);
    c.fill(hex(0xc27c0e));
    // The gloss ends at cy - 0.15r, exactly where its gradient becomes clear, so no lower edge
    // shows.
    c.ellipse({cx - r * 0.6, cy - r * 0.85, r * 1.2, r * 0.7});
    c.fillLinear(0, cy - r * 0.85, 0, cy - r * 0.15,
                 {{0, hex(0xffffff, 0.6)}, {1, hex(0xffffff, 0)}});
}

void drawBigStar(Canvas& c) {
    // A five-pointed star with a tip up reaches r above its centre but only about 0.81r below it,
    // so the centre is set slightly low to make the star look balanced.
    const double cx = c.w / 2, cy = c.h / 2 + c.h * 0.03, r = c.w * 0.47;
    c.shadow([&] { c.star(cx, cy + 1.5, r, r * 0.45, 5); }, hex(0x000000, 0.5), 2.5);
    c.star(cx, cy, r, r * 0.45, 5);
    c.fillRadial(cx, cy - r * 0.3, 0, r * 1.1,
                 {{0, hex(0xfff6b8)}, {0.55, hex(0xf6c338)}, {1, hex(0xc97a0e)}});
    c.star(cx, cy, r, r * 0.45, 5);
    c.stroke(hex(0x7a4306), 1.4);
}

void drawShieldIcon(Canvas& c) {
    const Rect r = c.bounds().inset(1.5);
    c.shadow([&] { drawIcon(c, Icon::Shield, r, hex(0, 1)); }, hex(0x000000, 0.5), 1.5);
    drawIcon(c, Icon::Shield, r, hex(0xe7b23a));
    // The smaller shield covers all but a border of the first, about a tenth of the width at each
    // side.
    drawIcon(c, Icon::Shield, r.inset(r.w * 0.1, r.h * 0.09), hex(0x1f4f9a));
    c.star(r.cx(), r.cy(), r.w * 0.26, r.w * 0.11, 5);
    c.fill(hex(0xffd45a));
}

void drawChampionship(Canvas& c, const Words& w) {
    pillButton(c, pal::kGold, word(w, 0), true, Icon::Trophy);
}

}  // namespace assetgen
