#pragma once
// Text labels: TrueType (a font file) or the system font (complex scripts such as Arabic).
#include <string>

#include "engine/media/Texture.h"
#include "engine/render/DrawContext.h"
#include "engine/scene/Node.h"

namespace qe {

enum class TextHAlignment { LEFT, CENTER, RIGHT };
enum class TextVAlignment { TOP, CENTER, BOTTOM };

class Label : public Node {
  public:
    static Label* createWithTTF(const std::string& text, const std::string& fontFile,
                                float fontSize, const Size& dimensions = Size(),
                                TextHAlignment h = TextHAlignment::LEFT,
                                TextVAlignment v = TextVAlignment::TOP);
    static Label* createWithSystemFont(const std::string& text, const std::string& font,
                                       float fontSize, const Size& dimensions = Size(),
                                       TextHAlignment h = TextHAlignment::LEFT,
                                       TextVAlignment v = TextVAlignment::TOP);

    void setString(const std::string& text);
    const std::string& getString() const { return text_; }
    std::string getDisplayText() const override { return text_; }
    void setAlignment(TextHAlignment h) { setHorizontalAlignment(h); }
    void setAlignment(TextHAlignment h, TextVAlignment v) {
        setHorizontalAlignment(h);
        setVerticalAlignment(v);
    }
    void setHorizontalAlignment(TextHAlignment h);
    void setVerticalAlignment(TextVAlignment v) { vAlign_ = v; }
    TextHAlignment getHorizontalAlignment() const { return hAlign_; }
    void setDimensions(float w, float h);
    const Size& getDimensions() const { return dimensions_; }
    void setTextColor(const Color4B& c) {
        setColor({c.r, c.g, c.b});
        setOpacity(c.a);
    }
    float getFontSize() const { return style_.fontSize; }
    void setFontSize(float s);
    const std::string& getFontName() const { return style_.fontFile; }
    bool isSystemFont() const { return style_.systemFont; }
    const TextStyle& getStyle() const { return style_; }

    void draw(DrawContext& ctx, const Affine& world, uint8_t opacity, Color3B color) override;

    void initWithStyle(const std::string& text, const TextStyle& style, const Size& dim,
                       TextHAlignment h, TextVAlignment v);

    // A label shows at most kMaxTextBytes of its text and rasterises at most kMaxRasterSide
    // pixels a side and kMaxRasterPixels in all: longer texts (from outside) are cut with an
    // ellipsis. `measured` gets the size of what is shown.
    static constexpr size_t kMaxTextBytes = 4096;
    static constexpr double kMaxRasterSide = 8192, kMaxRasterPixels = 8.0 * 1024 * 1024;
    static std::string capText(const std::string& text, const TextStyle& style, Size* measured);

  private:
    void relayout();
    std::string text_;
    TextStyle style_;
    Size dimensions_;
    Size textSize_;
    TextHAlignment hAlign_ = TextHAlignment::LEFT;
    TextVAlignment vAlign_ = TextVAlignment::TOP;
    RefPtr<Texture2D> raster_;
    bool rasterDirty_ = true;
};

}  // namespace qe
