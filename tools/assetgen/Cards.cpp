// Card faces, the card back, the free corners and the piles.
//
// On the board every card lies a quarter turn clockwise, in the hand it stands upright. A face
// therefore carries two indices: a corner index (rank over suit) that reads upright in the hand,
// and a large rank and suit laid out to read upright on the board, which fill most of the card.
#include <cmath>
#include <string>

#include "Art.h"
#include "AssetSizes.h"
#include "Icons.h"
#include "Widgets.h"

namespace assetgen {

namespace {

constexpr double kW = size::kCard.w;
constexpr double kH = size::kCard.h;
constexpr double kRadius = 4.5;

std::string rankText(int n) {
    switch (n) {
        case 1:
            return "A";
        case 11:
            return "J";
        case 12:
            return "Q";
        case 13:
            return "K";
        default:
            return std::to_string(n);
    }
}

// Draws one line with its ink `inkH` tall, squeezed to at most `maxW` wide.
void drawRank(Canvas& c, const std::string& s, double cx, double cy, double inkH, double maxW,
              Rgba col, bool serif = true) {
    double w = 0, h = 0;
    c.inkSize(s, 100, true, serif, w, h);
    const double size = 100 * inkH / h;
    const double natural = w * size / 100;
    const double squeeze = std::min(0.92, maxW / natural);
    TextStyle st;
    st.bold = true;
    st.serif = serif;
    st.color = col;
    c.textAt(s, cx, cy, size, st, squeeze);
}

void cardBody(Canvas& c, Rgba top, Rgba bottom) {
    const Rect r{0.4, 0.4, kW - 0.8, kH - 0.8};
    c.roundRect(r, kRadius);
    c.fillLinear(0, 0, 0, kH, {{0, top}, {1, bottom}});
    c.roundRect(r, kRadius);
    c.stroke(hex(0x6b6b6b), 0.8);
}

// Board orientation: 80 wide, 57.5 tall, drawn so that it reads upright after the card is
// turned a quarter turn clockwise.
void toBoardOrientation(Canvas& c) {
    cairo_matrix_t m;
    cairo_matrix_init(&m, 0, -1, 1, 0, 0, kH);
    cairo_transform(c.cr, &m);
}

void cornerIndex(Canvas& c, char suit, int number, Rgba col) {
    const std::string r = rankText(number);
    drawRank(c, r, 10.5, 12.5, r == "10" ? 12.5 : 14, 15, col, false);
    suitPath(c, suit, 10.5, 28.2, 10);
    c.fill(col);
}

void plainFace(Canvas& c, char suit, int number) {
    const Rgba col = suitColor(suit);
    const bool court = number >= 12;
    cardBody(c, hex(0xffffff), hex(0xf2eee4));
    if (court) {
        c.roundRect({3, 3, kW - 6, kH - 6}, 3);
        c.fillLinear(0, 0, 0, kH, {{0, hex(0xfff7dc)}, {1, hex(0xf3dc9c)}});
        c.roundRect({3, 3, kW - 6, kH - 6}, 3);
        c.stroke(hex(0xc4952c), 0.9);
        c.roundRect({4.6, 4.6, kW - 9.2, kH - 9.2}, 2.2);
        c.stroke(hex(0xc4952c, 0.6), 0.4);
    }
    cornerIndex(c, suit, number, col);

    c.save();
    toBoardOrientation(c);
    const std::string r = rankText(number);
    if (court) {
        // The emblem behind the letter: a crown for the king, a tiara of stars for the queen.
        if (number == 13) {
            drawIcon(c, Icon::Crown, {6, 3, 38, 30}, hex(0xd9a93b, 0.55));
        } else {
            for (int i = 0; i < 3; ++i) {
                c.star(13 + i * 12, 12 - (i == 1 ? 3 : 0), i == 1 ? 7 : 5, i == 1 ? 2.8 : 2, 5);
                c.fill(hex(0xd9a93b, 0.6));
            }
        }
    }
    const bool ten = (r == "10");
    const double rankH = ten ? 30 : (court ? 33 : 37);
    const double rankCy = court ? 33 : 30.5;
    drawRank(c, r, 25, rankCy, rankH, ten ? 41 : 38, col);
    if (number == 6 || number == 9) {
        c.roundRect({15, rankCy + rankH / 2 + 2.2, 20, 2.6}, 1.3);
        c.fill(col);
    }
    suitPath(c, suit, 62.5, 38.5, 27);
    c.fill(col);
    c.restore();
}

void eyeShape(Canvas& c, double cx, double cy, double w, double h) {
    cairo_t* cr = c.cr;
    cairo_new_path(cr);
    cairo_move_to(cr, cx - w / 2, cy);
    cairo_curve_to(cr, cx - w / 4, cy - h * 0.75, cx + w / 4, cy - h * 0.75, cx + w / 2, cy);
    cairo_curve_to(cr, cx + w / 4, cy + h * 0.75, cx - w / 4, cy + h * 0.75, cx - w / 2, cy);
    cairo_close_path(cr);
}

void openEye(Canvas& c, double cx, double cy, double w) {
    const double h = w * 0.62;
    eyeShape(c, cx, cy, w, h);
    c.fill(hex(0xffffff));
    c.circle(cx, cy, h * 0.36);
    c.fill(hex(0x2a6fb8));
    c.circle(cx, cy, h * 0.18);
    c.fill(hex(0x0c0c10));
    c.circle(cx - h * 0.12, cy - h * 0.12, h * 0.08);
    c.fill(hex(0xffffff));
    eyeShape(c, cx, cy, w, h);
    c.stroke(hex(0x111111), 1.1);
    // Brow.
    cairo_new_path(c.cr);
    cairo_move_to(c.cr, cx - w * 0.45, cy - h * 0.72);
    cairo_curve_to(c.cr, cx - w * 0.2, cy - h * 1.05, cx + w * 0.2, cy - h * 1.05, cx + w * 0.45,
                   cy - h * 0.78);
    c.stroke(hex(0x111111), 1.4);
}

void patchedEye(Canvas& c, double cx, double cy, double w) {
    const double h = w * 0.62;
    cairo_new_path(c.cr);
    cairo_move_to(c.cr, cx - w * 0.95, cy - h * 1.15);
    cairo_line_to(c.cr, cx + w * 0.9, cy + h * 0.2);
    c.stroke(hex(0x111111), 1.2);
    c.ellipse({cx - w * 0.42, cy - h * 0.62, w * 0.84, h * 1.24});
    c.fill(hex(0x141414));
    c.ellipse({cx - w * 0.3, cy - h * 0.5, w * 0.3, h * 0.35});
    c.fill(hex(0xffffff, 0.18));
}

void jackFace(Canvas& c, char suit) {
    const bool twoEyed = (suit == 'c' || suit == 'd');
    const Rgba col = suitColor(suit);
    cardBody(c, hex(0xffffff), hex(0xf2eee4));
    const Rect in{3, 3, kW - 6, kH - 6};
    c.roundRect(in, 3);
    if (twoEyed)
        c.fillLinear(0, 0, 0, kH, {{0, hex(0x2fb67d)}, {1, hex(0x0b5a3d)}});
    else
        c.fillLinear(0, 0, 0, kH, {{0, hex(0xd2355a)}, {1, hex(0x5c0b24)}});
    // Rays behind the emblem.
    c.save();
    c.roundRect(in, 3);
    cairo_clip(c.cr);
    for (int i = 0; i < 16; ++i) {
        const double a0 = i * M_PI / 8, a1 = a0 + M_PI / 16;
        cairo_new_path(c.cr);
        cairo_move_to(c.cr, kW / 2, 46);
        cairo_line_to(c.cr, kW / 2 + 80 * std::cos(a0), 46 + 80 * std::sin(a0));
        cairo_line_to(c.cr, kW / 2 + 80 * std::cos(a1), 46 + 80 * std::sin(a1));
        cairo_close_path(c.cr);
        c.fill(hex(0xffffff, 0.07));
    }
    c.restore();
    c.roundRect(in, 3);
    c.stroke(hex(0xf3c652), 1.2);
    // Index tag.
    c.roundRect({2.2, 2.2, 17, 33}, 3);
    c.fill(hex(0xffffff));
    c.roundRect({2.2, 2.2, 17, 33}, 3);
    c.stroke(hex(0xf3c652), 0.8);
    cornerIndex(c, suit, 11, col);
    // A big J in the top right.
    drawRank(c, "J", 39, 18, 22, 20, hex(0xffe9a6));
    // The eyes.
    c.roundRect({7, 36, kW - 14, 21}, 10);
    c.fill(hex(0xf6dfb9));
    c.roundRect({7, 36, kW - 14, 21}, 10);
    c.stroke(hex(0x3a2206), 0.9);
    if (twoEyed) {
        openEye(c, 19.5, 47.5, 15);
        openEye(c, 38, 47.5, 15);
    } else {
        openEye(c, 19.5, 47.5, 15);
        patchedEye(c, 38, 47.5, 15);
    }
    // What the jack does: a chip with a plus (place anywhere) or a cross (remove).
    const double cx = kW / 2, cy = 67.5, r = 7.5;
    chip(c, cx, cy, r, twoEyed ? hex(0xf2b632) : hex(0x9aa3ad));
    drawIcon(c, twoEyed ? Icon::Plus : Icon::Cross, {cx - 4.6, cy - 4.6, 9.2, 9.2},
             twoEyed ? hex(0x0b5a3d) : hex(0x8a0f2c));
}

void freeCorner(Canvas& c) {
    cardBody(c, hex(0xffffff), hex(0xf2eee4));
    const Rect in{2.5, 2.5, kW - 5, kH - 5};
    c.roundRect(in, 3.5);
    c.fillRadial(kW / 2, kH / 2, 0, kH * 0.6, {{0, hex(0x2a9a5e)}, {1, hex(0x0a4327)}});
    c.roundRect(in, 3.5);
    c.stroke(hex(0xf3c652), 1.2);
    c.roundRect(in.inset(2.2), 2);
    c.stroke(hex(0xf3c652, 0.5), 0.5);
    const double cx = kW / 2, cy = kH / 2;
    c.circle(cx, cy, 22);
    c.stroke(hex(0xf3c652, 0.85), 1.4);
    c.shadow([&] { c.star(cx, cy + 0.8, 19, 8, 5); }, hex(0x000000, 0.5), 1.5);
    c.star(cx, cy, 19, 8, 5);
    c.fillRadial(cx, cy - 5, 0, 20, {{0, hex(0xfff4b0)}, {0.6, hex(0xf4c13d)}, {1, hex(0xc7861a)}});
    c.star(cx, cy, 19, 8, 5);
    c.stroke(hex(0x7a4a08), 0.7);
    for (int i = 0; i < 4; ++i) {
        const double sx = (i % 2) ? kW - 10 : 10, sy = (i / 2) ? kH - 10 : 10;
        c.star(sx, sy, 4.2, 1.7, 5);
        c.fill(hex(0xf3c652));
    }
}

}  // namespace

void drawBackAt(Canvas& c) {
    const Rect r{0.4, 0.4, kW - 0.8, kH - 0.8};
    c.roundRect(r, kRadius);
    c.fill(hex(0xfdfbf5));
    c.roundRect(r, kRadius);
    c.stroke(hex(0x6b6b6b), 0.8);
    const Rect in{3.2, 3.2, kW - 6.4, kH - 6.4};
    c.roundRect(in, 3);
    c.fillLinear(0, 0, kW, kH, {{0, hex(0x2c3140)}, {1, hex(0x11131a)}});
    c.save();
    c.roundRect(in, 3);
    cairo_clip(c.cr);
    cairo_new_path(c.cr);
    for (double d = -kH; d < kW + kH; d += 6.5) {
        cairo_move_to(c.cr, d, 0);
        cairo_line_to(c.cr, d + kH, kH);
        cairo_move_to(c.cr, d + kH, 0);
        cairo_line_to(c.cr, d, kH);
    }
    c.stroke(hex(0xd9a93b, 0.35), 0.55);
    c.restore();
    c.roundRect(in, 3);
    c.stroke(hex(0xe6b54a), 1.1);
    // Medallion with five chips in a row.
    const double cx = kW / 2, cy = kH / 2;
    c.circle(cx, cy, 17);
    c.fillRadial(cx, cy, 0, 17, {{0, hex(0x3a3f52)}, {1, hex(0x171a22)}});
    c.circle(cx, cy, 17);
    c.stroke(hex(0xe6b54a), 1.4);
    c.circle(cx, cy, 14.2);
    c.stroke(hex(0xe6b54a, 0.5), 0.5);
    for (int i = -2; i <= 2; ++i) {
        c.circle(cx + i * 5.6, cy - i * 5.6, 2.6);
        c.fillRadial(cx + i * 5.6 - 0.8, cy - i * 5.6 - 0.8, 0, 3,
                     {{0, hex(0xfff2b8)}, {1, hex(0xd49a2a)}});
    }
}

void drawCardFace(Canvas& c, char suit, int number) {
    if (suit == 'j')
        freeCorner(c);
    else if (number == 11)
        jackFace(c, suit);
    else
        plainFace(c, suit, number);
}

void drawCardBack(Canvas& c) {
    drawBackAt(c);
}

void drawBundleFan(Canvas& c, int cards, double spread) {
    // Backs fanned about a pivot just below the picture, each card 0.8 of the picture tall.
    const double s = c.h * 0.8 / kH;
    for (int i = 0; i < cards; ++i) {
        const double t = cards == 1 ? 0 : (i / double(cards - 1) - 0.5);
        c.save();
        c.translate(c.w / 2, c.h * 1.02);
        c.rotate(t * spread * M_PI / 180);
        c.scale(s, s);
        c.translate(-kW / 2, -kH * 1.03);
        c.shadow([&] { c.roundRect({0, 1, kW, kH}, kRadius); }, hex(0x000000, 0.35), 1.5);
        drawBackAt(c);
        c.restore();
    }
}

void drawBundleStack(Canvas& c, int layers, bool askew) {
    const double s = std::min(c.w / (kW + layers * 1.2 + 2), c.h / (kH + layers * 1.2 + 2));
    for (int i = layers - 1; i >= 0; --i) {
        c.save();
        const double off = i * 1.1;
        c.translate(c.w / 2 + off * (askew ? 0.4 : 0.15), c.h / 2 + off);
        if (askew) c.rotate(((i * 37) % 7 - 3) * 0.018);
        c.scale(s, s);
        c.translate(-kW / 2, -kH / 2 - layers * 0.5);
        if (i == layers - 1)
            c.shadow([&] { c.roundRect({0, 1.5, kW, kH}, kRadius); }, hex(0x000000, 0.45), 2);
        drawBackAt(c);
        c.restore();
    }
}

}  // namespace assetgen
