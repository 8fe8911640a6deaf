// The gameplay table: felt and rim, chips, seats, counters, avatars, particles.
#include <cmath>

#include "Art.h"
#include "AssetSizes.h"
#include "Icons.h"
#include "Widgets.h"

namespace assetgen {

namespace {

// Paints the table and the pieces on it with cairo, each drawing function filling the canvas it is
// given from back to front. Sizes come mostly from the canvas width and height, with a few fixed
// margins and some shared constants. The chip, its dimmed form and the sequence marker share one
// radius factor, so they line up on canvases of equal width. Chips and seat rings take their
// colour from one lookup, where 1 is green, 2 is blue and other numbers are red.
Rgba chipColour(int i) {
    switch (i) {
        case 1:
            return hex(0x2aa84a);  // green
        case 2:
            return hex(0x2d6fd8);  // blue
        default:
            return hex(0xd8372f);  // red
    }
}

// Draws 70 wavy lines across r. A line can sway up to 2.6 units from its base height and leave r,
// so the caller has to set the clip first. The same seed gives the same random sequence.
void woodGrain(Canvas& c, const Rect& r, uint32_t seed) {
    cairo_save(c.cr);
    uint32_t s = seed;
    auto rnd = [&] {
        s = s * 1664525u + 1013904223u;
        // The low 8 bits are dropped because they are the least random in this kind of generator.
        // The remaining 24 give a value from 0 up to but not including 1.
        return (s >> 8) / double(1 << 24);
    };
    for (int i = 0; i < 70; ++i) {
        const double y0 = r.y + rnd() * r.h;
        const double amp = 0.6 + rnd() * 1.6;
        const double ph = rnd() * 6.28;
        cairo_new_path(c.cr);
        for (double x = r.x; x <= r.x + r.w; x += 4) {
            const double y = y0 + amp * std::sin(x * 0.035 + ph) + 0.4 * std::sin(x * 0.21 + ph);
            if (x == r.x)
                cairo_move_to(c.cr, x, y);
            else
                cairo_line_to(c.cr, x, y);
        }
        c.stroke(hex(rnd() < 0.5 ? 0x3b1f0b : 0xe0a86a, 0.10 + rnd() * 0.12), 0.3 + rnd() * 0.7);
    }
    cairo_restore(c.cr);
}

}  // namespace

void drawTable(Canvas& c) {
    const Rect all = c.bounds();
    const double rim = size::kTableRim;
    c.shadow([&] { c.roundRect(all.inset(3), 24); }, hex(0x000000, 0.6), 5, 0, 2);
    // Rim.
    c.roundRect(all.inset(1), 24);
    c.fillLinear(0, 0, 0, c.h, {{0, hex(0xa8683a)}, {0.5, hex(0x7c4623)}, {1, hex(0x5a2f14)}},
                 true);
    cairo_save(c.cr);
    // The clip is made from the rim outline, so the fill above must leave that path in place. The
    // save and restore around it keep the clip from cutting off the felt and the mat.
    cairo_clip_preserve(c.cr);
    woodGrain(c, all, 7);
    cairo_restore(c.cr);
    c.roundRect(all.inset(1), 24);
    c.stroke(hex(0x2e1606), 1.2);
    c.roundRect(all.inset(2.6), 22.5);
    c.stroke(hex(0xf0b878, 0.45), 0.8);
    // Felt.
    const Rect felt = all.inset(rim);
    // The dark edge reaches 1.2 beyond the felt and its corner radius is larger by the same 1.2,
    // so the border keeps an even width round the corners.
    c.roundRect(felt.inset(-1.2), 14.2);
    c.fill(hex(0x2a1305));
    c.roundRect(felt, 13);
    c.fillRadial(felt.cx(), felt.cy(), 0, felt.w * 0.62,
                 {{0, hex(0x23995a)}, {0.6, hex(0x15793f)}, {1, hex(0x0b5029)}}, true);
    c.grain(11, 0.07, true);
    // Drops any path left from the felt, so the shading strokes only the outline added next.
    cairo_new_path(c.cr);
    // Shade where the felt meets the rim.
    c.roundRect(felt, 13);
    c.strokeLinear(0, felt.y, 0, felt.y + felt.h,
                   {{0, hex(0x000000, 0.45)}, {0.15, hex(0x000000, 0.1)}, {1, hex(0x000000, 0.2)}},
                   2.2);
    c.roundRect(felt.inset(4.5), 9);
    c.stroke(hex(0xf3d27a, 0.35), 0.6);
    // A mat under the board (cells start at 5 % of the width and 6.5 % of the height).
    const Rect board{c.w * 0.05, c.h * 0.065, 10 * size::kCardScale * size::kCard.h,
                     10 * size::kCardScale * size::kCard.w};
    c.roundRect(board.inset(-3.2), 4);
    c.fill(hex(0x06361b, 0.55));
    c.roundRect(board.inset(-3.2), 4);
    c.stroke(hex(0xf3d27a, 0.45), 0.7);
}

void drawGameplayBackground(Canvas& c) {
    darkBackground(c, hex(0x1b3346), hex(0x0b1520), true);
}

void drawGrid(Canvas& c) {
    // The invisible table layer; a faint grid helps when it is made visible while debugging.
    cairo_new_path(c.cr);
    // All lines go into one path with a single stroke, so crossings are no brighter than the
    // lines. A canvas 100 wide gets lines at 0, 20 and so on up to 100, both edges included.
    for (double x = 0; x <= c.w; x += 20) {
        cairo_move_to(c.cr, x, 0);
        cairo_line_to(c.cr, x, c.h);
    }
    for (double y = 0; y <= c.h; y += 20) {
        cairo_move_to(c.cr, 0, y);
        cairo_line_to(c.cr, c.w, y);
    }
    c.stroke(hex(0xffffff, 0.08), 0.5);
}

void drawChip(Canvas& c, int i) {
    // The radius is 0.45 of the width, which leaves 5 % free on each side. The dimmed chip and the
    // sequence marker repeat this factor and must change with it.
    chip(c, c.w / 2, c.h / 2, c.w * 0.45, chipColour(i));
}

void drawDimmedChip(Canvas& c) {
    const double cx = c.w / 2, cy = c.h / 2, r = c.w * 0.45;
    c.circle(cx, cy, r);
    c.fill(hex(0x000000, 0.35));
    c.circle(cx, cy, r * 0.92);
    const double dash[2] = {2.2, 1.8};
    cairo_set_dash(c.cr, dash, 2, 0);
    c.stroke(hex(0xffffff, 0.55), 1.3);
    // The dash setting stays on the cairo context, so without this reset the inner circle would be
    // dashed as well.
    cairo_set_dash(c.cr, nullptr, 0, 0);
    c.circle(cx, cy, r * 0.55);
    c.stroke(hex(0xffffff, 0.3), 1);
    c.star(cx, cy, r * 0.36, r * 0.15, 5);
    c.fill(hex(0xffffff, 0.25));
}

void drawSequenceMarker(Canvas& c) {
    // Lies over a chip and leaves its colour showing: a gold rim on the chip's edge and a small
    // gold star in the middle.
    const double cx = c.w / 2, cy = c.h / 2, r = c.w * 0.45;
    c.shadow(
        [&] {
            cairo_new_path(c.cr);
            cairo_arc(c.cr, cx, cy, r + 0.6, 0, 2 * M_PI);
            cairo_arc_negative(c.cr, cx, cy, r * 0.86, 2 * M_PI, 0);
        },
        hex(0xfff1a0, 0.8), 1.2);
    cairo_new_path(c.cr);
    cairo_arc(c.cr, cx, cy, r * 0.98, 0, 2 * M_PI);
    // The inner circle runs the opposite way to the outer one, so the fill leaves a hole and the
    // chip shows through. On a canvas 40 wide, r is 18 and the gold ring lies between about 15.5
    // and 17.6.
    cairo_arc_negative(c.cr, cx, cy, r * 0.86, 2 * M_PI, 0);
    c.fill(hex(0xf4c542));
    c.shadow([&] { c.star(cx, cy + 0.5, r * 0.36, r * 0.16, 5); }, hex(0x000000, 0.55), 1);
    c.star(cx, cy, r * 0.36, r * 0.16, 5);
    c.fillRadial(cx, cy - 2, 0, r * 0.4, {{0, hex(0xfff6c8)}, {1, hex(0xe0a42a)}});
    c.star(cx, cy, r * 0.36, r * 0.16, 5);
    c.stroke(hex(0x7a4a08), 0.5);
}

void drawCellTarget(Canvas& c) {
    // A glowing gold frame with a light wash, card-sized, so the face still reads through it.
    const Rect r = c.bounds().inset(2.6);
    c.roundRect(r, 4);
    // The wide, half-clear stroke is the glow. It goes down first so that the wash and the solid
    // frame lie over it.
    c.stroke(hex(0xffe066, 0.5), 6);
    c.roundRect(r, 4);
    c.fill(hex(0xffe98a, 0.3));
    c.roundRect(r, 4);
    c.stroke(hex(0xffb400), 3.4);
    c.roundRect(r.inset(1.6), 3);
    c.stroke(hex(0xfff6c8, 0.9), 0.7);
}

void drawSeatRing(Canvas& c, int i) {
    const Rgba col = chipColour(i);
    const double cx = c.w / 2, cy = c.h / 2;
    // Measured from the seat size and not from this canvas, so changing the canvas moves the
    // centre but leaves the ring the same size. A seat 100 wide gives a radius of 35.5.
    const double r = size::kSeat.w * 0.3 + 5.5;  // just outside the seat's photo ring
    c.shadow(
        [&] {
            // The glow shape reaches 3.5 outside the ring line but only 2.5 inside, so more of it
            // falls away from the photo.
            cairo_new_path(c.cr);
            cairo_arc(c.cr, cx, cy, r + 3.5, 0, 2 * M_PI);
            cairo_arc_negative(c.cr, cx, cy, r - 2.5, 2 * M_PI, 0);
        },
        lighter(col, 0.3), 3.5);
    cairo_new_path(c.cr);
    cairo_arc(c.cr, cx, cy, r, 0, 2 * M_PI);
    c.stroke(lighter(col, 0.25), 3.2);
    cairo_new_path(c.cr);
    cairo_arc(c.cr, cx, cy, r, 0, 2 * M_PI);
    c.stroke(hex(0xffffff, 0.6), 0.8);
}

void drawSeatFrame(Canvas& c, double ringFraction) {
    photoFrame(c, c.w / 2, c.h / 2, c.w * ringFraction, c.w * 0.065, true);
}

void drawCounterPlate(Canvas& c) {
    const Rect r = c.bounds().inset(1.2);
    c.shadow([&] { c.roundRect(r, r.h * 0.4); }, hex(0x000000, 0.6), 1.5, 0, 0.8);
    c.roundRect(r, r.h * 0.4);
    c.fillLinear(0, r.y, 0, r.y + r.h, {{0, hex(0x3a2a1a)}, {1, hex(0x120b06)}});
    c.roundRect(r, r.h * 0.4);
    c.strokeLinear(0, r.y, 0, r.y + r.h, {{0, hex(0xffe08a)}, {1, hex(0xa0661c)}}, 1.6);
    c.roundRect(r.inset(2.4), r.h * 0.3);
    c.stroke(hex(0xffc028, 0.35), 0.6);
}

void drawAvatarDefault(Canvas& c) {
    cairo_rectangle(c.cr, 0, 0, c.w, c.h);
    c.fillRadial(c.w / 2, c.h * 0.35, 0, c.w * 0.8, {{0, hex(0x8fb3d9)}, {1, hex(0x2f4f7a)}});
    // The icon box ends exactly at the bottom edge (0.14 + 0.86 = 1), so the figure has no gap
    // below it.
    drawIcon(c, Icon::Person, {c.w * 0.1, c.h * 0.14, c.w * 0.8, c.h * 0.86}, hex(0xeef3fa));
}

void drawAvatarComputer(Canvas& c) {
    cairo_rectangle(c.cr, 0, 0, c.w, c.h);
    c.fillRadial(c.w / 2, c.h * 0.35, 0, c.w * 0.8, {{0, hex(0xffc66e)}, {1, hex(0xb4561c)}});
    const Rect f{c.w * 0.15, c.h * 0.2, c.w * 0.7, c.h * 0.7};
    drawIcon(c, Icon::Robot, f, hex(0xf4f6f8));
    // Eyes and mouth.
    c.circle(c.w * 0.38, c.h * 0.55, c.w * 0.075);
    c.fill(hex(0x1f7fd8));
    c.circle(c.w * 0.62, c.h * 0.55, c.w * 0.075);
    c.fill(hex(0x1f7fd8));
    c.roundRect({c.w * 0.36, c.h * 0.7, c.w * 0.28, c.h * 0.06}, c.h * 0.03);
    c.fill(hex(0x4a5562));
}

void drawStatusPhoto(Canvas& c) {
    photoFrame(c, c.w / 2, c.h / 2, c.w * 0.44, c.w * 0.06, true);
}

void drawParticle(Canvas& c) {
    const double cx = c.w / 2, cy = c.h / 2, r = c.w / 2;
    c.circle(cx, cy, r);
    // The outermost stop is the same kind of gold at zero opacity, so the glow fades out at the
    // circle's edge without a visible rim.
    c.fillRadial(cx, cy, 0, r,
                 {{0, hex(0xffffff)}, {0.25, hex(0xfff2c0, 0.85)}, {1, hex(0xffc028, 0)}});
    // A four-pointed sparkle.
    c.star(cx, cy, r * 0.95, r * 0.14, 4);
    c.fill(hex(0xffffff, 0.85));
}

void drawHandPointer(Canvas& c) {
    const Rect r{c.w * 0.06, c.h * 0.02, c.w * 0.88, c.h * 0.96};
    c.save();
    // The save and restore limit this shift to the shadow; the two hands below stay in place.
    c.translate(0.6, 0.8);
    drawIcon(c, Icon::Hand, r, hex(0x000000, 0.45));
    c.restore();
    // A dark copy grown by 0.9 on each side shows round the pale hand as its outline, so it has to
    // be drawn before it.
    drawIcon(c, Icon::Hand, r.inset(-0.9), hex(0x3a2206));
    drawIcon(c, Icon::Hand, r, hex(0xfff3d6));
}

}  // namespace assetgen
