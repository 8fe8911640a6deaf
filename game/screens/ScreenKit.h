#pragma once
// Small helpers shared by the secondary screens (settings and its sub-screens, help, the
// progress screens): texts, the screen scale, the visible area, click sounds and safe removal.
#include <algorithm>
#include <string>

#include "engine/base/Types.h"
#include "engine/director/Director.h"
#include "engine/media/Audio.h"
#include "engine/scene/Label.h"
#include "engine/scene/Node.h"
#include "engine/storage/KeyValueStore.h"
#include "game/core/KXSharedData.h"
#include "game/screens/LanguageManager.h"

namespace screenkit {

inline constexpr const char* kBold = "fonts/TheSans-Bold.ttf";
inline constexpr const char* kSerif = "fonts/High School USA Serif.ttf";
inline constexpr const char* kButton1 = "sounds/button1.mp3";
inline constexpr const char* kButton2 = "sounds/button2.mp3";
inline constexpr qe::Color3B kGold{255, 192, 40};
inline constexpr qe::Color3B kBrown{127, 53, 14};

inline std::string localized(const std::string& key) {
    return LanguageManager::getInstance()->getStringForKey(key);
}
inline float screenScale() {
    return KXSharedData::getSharedInstance()->screenScale;
}
inline bool arabic() {
    return qe::KeyValueStore::getInstance().getBoolForKey("LANGUAGE");
}
inline qe::Vec2 origin() {
    return qe::Director::getInstance().getVisibleOrigin();
}
inline qe::Size visible() {
    return qe::Director::getInstance().getVisibleSize();
}
inline qe::Vec2 centre() {
    const qe::Vec2 o = origin();
    const qe::Size s = visible();
    return {o.x + s.width / 2, o.y + s.height / 2};
}
inline float top() {
    return origin().y + visible().height;
}

// Plays `sound` when "SOUND_EFFECTS" is true.
inline void click(const char* sound = kButton2) {
    if (qe::KeyValueStore::getInstance().getBoolForKey("SOUND_EFFECTS"))
        qe::AudioEngine::getInstance().playEffect(sound);
}

// Shrinks a label's font until its text is at most `maxWidth` wide (a smaller font, not a
// scale, so that the text stays sharp).
inline void fitWidth(qe::Label* label, float maxWidth) {
    if (!label || maxWidth <= 0) return;
    for (int i = 0; i < 8 && label->getContentSize().width > maxWidth; ++i)
        label->setFontSize(label->getFontSize() *
                           std::max(0.5f, maxWidth / label->getContentSize().width));
}

// Removes `node` from its parent while keeping it alive to the end of the frame, so that a
// node may remove itself from inside one of its own menu callbacks.
inline void removeSafely(qe::Node* node) {
    if (!node || !node->getParent()) return;
    node->retain();
    node->autorelease();
    node->removeFromParent();
}

}  // namespace screenkit
