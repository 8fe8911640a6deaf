#pragma once
// Court figures for the card faces (Courts.cpp).
#include "Canvas.h"

namespace assetgen {

// The bust of a king (13), queen (12) or jack (11) of `suit`, upright in `box`; a one-eyed
// jack wears an eye patch.
void drawCourtFigure(Canvas& c, char suit, int number, const Rect& box, bool oneEyed = false);

}  // namespace assetgen
