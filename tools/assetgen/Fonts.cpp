/*
 * Creates an empty fontconfig set, adds the listed font files to it and hands it to a new Pango
 * font map, which the caller must release.
 */
#include "Fonts.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <filesystem>
#include <stdexcept>

namespace assetgen {

PangoFontMap* makePictureFontMap() {
    FcConfig* config = FcConfigCreate();
    for (const FontFile& f : kPictureFonts) {
        if (!std::filesystem::exists(f.path) ||
            !FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(f.path))) {
            throw std::runtime_error(std::string("font ") + f.path +
                                     " is missing: install the Debian package " + f.package);
        }
    }
    FcConfigBuildFonts(config);
    // FreeType is asked for by name because the cast below needs a fontconfig-based map.
    PangoFontMap* map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map), config);
    FcConfigDestroy(config);  // the font map keeps its own reference
    return map;
}

}  // namespace assetgen
