/*
 * Pairs a texture with a rectangle of it, and adds a node that shows one such pair at a time. A
 * sprite may have no frame; getTexture() then returns null and nothing is drawn. References run
 * from sprite to frame to texture, and each destructor releases the one its object holds.
 */
#pragma once
// Sprites and sprite frames.
#include <string>

#include "engine/media/Texture.h"
#include "engine/scene/Node.h"

namespace qe {

// A rectangle of a texture, in design points (origin top-left of the texture).
class SpriteFrame : public Ref {
  public:
    // Gives null when the texture cannot be loaded.
    static SpriteFrame* create(const std::string& file, const Rect& rect);
    static SpriteFrame* createWithTexture(Texture2D* tex, const Rect& rect);
    ~SpriteFrame() override;
    Texture2D* getTexture() const { return texture_; }
    const Rect& getRect() const { return rect_; }
    const std::string& getFileName() const { return file_; }

  private:
    // Retained when the frame is created and released by its destructor.
    Texture2D* texture_ = nullptr;
    Rect rect_;
    // Stays empty for frames made directly from a texture.
    std::string file_;
};

class Sprite : public Node {
  public:
    // nullptr when the picture does not exist.
    static Sprite* create(const std::string& file);
    // Starts without a frame, so it draws nothing until a picture is set.
    static Sprite* create();
    static Sprite* createWithTexture(Texture2D* tex);
    static Sprite* createWithSpriteFrame(SpriteFrame* frame);
    ~Sprite() override;

    bool init() override;
    bool initWithFile(const std::string& file);
    bool initWithTexture(Texture2D* tex);
    bool initWithSpriteFrame(SpriteFrame* frame);

    void setTexture(const std::string& file);
    void setTexture(Texture2D* tex);
    Texture2D* getTexture() const { return frame_ ? frame_->getTexture() : nullptr; }
    void setSpriteFrame(SpriteFrame* frame);
    SpriteFrame* getSpriteFrame() const { return frame_; }
    // Does nothing while the sprite has no frame.
    void setTextureRect(const Rect& rect);
    void setFlippedX(bool f) { flipX_ = f; }
    void setFlippedY(bool f) { flipY_ = f; }
    bool isFlippedX() const { return flipX_; }
    bool isFlippedY() const { return flipY_; }

    const std::string& getPictureName() const override { return picture_; }
    void draw(DrawContext& ctx, const Affine& world, uint8_t opacity, Color3B color) override;

  protected:
    // Retained by setSpriteFrame() and released by the destructor; null until the first picture.
    SpriteFrame* frame_ = nullptr;
    // The last file name received, directly or from a frame that carries one.
    std::string picture_;
    bool flipX_ = false, flipY_ = false;
};

}  // namespace qe
