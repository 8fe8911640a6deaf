/*
 * Turns picture names, texts and placement values into engine nodes and actions for the screens.
 * The node builders share one pattern: ask the engine to create the object, give up with nullptr
 * if that fails, then set scale, position or colour. nodeBackGround passes straight through to
 * nodeSprite, while nodeAnimation works on a sprite the caller already has and hands back an
 * action to run. No results are cached; the one outside setting read is the language flag in
 * nodeLabel.
 */
#include "game/screens/KXResouceHelper.h"

#include <cstdint>
#include <vector>

#include "engine/actions/Action.h"
#include "engine/base/Log.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "engine/storage/KeyValueStore.h"

// Created on the first call and never deleted, so the pointer stays valid until the process ends.
KXResouceHelper* KXResouceHelper::getSharedInstance() {
    static KXResouceHelper* instance = new KXResouceHelper();
    return instance;
}

qe::Label* KXResouceHelper::nodeLabel(const std::string& text, const qe::Color3B& color,
                                      const std::string& fontFile, float fontSize, float x,
                                      float y) {
    qe::Label* label = nullptr;
    // The flag is read while building, so a label made before a language change keeps its old font
    // and size until the screen builds it again.
    if (qe::KeyValueStore::getInstance().getBoolForKey("LANGUAGE")) {
        // The scale constant is a double, so the product is taken in double and narrowed once: 15
        // becomes 16.5.
        auto size = static_cast<float>(static_cast<double>(fontSize) * kArabicFontScale);
        label = qe::Label::createWithSystemFont(text, fontFile, size, qe::Size(),
                                                qe::TextHAlignment::LEFT, qe::TextVAlignment::TOP);
    } else {
        label = qe::Label::createWithTTF(text, fontFile, fontSize, qe::Size(),
                                         qe::TextHAlignment::LEFT, qe::TextVAlignment::TOP);
    }
    if (!label) return nullptr;
    label->setPosition(x, y);
    label->setColor(color);
    return label;
}

qe::MenuItemImage* KXResouceHelper::nodeButton(const std::string& normalPicture,
                                               const std::string& pressedPicture, float scaleX,
                                               float scaleY, float x, float y,
                                               const qe::MenuCallback& callback) {
    qe::MenuItemImage* button = qe::MenuItemImage::create(normalPicture, pressedPicture, callback);
    if (!button) return nullptr;
    button->setScaleX(scaleX);
    button->setScaleY(scaleY);
    button->setPosition(x, y);
    return button;
}

qe::MenuItemSprite* KXResouceHelper::nodeButtonItemSprite(const std::string& normalPicture,
                                                          const std::string& pressedPicture,
                                                          const std::string& disabledPicture,
                                                          float scaleX, float scaleY, float x,
                                                          float y,
                                                          const qe::MenuCallback& callback) {
    qe::Sprite* normal = qe::Sprite::create(normalPicture);
    qe::Sprite* pressed = nullptr;
    if (!pressedPicture.empty()) {
        pressed = qe::Sprite::create(pressedPicture);
    } else {
        // A second sprite of the same picture is needed because the tint belongs to the sprite;
        // sharing one would darken the normal state as well.
        pressed = qe::Sprite::create(normalPicture);
        if (pressed) pressed->setColor(kPressedTint);
    }
    qe::Sprite* disabled = disabledPicture.empty() ? nullptr : qe::Sprite::create(disabledPicture);
    qe::MenuItemSprite* button = qe::MenuItemSprite::create(normal, pressed, disabled, callback);
    if (!button) return nullptr;
    // The scale is set on the whole item, and its content size stays unscaled. Code that lays out
    // around the button must multiply that size by the scale, as LoadingScene::init() does.
    button->setScaleX(scaleX);
    button->setScaleY(scaleY);
    button->setPosition(x, y);
    return button;
}

qe::Sprite* KXResouceHelper::nodeSprite(const std::string& picture, float scaleX, float scaleY,
                                        float x, float y) {
    qe::Sprite* sprite = qe::Sprite::create(picture);
    if (!sprite) return nullptr;
    sprite->setPosition(x, y);
    sprite->setScaleX(scaleX);
    sprite->setScaleY(scaleY);
    return sprite;
}

qe::Sprite* KXResouceHelper::nodeBackGround(const std::string& picture, float scaleX, float scaleY,
                                            float x, float y) {
    return nodeSprite(picture, scaleX, scaleY, x, y);
}

qe::Sequence* KXResouceHelper::nodeAnimation(qe::Sprite* sprite, const std::string& prefix,
                                             int first, int last, float delay, bool stopCurrent) {
    std::vector<qe::SpriteFrame*> frames;
    if (sprite) {
        const qe::Size& size = sprite->getContentSize();
        // The counter is wider than the int bounds, so the loop still ends when last is the
        // largest int; an int counter would overflow there.
        for (int64_t n = first; n <= last; ++n) {
            std::string name = prefix + std::to_string(n) + ".png";
            if (qe::SpriteFrame* frame =
                    qe::SpriteFrame::create(name, qe::Rect(0, 0, size.width, size.height)))
                frames.push_back(frame);
            else
                qe::log("Animation frame %s is missing", name.c_str());
        }
    }
    // Also catches a null sprite, since the loop above is then skipped. Past this point the sprite
    // can be used without another check.
    if (frames.empty()) {
        qe::log("Animation Array is NULL");
        return nullptr;
    }
    // Done only once there is something to play, so a call that fails leaves the sprite's running
    // actions alone.
    if (stopCurrent) sprite->stopAllActions();
    // The length follows the frames found, not the range asked for: frames 1 to 4 at 0.1 seconds
    // with one picture missing play for 0.3 seconds.
    qe::Animation* animation = qe::Animation::createWithSpriteFrames(frames, delay, 1);
    return qe::Sequence::create(qe::Animate::create(animation));
}
