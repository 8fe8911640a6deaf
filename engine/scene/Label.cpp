/*
 * Turns a string and a style into a cached raster and draws it as one quad inside the node's
 * content box. Changes to the text, width, horizontal alignment or font size run through relayout,
 * which caps and measures the text, sets the content size and marks the raster stale. The raster
 * is rebuilt by the next draw that has something to show, so several changes between two frames
 * cost one rasterisation.
 */
#include "engine/scene/Label.h"

#include <algorithm>

#include "engine/director/Director.h"
#include "engine/media/Fonts.h"
#include "engine/media/TextRenderer.h"

namespace qe {
namespace {

// Pixels per point of the rasters labels get.
float pixelsPerPoint() {
    if (auto* fonts = dynamic_cast<FontRenderer*>(&textRenderer())) return fonts->rasterScale();
    return std::max(1.f, Director::getInstance().getContentScaleFactor());
}

// The first `bytes` bytes of `text` cut back to a whole UTF-8 character, with an ellipsis.
std::string cutWithEllipsis(const std::string& text, size_t bytes) {
    while (bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80) --bytes;
    // Backing up to a lead byte keeps characters whole: a two-byte letter cut at byte 1 is dropped
    // entirely. The ellipsis adds three bytes.
    return text.substr(0, bytes) + "\xE2\x80\xA6";
}

}  // namespace

std::string Label::capText(const std::string& text, const TextStyle& style, Size* measured) {
    std::string shown = text.size() > kMaxTextBytes ? cutWithEllipsis(text, kMaxTextBytes) : text;
    Size size = textRenderer().measure(shown, style);
    // Cut in proportion to the overflow until the raster fits; a few rounds at most.
    const float ppp = pixelsPerPoint();
    for (int round = 0; round < 8; ++round) {
        const double w = double(size.width) * ppp, h = double(size.height) * ppp;
        // The worst of three ratios: a 16384 by 100 pixel raster is 2 times too wide, though its
        // area would fit.
        const double over =
            std::max({w / kMaxRasterSide, h / kMaxRasterSide, w * h / kMaxRasterPixels, 0.0});
        if (over <= 1 || shown.size() <= 3) break;
        // With 1003 bytes and an overflow of 2 this keeps 1000 / 2 * 0.9 = 450 bytes; the 0.9 is a
        // margin for uneven glyph widths.
        const size_t keep = static_cast<size_t>(double(shown.size() - 3) / over * 0.9);
        // Size - 4 plus the ellipsis is one byte less than before, so each round shortens the
        // text. The break above rules out underflow.
        shown = cutWithEllipsis(shown, std::min(keep, shown.size() - 4));
        size = textRenderer().measure(shown, style);
    }
    if (measured) *measured = size;
    return shown;
}

void Label::initWithStyle(const std::string& text, const TextStyle& style, const Size& dim,
                          TextHAlignment h, TextVAlignment v) {
    setAnchorPoint({0.5f, 0.5f});
    style_ = style;
    vAlign_ = v;
    hAlign_ = h;
    style_.hAlign = static_cast<int>(h);
    dimensions_ = dim;
    // The box width and alignment arguments replace whatever the passed style held.
    style_.maxWidth = dim.width;
    text_ = text;
    relayout();
}

static Label* makeLabel(const std::string& text, const std::string& font, float size,
                        const Size& dim, TextHAlignment h, TextVAlignment v, bool system) {
    auto* l = new Label();
    TextStyle st;
    st.fontFile = font;
    st.fontSize = size;
    st.systemFont = system;
    l->initWithStyle(text, st, dim, h, v);
    l->autorelease();
    return l;
}

Label* Label::createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                            const Size& dimensions, TextHAlignment h, TextVAlignment v) {
    return makeLabel(text, fontFile, fontSize, dimensions, h, v, false);
}
Label* Label::createWithSystemFont(const std::string& text, const std::string& font, float fontSize,
                                   const Size& dimensions, TextHAlignment h, TextVAlignment v) {
    return makeLabel(text, font, fontSize, dimensions, h, v, true);
}

void Label::setString(const std::string& text) {
    // Compares with the capped text that relayout stored, not with the string once passed in.
    if (text == text_) return;  // the layout holds
    text_ = text;
    relayout();
}
void Label::setHorizontalAlignment(TextHAlignment h) {
    hAlign_ = h;
    // Kept twice: the style goes to the text renderer, while hAlign_ places the quad in draw.
    style_.hAlign = static_cast<int>(h);
    relayout();
}
void Label::setDimensions(float w, float h) {
    dimensions_ = {w, h};
    style_.maxWidth = w;
    relayout();
}
void Label::setFontSize(float s) {
    style_.fontSize = s;
    relayout();
}

void Label::relayout() {
    text_ = capText(text_, style_, &textSize_);
    Size box = textSize_;
    // Each side is fixed on its own: dimensions 200 by 0 around text of 150 by 24 give a box of
    // 200 by 24.
    if (dimensions_.width > 0) box.width = dimensions_.width;
    if (dimensions_.height > 0) box.height = dimensions_.height;
    setContentSize(box);
    rasterDirty_ = true;
}

void Label::draw(DrawContext& ctx, const Affine& world, uint8_t opacity, Color3B color) {
    if (text_.empty() || opacity == 0) return;
    if (rasterDirty_) {
        raster_ = textRenderer().rasterize(text_, style_);
        rasterDirty_ = false;
    }
    // A failed rasterisation is not retried each frame, since the flag is already cleared; the
    // next relayout allows another try.
    if (!raster_) return;
    // Rasters may be denser than the content scale: draw them at the measured size.
    Size ts = textSize_;
    // With y up, text 24 high in a box of 40 sits at y 16 for top, 8 for centre and 0 for bottom.
    float x = 0, y = contentSize_.height - ts.height;  // top
    if (hAlign_ == TextHAlignment::CENTER)
        x = (contentSize_.width - ts.width) / 2;
    else if (hAlign_ == TextHAlignment::RIGHT)
        x = contentSize_.width - ts.width;
    if (vAlign_ == TextVAlignment::CENTER)
        y = (contentSize_.height - ts.height) / 2;
    else if (vAlign_ == TextVAlignment::BOTTOM)
        y = 0;
    drawQuad(ctx, raster_.get(), world, Rect(x, y, ts.width, ts.height), Rect(0, 0, 1, 1),
             Color4B{color.r, color.g, color.b, opacity});
}

}  // namespace qe
