#pragma once
#include <cairo.h>

#include <filesystem>
#include <string>
#include <vector>

#include "AssetSizes.h"
#include "Catalog.h"

namespace assetgen {

// Writes `s` to `file` through a temporary file, creating its folder.
void writePng(cairo_surface_t* s, const std::filesystem::path& file);

// Every path of a picture set, English and Arabic, sorted.
std::vector<std::string> picturePaths(const std::vector<Picture>& catalog);

// Draws every picture of the catalog at the set's density under <assetRoot>/<set.dir>/.
void renderPictureSet(const PictureSet& set, const std::vector<Picture>& catalog,
                      const PictureTexts& texts, const std::string& assetRoot);

// One PNG per set with every picture and its name, the cards at their size on the band's
// screen, and the gameplay table laid out on that screen; written to <sheetDir>.
void renderSheets(const std::vector<Picture>& catalog, const std::string& assetRoot,
                  const std::string& sheetDir);

}  // namespace assetgen
