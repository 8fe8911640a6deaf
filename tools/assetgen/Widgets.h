#pragma once
// The look shared by the pictures: gradient buttons, panels, frames, chips.
#include <string>

#include "Canvas.h"
#include "Icons.h"

namespace assetgen {

struct Palette {
    Rgba top, bottom, border;
};

namespace pal {
inline const Palette kGreen{hex(0x6fdc5c), hex(0x1f8f2f), hex(0x11561b)};
inline const Palette kRed{hex(0xff7a66), hex(0xc0281f), hex(0x74120c)};
inline const Palette kGold{hex(0xffdf6e), hex(0xe8870f), hex(0x8a4a06)};
inline const Palette kBlue{hex(0x6cc4ff), hex(0x1e63c4), hex(0x113a78)};
inline const Palette kPurple{hex(0xc79bff), hex(0x6a35c0), hex(0x3b1a75)};
inline const Palette kTeal{hex(0x5fe0cf), hex(0x108a7d), hex(0x09514a)};
inline const Palette kWood{hex(0xc98a4b), hex(0x7a4520), hex(0x43230c)};
inline const Palette kSlate{hex(0x7d8ea3), hex(0x3b4858), hex(0x1d2530)};
}  // namespace pal

// Colours the game draws its own labels in.
inline const Rgba kGoldText = hex(0xffc028);   // 255, 192, 40 on dark pictures
inline const Rgba kBrownText = hex(0x7f350e);  // 127, 53, 14 on light pictures
inline const Rgba kParchment = hex(0xfbf1d8);
inline const Rgba kParchmentDark = hex(0xe9d3a4);

// A glossy rounded button filling the picture, with an optional icon before the label.
void pillButton(Canvas& c, const Palette& p, const std::string& label, bool withIcon = false,
                Icon icon = Icon::Play);
// A round glossy button with a white icon.
void roundButton(Canvas& c, const Palette& p, Icon icon);
// A glossy body without content, for custom buttons.
void glossyBody(Canvas& c, const Rect& r, double radius, const Palette& p);

// A light parchment panel with a wooden frame; the game writes brown text on it.
void parchmentPanel(Canvas& c, const Rect& r, double radius, double frame = 7);
// A dark translucent panel with a gold edge; the game writes gold text on it.
void darkPanel(Canvas& c, const Rect& r, double radius, double alpha = 0.88);
// A dark background filling the picture (wallpaper behind screens).
void darkBackground(Canvas& c, Rgba top, Rgba bottom, bool pattern);

// A round photo frame: a gold ring at `ringRadius` around a dark disc with a silhouette.
void photoFrame(Canvas& c, double cx, double cy, double ringRadius, double ringWidth,
                bool silhouette);
// A glossy chip of colour `base` filling a circle.
void chip(Canvas& c, double cx, double cy, double r, Rgba base);

// White label with a dark outline, fitted in `box`.
TextStyle buttonText(double size);

}  // namespace assetgen
