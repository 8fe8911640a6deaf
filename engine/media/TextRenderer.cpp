/*
 * Estimates text size from character counts, and hands out this estimate until setTextRenderer
 * installs another renderer.
 */
#include "engine/media/TextRenderer.h"

#include <algorithm>

namespace qe {
namespace {

class EstimatingTextRenderer : public TextRenderer {
  public:
    Size measure(const std::string& text, const TextStyle& style) override {
        size_t lines = 1, col = 0, widest = 0;
        for (unsigned char c : text) {
            if (c == '\n') {
                ++lines;
                widest = std::max(widest, col);
                col = 0;
            } else if ((c & 0xC0) != 0x80) {
                // UTF-8 continuation bytes (10xxxxxx) are skipped, so a two-byte letter counts as
                // one column.
                ++col;
            }
        }
        widest = std::max(widest, col);
        // "ab\nc" at size 20 has a widest line of 2, giving 2 * 20 * 0.55 = 22 wide and 48 high.
        float w = widest * style.fontSize * 0.55f;
        if (style.maxWidth > 0 && w > style.maxWidth) w = style.maxWidth;
        return {w, lines * style.fontSize * 1.2f};
    }
    RefPtr<Texture2D> rasterize(const std::string&, const TextStyle&) override { return {}; }
};

EstimatingTextRenderer gEstimate;
TextRenderer* gRenderer = nullptr;

}  // namespace

TextRenderer& textRenderer() {
    return gRenderer ? *gRenderer : gEstimate;
}
void setTextRenderer(TextRenderer* r) {
    gRenderer = r;
}

}  // namespace qe
