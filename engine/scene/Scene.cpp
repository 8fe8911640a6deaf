/*
 * Builds window-sized containers and a rectangle filled with one colour. Scenes and layers ask the
 * director for the window size while they initialise, so the director must know it before one is
 * created. The rectangle keeps its fill in the node's own colour and opacity fields, but draw()
 * paints with the values handed to it.
 */
#include "engine/scene/Scene.h"

#include "engine/director/Director.h"
#include "engine/render/DrawContext.h"

namespace qe {

Scene* Scene::create() {
    return createAutoreleased<Scene>();
}
bool Scene::init() {
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint({0.5f, 0.5f});
    setContentSize(Director::getInstance().getWinSize());
    return true;
}

Layer* Layer::create() {
    return createAutoreleased<Layer>();
}
bool Layer::init() {
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint({0.5f, 0.5f});
    setContentSize(Director::getInstance().getWinSize());
    return true;
}

LayerColor* LayerColor::create(const Color4B& color) {
    Size s = Director::getInstance().getWinSize();
    return create(color, s.width, s.height);
}
LayerColor* LayerColor::create(const Color4B& color, float width, float height) {
    auto* l = new LayerColor();
    if (!l->initWithColor(color, width, height)) {
        delete l;
        return nullptr;
    }
    l->autorelease();
    return l;
}
bool LayerColor::initWithColor(const Color4B& c, float width, float height) {
    Layer::init();
    // Layer::init() has just applied the window size, so the requested size has to be set after
    // it.
    setContentSize({width, height});
    setColor({c.r, c.g, c.b});
    setOpacity(c.a);
    // The fill belongs to this rectangle alone; with cascading left on it would also tint and fade
    // the children.
    setCascadeColorEnabled(false);
    setCascadeOpacityEnabled(false);
    return true;
}
void LayerColor::draw(DrawContext& ctx, const Affine& world, uint8_t opacity, Color3B color) {
    if (opacity == 0) return;
    drawQuad(ctx, nullptr, world, Rect(0, 0, contentSize_.width, contentSize_.height),
             Rect(0, 0, 1, 1), Color4B{color.r, color.g, color.b, opacity});
}

}  // namespace qe
