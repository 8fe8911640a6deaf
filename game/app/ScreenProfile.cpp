/*
 * Sorts a screen by its width-to-height ratio into one of three bands and derives from the band
 * the picture folders and scale factors for the launch. A ratio outside the bands borrows the
 * nearest one and shrinks its layout scale to fit.
 */
#include "game/app/ScreenProfile.h"

#include <algorithm>

float aspectRatio(float widthPx, float heightPx) {
    return widthPx / heightPx;
}

namespace {

// Band A takes the smaller of the two ratios, B and C the larger. For A the content scale is
// min(640/320, 1136/480) = 2 and the screen scale min(1136/1024, 640/768) = 0.83. B gives 2 and
// 0.94, C gives 2.4 and 1.
ScreenProfile band(char b) {
    ScreenProfile p;
    p.band = b;
    switch (b) {
        case 'A':
            p.searchPaths = {kWideResources.directory, kTabletResources.directory};
            p.contentScaleFactor = std::min(kWideResources.height / kDesignHeight,
                                            kWideResources.width / kDesignWidth);
            p.screenScale = std::min(kWideResources.width / kTabletResources.width,
                                     kWideResources.height / kTabletResources.height);
            p.deviceProfile = "Iphone6+";
            break;
        case 'B':
            p.searchPaths = {kClassicResources.directory, kTabletResources.directory};
            p.contentScaleFactor = std::max(kClassicResources.width / kDesignWidth,
                                            kClassicResources.height / kDesignHeight);
            p.screenScale = std::max(kClassicResources.width / kTabletResources.width,
                                     kClassicResources.height / kTabletResources.height);
            p.deviceProfile = "Iphone4S";
            break;
        default:
            p.searchPaths = {kTabletResources.directory};
            p.contentScaleFactor = std::max(kTabletResources.width / kDesignWidth,
                                            kTabletResources.height / kDesignHeight);
            p.screenScale = std::max(kTabletResources.width / kTabletResources.width,
                                     kTabletResources.height / kTabletResources.height);
            p.deviceProfile = "IpadAir";
    }
    p.searchPaths.push_back("fonts");
    return p;
}

}  // namespace

ScreenProfile chooseScreenProfile(float widthPx, float heightPx) {
    // Rounding decides the edges: 1400 x 1000 gives a float just under 1.4, so it falls in band C,
    // not B.
    const double r = aspectRatio(widthPx, heightPx);  // float quotient, double comparisons
    if (r >= 1.65 && r <= 1.8) return band('A');
    if (r >= 1.4 && r < 1.65) return band('B');
    if (r >= 1.2 && r < 1.4) return band('C');
    // A 2400 x 1080 screen has ratio 2.22, so it borrows band A and its scale drops from 0.83 to
    // 0.83 x 1.8 / 2.22 = 0.675.
    ScreenProfile p = band(r > 1.8 ? 'A' : 'C');
    // The nearest band's pictures, drawn smaller by as much as the visible area is shorter
    // (wider screens) or narrower (squarer screens) than at that band's edge, so that every
    // screen's layout stays on screen.
    p.screenScale *= static_cast<float>(r > 1.8 ? 1.8 / r : r / 1.2);
    // The letter is saved before `band` is cleared to mark the missing match.
    p.fallbackBand = p.band;
    p.band = 0;
    return p;
}
