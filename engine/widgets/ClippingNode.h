#pragma once
// Draws its children only inside (or, inverted, outside) the shape of a stencil node. The
// stencil is not a child: it is placed in the clipping node's space and never drawn. Its shape
// is the filled polygons of DrawNodes (those whose fill alpha passes the alpha threshold, when
// the threshold is below 1) and the rectangles of sprites, through the stencil's children too.
#include <vector>

#include "engine/scene/Node.h"

namespace qe {

class ClippingNode : public Node {
  public:
    static ClippingNode* create();
    static ClippingNode* create(Node* stencil);
    ~ClippingNode() override;

    Node* getStencil() const { return stencil_; }
    void setStencil(Node* stencil);
    // 1 (the default) takes every filled shape of the stencil.
    float getAlphaThreshold() const { return alphaThreshold_; }
    void setAlphaThreshold(float t) { alphaThreshold_ = t; }
    bool isInverted() const { return inverted_; }
    void setInverted(bool v) { inverted_ = v; }

    // The stencil's polygons in world space for a clipping node drawn with `world`.
    std::vector<std::vector<Vec2>> stencilPolygons(const Affine& world) const;

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExitTransitionDidStart() override;
    void onExit() override;
    void cleanup() override;
    void visit(DrawContext& ctx, const Affine& parentWorld, uint8_t parentOpacity,
               Color3B parentColor) override;

  private:
    Node* stencil_ = nullptr;
    float alphaThreshold_ = 1;
    bool inverted_ = false;
};

}  // namespace qe
