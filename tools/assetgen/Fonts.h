#pragma once
// Font files: the ones the pictures are drawn with (loaded into a private fontconfig set, so that
// the output does not depend on which other fonts a machine has), and the ones shipped with the
// game under the file names it asks for. All come from Debian's font packages.
#include <string>
#include <vector>

typedef struct _PangoFontMap PangoFontMap;

namespace assetgen {

struct FontFile {
    const char* path;     // installed file
    const char* package;  // Debian package that installs it
};

// Fonts used to draw the pictures. Families: "Noto Sans", "Noto Serif", "Noto Sans Arabic",
// "Noto Kufi Arabic".
inline constexpr FontFile kPictureFonts[] = {
    {"/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf", "fonts-noto-core"},
    {"/usr/share/fonts/truetype/noto/NotoSans-Bold.ttf", "fonts-noto-core"},
    {"/usr/share/fonts/truetype/noto/NotoSerif-Bold.ttf", "fonts-noto-core"},
    {"/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf", "fonts-noto-core"},
    {"/usr/share/fonts/truetype/noto/NotoSansArabic-Bold.ttf", "fonts-noto-core"},
    {"/usr/share/fonts/truetype/noto/NotoKufiArabic-Bold.ttf", "fonts-noto-core"},
};

struct ShippedFont {
    const char* assetPath;  // the name the game asks for
    FontFile source;        // Latin and Arabic coverage
};

inline constexpr ShippedFont kShippedFonts[] = {
    {"fonts/TheSans-Bold.ttf",
     {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", "fonts-dejavu-core"}},
    {"fonts/TheSans-Plain.ttf",
     {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "fonts-dejavu-core"}},
    {"fonts/High School USA Serif.ttf",
     {"/usr/share/fonts/truetype/freefont/FreeSerifBold.ttf", "fonts-freefont-ttf"}},
};

// A pango font map that sees only kPictureFonts. Throws std::runtime_error naming the missing
// file and its package when a font is not installed.
PangoFontMap* makePictureFontMap();

}  // namespace assetgen
