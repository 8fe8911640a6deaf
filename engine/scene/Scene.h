/*
 * Declares window-sized containers and a coloured rectangle on top of the node class. Their
 * create() functions return autoreleased objects, so a caller that stores the pointer must retain
 * it.
 */
#pragma once
// Scenes, layers and colour layers.
#include "engine/scene/Node.h"

namespace qe {

class Scene : public Node {
  public:
    static Scene* create();
    bool init() override;
};

class Layer : public Node {
  public:
    static Layer* create();
    bool init() override;
};

class LayerColor : public Layer {
  public:
    static LayerColor* create(const Color4B& color);
    static LayerColor* create(const Color4B& color, float width, float height);
    // Runs Layer::init() itself, then replaces the window size with the given one.
    bool initWithColor(const Color4B& color, float width, float height);
    void draw(DrawContext& ctx, const Affine& world, uint8_t opacity, Color3B color) override;
};

}  // namespace qe
