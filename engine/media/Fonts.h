#pragma once
// The real text renderer. TrueType labels open their font file with SDL_ttf; system-font
// labels get a font from fontconfig (the label's font name as the family, the text's language
// for coverage) and are shaped with HarfBuzz and drawn with FreeType. Both lay text out the
// same way: lines from "\n" and from wrapping at the label's width, each line ordered by a
// bidirectional pass (Arabic and Hebrew right to left, numbers and Latin left to right inside
// them), runs shaped in their direction, so that Arabic comes out joined and in reading order.
// Characters a font lacks fall back to a system font that has them.
//
// Layout is computed at the content scale, so sizes are the same with or without a renderer;
// rasters are drawn at the raster scale (the screen's pixel density when a renderer sets it)
// and labels draw them at their measured size.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/media/TextRenderer.h"

namespace qe {

struct ShapedGlyph {
    uint32_t glyph = 0;    // glyph index in `fontFile`
    uint32_t cluster = 0;  // byte offset of its first character in the line
    float x = 0;           // left edge of the glyph's advance from the line start, in points
    float advance = 0;     // points
    bool rtl = false;      // shaped right to left
    std::string fontFile;
};

struct TextLine {
    std::string text;  // the line's characters in logical order
    float width = 0;   // points
    bool rtl = false;  // the paragraph runs right to left
};

class FontRenderer : public TextRenderer {
  public:
    FontRenderer();
    ~FontRenderer() override;
    FontRenderer(const FontRenderer&) = delete;
    FontRenderer& operator=(const FontRenderer&) = delete;

    Size measure(const std::string& text, const TextStyle& style) override;
    RefPtr<Texture2D> rasterize(const std::string& text, const TextStyle& style) override;

    // Lines after breaking at "\n" and wrapping at style.maxWidth.
    std::vector<TextLine> layoutLines(const std::string& text, const TextStyle& style);
    // The glyphs of one line in visual order (left to right), as drawn.
    std::vector<ShapedGlyph> shapeLine(const std::string& line, const TextStyle& style);

    // Pixels per point of the rasters; 0 (the default) uses the content scale factor.
    void setRasterScale(float pixelsPerPoint);
    float rasterScale() const;

    // The font file fontconfig gives for `family` and text in `lang` ("ar", "en", or empty);
    // empty when fontconfig has no fonts at all.
    std::string systemFontFile(const std::string& family, const std::string& lang);

    struct CacheStats {
        size_t measureHits = 0, measureMisses = 0, rasterHits = 0, rasterMisses = 0, faces = 0;
        size_t digitRuns = 0;  // layouts of digits measured from the digits' advances
    };
    CacheStats cacheStats() const;
    void clearCaches();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// True when the text's first strong character reads right to left (Arabic, Hebrew).
bool isRightToLeftText(const std::string& text);

// The process-wide font renderer, installed with setTextRenderer on first call.
FontRenderer& installFontRenderer();

}  // namespace qe
