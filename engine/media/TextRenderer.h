#pragma once
// Text measuring and rasterizing behind an interface: the font module provides the real one;
// until it is installed an estimate keeps layouts working.
#include <string>

#include "engine/base/Ref.h"
#include "engine/media/Texture.h"
#include "engine/render/DrawContext.h"

namespace qe {

class TextRenderer {
  public:
    virtual ~TextRenderer() = default;
    // Size in design points of the laid-out text.
    virtual Size measure(const std::string& text, const TextStyle& style) = 0;
    // White text on transparent pixels at the current content scale; nullptr on failure.
    virtual RefPtr<Texture2D> rasterize(const std::string& text, const TextStyle& style) = 0;
};

TextRenderer& textRenderer();
void setTextRenderer(TextRenderer* renderer);  // not owned; nullptr restores the estimate

}  // namespace qe
