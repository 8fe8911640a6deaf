// The icon is drawn on a 64-point square scaled to each pixel size: a wooden rim around the
// felt, the ace of hearts drawn by the card art into its own surface and laid on askew, and
// three chips of one colour in a diagonal line over it (the game's sequence).
#include "AppIcon.h"

#include <pango/pangocairo.h>

#include <cmath>
#include <filesystem>
#include <stdexcept>

#include "Art.h"
#include "AssetSizes.h"
#include "Fonts.h"
#include "Render.h"
#include "Widgets.h"

namespace fs = std::filesystem;

namespace assetgen {

namespace {

constexpr double kBox = 64;  // design points of the icon

cairo_surface_t* cardSurface(double px, PangoFontMap* fonts) {
    const int w = static_cast<int>(std::ceil(size::kCard.w * px));
    const int h = static_cast<int>(std::ceil(size::kCard.h * px));
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(s);
    {
        Canvas card(cr, size::kCard.w, size::kCard.h, px, Lang::En, fonts);
        drawCardFace(card, 'h', 1);
    }
    cairo_destroy(cr);
    return s;
}

void drawIcon(Canvas& c, PangoFontMap* fonts) {
    const Rect all = c.bounds();
    c.roundRect(all.inset(2), 13);
    c.fillLinear(0, 0, 0, c.h, {{0, hex(0xa8683a)}, {0.5, hex(0x7c4623)}, {1, hex(0x5a2f14)}});
    c.roundRect(all.inset(2), 13);
    c.stroke(hex(0x2e1606), 1.4);
    const Rect felt = all.inset(6.5);
    c.roundRect(felt, 9);
    c.fillRadial(felt.cx(), felt.cy(), 0, felt.w * 0.7,
                 {{0, hex(0x23995a)}, {0.6, hex(0x15793f)}, {1, hex(0x0b5029)}});

    // The card, 40 points tall, turned a little to the left.
    const double cardScale = 40 / size::kCard.h;
    cairo_surface_t* card = cardSurface(cardScale * c.px, fonts);
    c.save();
    c.translate(all.cx() - 3, all.cy() - 1);
    c.rotate(-12 * M_PI / 180);
    c.scale(1 / c.px, 1 / c.px);
    cairo_set_source_surface(c.cr, card, -cairo_image_surface_get_width(card) / 2.0,
                             -cairo_image_surface_get_height(card) / 2.0);
    cairo_paint(c.cr);
    c.restore();
    cairo_surface_destroy(card);

    // Three blue chips from the lower left to the upper right.
    for (int i = 0; i < 3; ++i) chip(c, 19 + i * 13, 45 - i * 13, 7.5, hex(0x2d6fd8));
}

}  // namespace

void renderAppIcons(const std::string& outDir) {
    PangoFontMap* fonts = makePictureFontMap();
    for (int n : kAppIconSizes) {
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, n, n);
        cairo_t* cr = cairo_create(s);
        {
            Canvas c(cr, kBox, kBox, n / kBox, Lang::En, fonts);
            drawIcon(c, fonts);
        }
        if (cairo_status(cr) != CAIRO_STATUS_SUCCESS)
            throw std::runtime_error(std::string("app icon: ") +
                                     cairo_status_to_string(cairo_status(cr)));
        cairo_destroy(cr);
        const std::string size = std::to_string(n) + "x" + std::to_string(n);
        writePng(s, fs::path(outDir) / size / "apps" / "quintara.png");
        cairo_surface_destroy(s);
    }
    g_object_unref(fonts);
}

}  // namespace assetgen
