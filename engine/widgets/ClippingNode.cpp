/*
 * Turns a stencil subtree into world-space polygons and draws the node's children between pushing
 * and popping them as a clip. The polygons are gathered again during visit, so a stencil that
 * moves or changes shape takes effect at the next draw. The stencil is outside the child list, so
 * this class holds its own reference to it and passes the enter, exit and cleanup calls on by
 * hand.
 */
#include "engine/widgets/ClippingNode.h"

#include "engine/render/DrawContext.h"
#include "engine/scene/Sprite.h"
#include "engine/widgets/DrawNode.h"

namespace qe {
namespace {

// Walks the stencil tree depth first; a hidden node drops its whole subtree. Nodes that are
// neither DrawNodes nor sprites with a frame add no polygon, but their transforms still carry down
// to their children.
void collect(const Node* n, const Affine& parentWorld, float threshold,
             std::vector<std::vector<Vec2>>& out) {
    if (!n->isVisible()) return;
    Affine world = parentWorld * n->getNodeToParentTransform();
    std::vector<std::vector<Vec2>> local;
    if (auto* d = dynamic_cast<const DrawNode*>(n)) {
        d->collectStencilPolygons(threshold, local);
    } else if (auto* s = dynamic_cast<const Sprite*>(n); s && s->getSpriteFrame()) {
        Size cs = s->getContentSize();
        local.push_back({{0, 0}, {cs.width, 0}, {cs.width, cs.height}, {0, cs.height}});
    }
    for (auto& poly : local) {
        for (Vec2& p : poly) p = world.apply(p);
        out.push_back(std::move(poly));
    }
    for (const Node* c : n->getChildren()) collect(c, world, threshold, out);
}

}  // namespace

ClippingNode* ClippingNode::create() {
    return createAutoreleased<ClippingNode>();
}

ClippingNode* ClippingNode::create(Node* stencil) {
    ClippingNode* c = create();
    c->setStencil(stencil);
    return c;
}

ClippingNode::~ClippingNode() {
    if (stencil_) stencil_->release();
}

void ClippingNode::setStencil(Node* stencil) {
    if (stencil == stencil_) return;
    // Retaining the new stencil before releasing the old one keeps it alive when the old one, for
    // example as its parent, holds the last other reference.
    if (stencil) stencil->retain();
    if (stencil_) {
        if (stencil_->isRunning()) {
            stencil_->onExitTransitionDidStart();
            stencil_->onExit();
        }
        stencil_->release();
    }
    stencil_ = stencil;
    // A stencil set while this node is running has missed the enter calls, so it gets both here;
    // otherwise they reach it through onEnter later.
    if (stencil_ && running_) {
        stencil_->onEnter();
        stencil_->onEnterTransitionDidFinish();
    }
}

std::vector<std::vector<Vec2>> ClippingNode::stencilPolygons(const Affine& world) const {
    std::vector<std::vector<Vec2>> polys;
    if (stencil_) collect(stencil_, world, alphaThreshold_, polys);
    return polys;
}

void ClippingNode::onEnter() {
    Node::onEnter();
    if (stencil_) stencil_->onEnter();
}
void ClippingNode::onEnterTransitionDidFinish() {
    Node::onEnterTransitionDidFinish();
    if (stencil_) stencil_->onEnterTransitionDidFinish();
}
void ClippingNode::onExitTransitionDidStart() {
    // The stencil leaves before the node does, the reverse of the order used on entering.
    if (stencil_) stencil_->onExitTransitionDidStart();
    Node::onExitTransitionDidStart();
}
void ClippingNode::onExit() {
    if (stencil_) stencil_->onExit();
    Node::onExit();
}
void ClippingNode::cleanup() {
    if (stencil_) stencil_->cleanup();
    Node::cleanup();
}

void ClippingNode::visit(DrawContext& ctx, const Affine& parentWorld, uint8_t parentOpacity,
                         Color3B parentColor) {
    if (!visible_) return;
    auto polys = stencilPolygons(parentWorld * getNodeToParentTransform());
    if (polys.empty()) {
        // No shape: nothing lies inside it, everything outside.
        if (inverted_) Node::visit(ctx, parentWorld, parentOpacity, parentColor);
        return;
    }
    ctx.pushClipPolygons(polys, inverted_);
    Node::visit(ctx, parentWorld, parentOpacity, parentColor);
    ctx.popClip();
}

}  // namespace qe
