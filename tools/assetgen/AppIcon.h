#pragma once
// The application's icon for the desktop menus: an ace on the felt with a line of chips, drawn
// with the same art as the game's pictures at every hicolor size.
#include <string>

namespace assetgen {

inline constexpr int kAppIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256, 512};

// Writes <outDir>/<N>x<N>/apps/quintara.png for every size of kAppIconSizes.
void renderAppIcons(const std::string& outDir);

}  // namespace assetgen
