// Court figures: the bust of a king, queen or jack drawn upright into a box.
//
// Every figure is built from the same few shapes (robe, collar, neck, head, hair, headwear, a
// held emblem), and each suit dresses them its own way: robe and trim colours, hair, and the
// suit's sign on the chest. Jacks come in two kinds a player must tell apart at a glance: the
// two-eyed jack looks straight out with both eyes open, the one-eyed jack wears an eye patch.
#include "Courts.h"

#include <cmath>

#include "Icons.h"

namespace assetgen {

namespace {

// dressOf fills this by position, so a change in the order of the fields must be made there too.
struct Dress {
    Rgba robe, robeDark, trim, hair, skin;
};

// The number affects only the hair: a king (13) gets his own shade, while queen and jack of a suit
// share one. Any suit other than 's', 'h' and 'd' is dressed as clubs.
Dress dressOf(char suit, int number) {
    const Rgba skin = hex(0xf3c9a0);
    switch (suit) {
        case 's':
            return {hex(0x2b4a9b), hex(0x142657), hex(0xf2c14e),
                    number == 13 ? hex(0x9a9aa2) : hex(0x3b2414), skin};
        case 'h':
            return {hex(0xc0283a), hex(0x6e0f1e), hex(0xf6d36b),
                    number == 13 ? hex(0xd9d6cf) : hex(0x8a3a12), skin};
        case 'd':
            return {hex(0xe07b16), hex(0x8c3f06), hex(0x2b4a9b),
                    number == 13 ? hex(0xb36b2a) : hex(0xe3b54a), skin};
        default:  // clubs
            return {hex(0x2f8a48), hex(0x134d24), hex(0xf2c14e),
                    number == 13 ? hex(0x4a3a30) : hex(0x1d1611), skin};
    }
}

// Here base is the y of the lower edge; y grows downwards, so the crown rises to base - h.
void crown(Canvas& c, double cx, double base, double w, double h, const Dress& d, bool king) {
    cairo_t* cr = c.cr;
    const int points = king ? 5 : 3;
    cairo_new_path(cr);
    cairo_move_to(cr, cx - w / 2, base);
    // Even steps are tips at full height, odd steps are valleys at 45% of it. Both ends are tips,
    // so the king's 5 gives 11 vertices with 6 tips, and the queen's 3 gives 4 tips.
    for (int i = 0; i <= points * 2; ++i) {
        const double x = cx - w / 2 + w * i / (points * 2.0);
        const double y = (i % 2 == 0) ? base - h : base - h * 0.45;
        cairo_line_to(cr, x, y);
    }
    cairo_line_to(cr, cx + w / 2, base);
    cairo_close_path(cr);
    c.fillLinear(0, base - h, 0, base, {{0, hex(0xfff0a8)}, {1, hex(0xc98b1c)}}, true);
    c.stroke(hex(0x6b4206), 0.5);
    // The band runs from 0.22 h above the base to 0.08 h below it and is slightly wider than the
    // crown, which hides the crown's bottom edge.
    c.roundRect({cx - w / 2 - 0.6, base - h * 0.22, w + 1.2, h * 0.3}, 0.8);
    c.fill(hex(0xd9a12c));
    for (int i = 0; i < 3; ++i) {
        c.circle(cx + (i - 1) * w * 0.3, base - h * 0.08, h * 0.09);
        c.fill(i == 1 ? d.robe : hex(0xffffff, 0.9));
    }
    // Uses the same x formula as the outline and visits only even steps, so each ball sits on a
    // tip. Change both loops together.
    for (int i = 0; i <= points * 2; i += 2) {
        c.circle(cx - w / 2 + w * i / (points * 2.0), base - h, h * 0.08);
        c.fill(hex(0xfff6c8));
    }
}

// The cap is lopsided on purpose of shape: 0.58 w to the left of cx and 0.62 w to the right. The
// band spans 0.62 w on both sides and so covers either end.
void cap(Canvas& c, double cx, double base, double w, const Dress& d) {
    cairo_t* cr = c.cr;
    cairo_new_path(cr);
    cairo_move_to(cr, cx - w * 0.58, base);
    cairo_curve_to(cr, cx - w * 0.5, base - w * 0.55, cx + w * 0.55, base - w * 0.6, cx + w * 0.62,
                   base);
    cairo_close_path(cr);
    c.fillLinear(0, base - w * 0.5, 0, base, {{0, lighter(d.robe, 0.25)}, {1, d.robeDark}}, true);
    c.stroke(hex(0x1a1a1a, 0.7), 0.5);
    c.roundRect({cx - w * 0.62, base - w * 0.1, w * 1.24, w * 0.14}, 0.6);
    c.fill(d.trim);
    // A feather sweeping back over the cap.
    cairo_new_path(cr);
    // Two curves leave and return to the same point, forming a closed blade. It reaches cx + w; as
    // w is the head width, 0.36 of the box, the feather stays inside the box.
    cairo_move_to(cr, cx + w * 0.2, base - w * 0.35);
    cairo_curve_to(cr, cx + w * 0.5, base - w * 0.95, cx + w * 0.95, base - w * 0.85, cx + w * 1.0,
                   base - w * 0.55);
    cairo_curve_to(cr, cx + w * 0.75, base - w * 0.65, cx + w * 0.5, base - w * 0.55, cx + w * 0.2,
                   base - w * 0.35);
    c.fill(hex(0xfafafa));
}

// s is half the eye's width. The iris radius, 0.55 s, stays just under the white's half height of
// 0.6 s, so it does not spill over the edge.
void eye(Canvas& c, double x, double y, double s) {
    c.ellipse({x - s, y - s * 0.6, s * 2, s * 1.2});
    c.fill(hex(0xffffff));
    c.circle(x, y, s * 0.55);
    c.fill(hex(0x24324a));
    cairo_new_path(c.cr);
    cairo_move_to(c.cr, x - s * 1.2, y - s * 1.3);
    cairo_line_to(c.cr, x + s * 1.1, y - s * 1.5);
    c.stroke(hex(0x2a1a10), s * 0.55);
}

// The strap comes first so that the patch covers its middle. The patch is larger than an eye's
// white in both directions, 1.25 s by 1.0 s against s by 0.6 s. headW sets only the strap's
// length.
void patch(Canvas& c, double x, double y, double s, double headW) {
    cairo_new_path(c.cr);
    cairo_move_to(c.cr, x - headW * 0.9, y - s * 2.6);
    cairo_line_to(c.cr, x + headW * 0.7, y + s * 1.4);
    c.stroke(hex(0x111111), s * 0.45);
    c.ellipse({x - s * 1.25, y - s * 1.0, s * 2.5, s * 2.0});
    c.fill(hex(0x111111));
}

}  // namespace

// Paints from back to front, so the order of the blocks decides what covers what. Sizes are mostly
// fractions of the box, so the figure scales with it. Numbers 13 and 12 give king and queen; any
// other number gets the jack's cap and halberd.
void drawCourtFigure(Canvas& c, char suit, int number, const Rect& box, bool oneEyed) {
    const Dress d = dressOf(suit, number);
    const double cx = box.cx(), w = box.w, h = box.h;
    // In a box 100 high the head is 27 high and centred at 44, so it spans 30.5 to 57.5, and the
    // shoulder line lies at 70.
    const double headW = w * 0.36, headH = h * 0.27;
    const double headCy = box.y + h * 0.44;
    const double shoulders = box.y + h * 0.70;
    cairo_t* cr = c.cr;

    // The clip holds until the restore at the end, so an early return added in between would leave
    // it on the canvas.
    c.save();
    c.roundRect(box, 2.2);
    cairo_clip(cr);

    // Long hair (queens) falls behind the shoulders.
    if (number == 12) {
        cairo_new_path(cr);
        // Drawn before robe and head so that both cover its inner part, leaving hair visible only
        // at the sides.
        cairo_move_to(cr, cx - headW * 0.62, headCy - headH * 0.2);
        cairo_curve_to(cr, cx - headW * 0.95, headCy + headH * 0.6, cx - headW * 0.9,
                       shoulders + h * 0.05, cx - headW * 0.3, shoulders + h * 0.04);
        cairo_line_to(cr, cx + headW * 0.3, shoulders + h * 0.04);
        cairo_curve_to(cr, cx + headW * 0.9, shoulders + h * 0.05, cx + headW * 0.95,
                       headCy + headH * 0.6, cx + headW * 0.62, headCy - headH * 0.2);
        cairo_close_path(cr);
        c.fill(d.hair);
    }

    // Robe and shoulders.
    cairo_new_path(cr);
    // The outline runs one unit outside the box at the left, right and bottom. The clip cuts those
    // edges off, so the dark stroke shows only along the shoulders.
    cairo_move_to(cr, box.x - 1, box.y + h + 1);
    cairo_line_to(cr, box.x - 1, shoulders + h * 0.12);
    cairo_curve_to(cr, box.x + w * 0.1, shoulders, cx - headW * 0.5, shoulders - h * 0.02,
                   cx - headW * 0.3, shoulders - h * 0.03);
    cairo_line_to(cr, cx + headW * 0.3, shoulders - h * 0.03);
    cairo_curve_to(cr, cx + headW * 0.5, shoulders - h * 0.02, box.x + w * 0.9, shoulders,
                   box.x + w + 1, shoulders + h * 0.12);
    cairo_line_to(cr, box.x + w + 1, box.y + h + 1);
    cairo_close_path(cr);
    c.fillLinear(0, shoulders, 0, box.y + h, {{0, lighter(d.robe, 0.15)}, {1, d.robeDark}}, true);
    c.stroke(hex(0x000000, 0.35), 0.5);
    // The collar: a trim V and the suit's sign on the chest.
    cairo_new_path(cr);
    // The V goes over the robe, and the white disc then goes over the V, so the suit's sign has a
    // plain ground whatever the robe colour.
    cairo_move_to(cr, cx - headW * 0.55, shoulders - h * 0.02);
    cairo_line_to(cr, cx, box.y + h * 0.93);
    cairo_line_to(cr, cx + headW * 0.55, shoulders - h * 0.02);
    c.stroke(d.trim, w * 0.07);
    c.circle(cx, box.y + h * 0.86, w * 0.13);
    c.fill(hex(0xffffff));
    c.circle(cx, box.y + h * 0.86, w * 0.13);
    c.stroke(d.trim, 0.6);
    suitPath(c, suit, cx, box.y + h * 0.86, w * 0.17);
    c.fill(suitColor(suit));

    // Neck and head.
    c.roundRect({cx - headW * 0.22, headCy + headH * 0.3, headW * 0.44, h * 0.1}, 1);
    c.fill(darker(d.skin, 0.08));
    c.ellipse({cx - headW / 2, headCy - headH / 2, headW, headH});
    // The gradient's centre sits up and to the left of the head's centre, which puts the light on
    // that side of the face.
    c.fillRadial(cx - headW * 0.15, headCy - headH * 0.2, 0, headW * 0.8,
                 {{0, lighter(d.skin, 0.2)}, {1, darker(d.skin, 0.1)}}, true);
    c.stroke(hex(0x5a3218, 0.6), 0.45);

    // Hair or beard framing the face.
    if (number == 13) {
        cairo_new_path(cr);
        cairo_move_to(cr, cx - headW * 0.5, headCy);
        // The curve's lowest point is three quarters of the way to its control points: 0.75 * 0.85
        // = 0.64 headH below the head's centre. The chin is at 0.5, so the beard hangs below it.
        // The second curve returns higher up and leaves the face free.
        cairo_curve_to(cr, cx - headW * 0.55, headCy + headH * 0.85, cx + headW * 0.55,
                       headCy + headH * 0.85, cx + headW * 0.5, headCy);
        cairo_curve_to(cr, cx + headW * 0.3, headCy + headH * 0.25, cx - headW * 0.3,
                       headCy + headH * 0.25, cx - headW * 0.5, headCy);
        c.fill(d.hair);
    } else {
        cairo_new_path(cr);
        cairo_move_to(cr, cx - headW * 0.52, headCy);
        // By the same reckoning the hair peaks 0.75 * 0.7 = 0.525 headH above the centre, just
        // over the top of the head at 0.5, so no skin shows above it.
        cairo_curve_to(cr, cx - headW * 0.6, headCy - headH * 0.7, cx + headW * 0.6,
                       headCy - headH * 0.7, cx + headW * 0.52, headCy);
        cairo_curve_to(cr, cx + headW * 0.35, headCy - headH * 0.3, cx - headW * 0.35,
                       headCy - headH * 0.3, cx - headW * 0.52, headCy);
        c.fill(d.hair);
    }

    // The face.
    const double es = headW * 0.09, ey = headCy - headH * 0.05;
    const double lx = cx - headW * 0.2, rx = cx + headW * 0.2;
    eye(c, lx, ey, es);
    // oneEyed counts only for jacks; kings and queens ignore it. The patch replaces the eye at the
    // right of the picture, and the left one is always drawn.
    if (number == 11 && oneEyed)
        patch(c, rx, ey, es, headW);
    else
        eye(c, rx, ey, es);
    cairo_new_path(cr);
    cairo_move_to(cr, cx, ey + es * 0.6);
    cairo_line_to(cr, cx - es * 0.5, ey + es * 2.4);
    cairo_line_to(cr, cx + es * 0.3, ey + es * 2.5);
    c.stroke(hex(0x8a4a2a, 0.8), 0.4);
    cairo_new_path(cr);
    cairo_move_to(cr, cx - es * 1.3, ey + es * 3.5);
    // The control points lie lower than the ends, 4.2 es against 3.5 es, so the mouth curves into
    // a slight smile.
    cairo_curve_to(cr, cx - es * 0.5, ey + es * 4.2, cx + es * 0.5, ey + es * 4.2, cx + es * 1.3,
                   ey + es * 3.5);
    c.stroke(number == 13 ? hex(0x5a2a1a) : hex(0xb8323a), 0.6);
    if (number == 13) {
        // Moustache.
        cairo_new_path(cr);
        // Two halves start from one point between the nose, which ends at 2.5 es, and the mouth at
        // 3.5 es. The second move_to begins a new subpath, so one stroke call draws both.
        cairo_move_to(cr, cx, ey + es * 2.9);
        cairo_curve_to(cr, cx - es * 1.2, ey + es * 2.4, cx - es * 2.0, ey + es * 3.2,
                       cx - es * 2.3, ey + es * 3.9);
        cairo_move_to(cr, cx, ey + es * 2.9);
        cairo_curve_to(cr, cx + es * 1.2, ey + es * 2.4, cx + es * 2.0, ey + es * 3.2,
                       cx + es * 2.3, ey + es * 3.9);
        c.stroke(darker(d.hair, 0.2), es * 0.7);
    }
    if (number == 12) {
        c.circle(cx - headW * 0.33, ey + es * 2.2, es * 0.9);
        c.fill(hex(0xe86a7a, 0.45));
        c.circle(cx + headW * 0.33, ey + es * 2.2, es * 0.9);
        c.fill(hex(0xe86a7a, 0.45));
    }

    // Headwear.
    const double brow = headCy - headH * 0.38;
    if (number == 13)
        crown(c, cx, brow, headW * 1.05, headH * 0.62, d, true);
    else if (number == 12)
        crown(c, cx, brow + headH * 0.02, headW * 0.8, headH * 0.38, d, false);
    else
        cap(c, cx, brow + headH * 0.05, headW, d);

    // A sceptre for the king, a rose for the queen, a halberd for the jack, held at one side.
    const double hx = box.x + w * 0.16, hy0 = box.y + h * 0.2, hy1 = box.y + h * 0.98;
    // The staff is common to all three figures, and its top at hy0 anchors the emblem. Coming
    // after the robe, it stands in front of the shoulder; the queen's is green, as the stem of her
    // rose.
    cairo_new_path(cr);
    cairo_move_to(cr, hx, hy0);
    cairo_line_to(cr, hx, hy1);
    c.stroke(number == 12 ? hex(0x2f7a32) : hex(0xc99a2e), w * 0.045);
    if (number == 13) {
        c.circle(hx, hy0, w * 0.07);
        c.fillRadial(hx - 0.5, hy0 - 0.5, 0, w * 0.08, {{0, hex(0xfff2b0)}, {1, hex(0xc98b1c)}});
    } else if (number == 12) {
        // Five petals, 72 degrees apart. Neighbouring centres are about 0.059 w apart and each
        // radius is 0.055 w, so the petals overlap into one bloom; the yellow centre goes on top.
        for (int i = 0; i < 5; ++i) {
            const double a = i * 2 * M_PI / 5;
            c.circle(hx + std::cos(a) * w * 0.05, hy0 + std::sin(a) * w * 0.05, w * 0.055);
            c.fill(hex(0xd83a5a));
        }
        c.circle(hx, hy0, w * 0.04);
        c.fill(hex(0xf6d36b));
    } else {
        cairo_new_path(cr);
        // The blade's tip is 0.12 w above the staff's top and its base 0.04 w below it, so the
        // blade covers the staff's end.
        cairo_move_to(cr, hx, hy0 - w * 0.12);
        cairo_line_to(cr, hx + w * 0.09, hy0 + w * 0.04);
        cairo_line_to(cr, hx - w * 0.09, hy0 + w * 0.04);
        cairo_close_path(cr);
        c.fill(hex(0xd9dde3));
    }
    // Lifts the clip; without this, whatever is drawn next on the canvas would be cut to this box.
    c.restore();
}

}  // namespace assetgen
