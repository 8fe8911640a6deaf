// Card faces, the card back, the free corners and the piles.
//
// On the board every card lies a quarter turn clockwise, in the hand it stands upright. A face
// therefore has two parts: a strip across the top with a large rank and suit that read upright
// in the hand, and below it the board area, laid out to read upright on the board: a large rank
// over its suit, or a court figure beside a small index.
#include <cmath>
#include <string>

#include "Art.h"
#include "AssetSizes.h"
#include "Courts.h"
#include "Icons.h"
#include "Widgets.h"

namespace assetgen {

namespace {

constexpr double kW = size::kCard.w;
constexpr double kH = size::kCard.h;
constexpr double kRadius = 4.5;
constexpr double kStrip = 29;            // the hand index strip at the top of the face
constexpr double kBoardW = kH - kStrip;  // the board area's width in board orientation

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

// The index that reads upright in the hand: a large rank and its suit across the top strip.
void handIndex(Canvas& c, char suit, int number, Rgba col) {
    const std::string r = rankText(number);
    const bool ten = (r == "10");
    drawRank(c, r, ten ? 16 : 15, kStrip / 2 + 0.5, ten ? 19 : 21, ten ? 27 : 22, col);
    suitPath(c, suit, 43, kStrip / 2 + 0.5, 17);
    c.fill(col);
}

void stripDivider(Canvas& c, Rgba col) {
    cairo_new_path(c.cr);
    cairo_move_to(c.cr, 5, kStrip + 0.5);
    cairo_line_to(c.cr, kW - 5, kStrip + 0.5);
    c.stroke(withAlpha(col, 0.3), 0.6);
}

// A small rank and suit in the board area's top-left corner (board orientation).
void boardCornerIndex(Canvas& c, char suit, int number, Rgba col) {
    drawRank(c, rankText(number), 7, 9.5, 12, 11, col);
    suitPath(c, suit, 7, 21.5, 9);
    c.fill(col);
}

// The board area: the part of the face below the strip, drawn in board orientation (kBoardW
// wide, kW tall).
Rect boardArea() {
    return {0.9, 0.9, kBoardW - 0.9, kW - 1.8};
}

void plainFace(Canvas& c, char suit, int number) {
    const Rgba col = suitColor(suit);
    const bool court = number >= 12;
    cardBody(c, hex(0xffffff), hex(0xf2eee4));
    handIndex(c, suit, number, col);
    stripDivider(c, col);

    c.save();
    toBoardOrientation(c);
    if (court) {
        const Rect a = boardArea();
        c.roundRect(a, 3);
        c.fillLinear(0, 0, kBoardW, 0, {{0, hex(0xfff7dc)}, {1, hex(0xf3dc9c)}});
        c.roundRect(a, 3);
        c.stroke(hex(0xc4952c), 0.8);
        boardCornerIndex(c, suit, number, col);
        drawCourtFigure(c, suit, number, {13.5, 3, kBoardW - 15.5, kW - 6});
    } else {
        const std::string r = rankText(number);
        const bool ten = (r == "10");
        const double rankH = ten ? 24 : 27, rankCy = 19.5;
        drawRank(c, r, kBoardW / 2, rankCy, rankH, ten ? 42 : 36, col);
        if (number == 6 || number == 9) {
            c.roundRect({kBoardW / 2 - 9, rankCy + rankH / 2 + 1.6, 18, 2.2}, 1.1);
            c.fill(col);
        }
        suitPath(c, suit, kBoardW / 2, 46.5, 17);
        c.fill(col);
    }
    c.restore();
}

void jackFace(Canvas& c, char suit) {
    const bool twoEyed = (suit == 'c' || suit == 'd');
    const Rgba col = suitColor(suit);
    const Rgba kind = twoEyed ? hex(0x1f9a66) : hex(0xc42a4c);
    cardBody(c, hex(0xffffff), hex(0xf2eee4));
    // The strip carries the jack's colour so the two kinds differ in the hand too.
    c.roundRect({2.2, 2.2, kW - 4.4, kStrip - 3}, 3);
    c.fill(withAlpha(kind, 0.16));
    handIndex(c, suit, 11, col);
    stripDivider(c, kind);

    c.save();
    toBoardOrientation(c);
    const Rect a = boardArea();
    c.roundRect(a, 3);
    if (twoEyed)
        c.fillLinear(0, 0, 0, kW, {{0, hex(0x2fb67d)}, {1, hex(0x0b5a3d)}});
    else
        c.fillLinear(0, 0, 0, kW, {{0, hex(0xd2355a)}, {1, hex(0x5c0b24)}});
    c.roundRect(a, 3);
    c.stroke(hex(0xf3c652), 1.0);
    // The index on a white tag, and what the jack does: a chip with a plus (place anywhere) or
    // a cross (take away).
    c.roundRect({1.8, 1.8, 11, 25}, 2.2);
    c.fill(hex(0xffffff));
    boardCornerIndex(c, suit, 11, col);
    const double cx = 7.3, cy = 44, r = 5.4;
    chip(c, cx, cy, r, twoEyed ? hex(0xf2b632) : hex(0x9aa3ad));
    drawIcon(c, twoEyed ? Icon::Plus : Icon::Cross, {cx - 3.4, cy - 3.4, 6.8, 6.8},
             twoEyed ? hex(0x0b5a3d) : hex(0x8a0f2c));
    c.roundRect({14, 3, kBoardW - 16, kW - 6}, 2.2);
    c.fill(lighter(kind, 0.62));
    drawCourtFigure(c, suit, 11, {14, 3, kBoardW - 16, kW - 6}, !twoEyed);
    c.restore();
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
