#pragma once
// The one factory of labels, buttons, sprites and frame animations. Each operation makes an
// autoreleased node, applies the caller's scale, position and colour and returns it without
// adding it anywhere; nullptr when the engine could not make it (a missing picture). Callers
// pass scales already multiplied by the screen scale.
#include <string>

#include "engine/base/Types.h"
#include "engine/scene/Menu.h"
#include "engine/scene/Node.h"

namespace qe {
class Label;
class Sequence;
class Sprite;
}  // namespace qe

class KXResouceHelper : public qe::Node {
  public:
    static KXResouceHelper* getSharedInstance();

    // English: a TrueType label from `fontFile` at `fontSize`. Arabic ("LANGUAGE" true, read at
    // every call): a system-font label given the same font name at 1.1 times the size. Either
    // way it fits its text, is aligned left and top, sits at (x, y) and has `color`.
    qe::Label* nodeLabel(const std::string& text, const qe::Color3B& color,
                         const std::string& fontFile, float fontSize, float x, float y);
    // A picture button; scale x, scale y, then position.
    qe::MenuItemImage* nodeButton(const std::string& normalPicture,
                                  const std::string& pressedPicture, float scaleX, float scaleY,
                                  float x, float y, const qe::MenuCallback& callback);
    // A sprite button. An empty pressed picture gives the normal picture tinted grey
    // (128, 128, 128); an empty disabled picture gives no disabled image.
    qe::MenuItemSprite* nodeButtonItemSprite(const std::string& normalPicture,
                                             const std::string& pressedPicture,
                                             const std::string& disabledPicture, float scaleX,
                                             float scaleY, float x, float y,
                                             const qe::MenuCallback& callback);
    // A sprite placed at (x, y), then scaled.
    qe::Sprite* nodeSprite(const std::string& picture, float scaleX, float scaleY, float x,
                           float y);
    qe::Sprite* nodeBackGround(const std::string& picture, float scaleX, float scaleY, float x,
                               float y);
    // Plays the frames "<prefix><n>.png" for n = first..last once, each for `delay` seconds,
    // every frame the size of the sprite's current content; missing pictures are skipped.
    // nullptr (and the log line "Animation Array is NULL") when no frame was made: last
    // below first, no sprite, no picture. `stopCurrent` stops the sprite's actions first.
    // The caller runs the action.
    qe::Sequence* nodeAnimation(qe::Sprite* sprite, const std::string& prefix, int first, int last,
                                float delay, bool stopCurrent);

    static constexpr qe::Color3B kPressedTint{128, 128, 128};
    static constexpr double kArabicFontScale = 1.1;
};
