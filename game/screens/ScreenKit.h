#pragma once
// Small helpers shared by the secondary screens (settings and its sub-screens, help, the
// progress screens): texts, the screen scale, the visible area, click sounds and safe removal.
#include <algorithm>
#include <initializer_list>
#include <string>

#include "engine/base/Types.h"
#include "engine/director/Director.h"
#include "engine/media/Audio.h"
#include "engine/scene/Label.h"
#include "engine/scene/Menu.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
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
// A localised pattern with each "%s" filled in turn from `values` (the pattern is data, so it
// is never handed to printf); a pattern with fewer "%s" drops the values left over.
inline std::string fillIn(std::string pattern, std::initializer_list<std::string> values) {
    size_t from = 0;
    for (const std::string& v : values) {
        const size_t at = pattern.find("%s", from);
        if (at == std::string::npos) break;
        pattern.replace(at, 2, v);
        from = at + v.size();
    }
    return pattern;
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

// Cuts a label's text (whole UTF-8 characters) and ends it with "…" until it is at most
// `maxWidth` wide; a text that fits is left alone.
inline void ellipsize(qe::Label* label, float maxWidth) {
    if (!label || maxWidth <= 0 || label->getContentSize().width <= maxWidth) return;
    std::string text = label->getString();
    while (!text.empty()) {
        size_t cut = text.size() - 1;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
        text.erase(cut);
        while (!text.empty() && text.back() == ' ') text.pop_back();
        label->setString(text + "\u2026");
        if (label->getContentSize().width <= maxWidth) return;
    }
}

// A whole-screen layer's own background, so that nothing of the screen under it shows:
// `picture` scaled to cover the visible area, added to `layer` at `z`.
inline void addCover(qe::Node* layer, const char* picture, int z) {
    qe::Sprite* back = qe::Sprite::create(picture);
    if (!layer || !back) return;
    const qe::Size size = back->getContentSize();
    const qe::Size vis = visible();
    if (size.width > 0 && size.height > 0)
        back->setScale(std::max(vis.width / size.width, vis.height / size.height));
    back->setPosition(centre());
    layer->addChild(back, z);
}

// The height of the top row of buttons (a back button at `buttonScale`), under which a
// screen's title goes.
inline float topRowHeight(float buttonScale) {
    qe::Sprite* back = qe::Sprite::create(localized("UI/back.png"));
    return back ? back->getContentSize().height * buttonScale : 0;
}

// Mirrors a row laid out left to right for a right-to-left reader: every child of `row` but
// `keep` is reflected across the row's `width` (its anchor swapped too); the buttons of a menu
// that spans the row are reflected one by one. Bars keep their own fill direction.
inline void mirrorRow(qe::Node* row, float width, const qe::Node* keep = nullptr) {
    if (!row) return;
    for (qe::Node* piece : row->getChildren()) {
        if (piece == keep) continue;
        if (dynamic_cast<qe::Menu*>(piece) && piece->getPosition() == qe::Vec2{0, 0}) {
            mirrorRow(piece, width);
            continue;
        }
        const qe::Vec2 a = piece->getAnchorPoint();
        piece->setAnchorPoint({1 - a.x, a.y});
        piece->setPositionX(width - piece->getPositionX());
    }
}

// Darkens what lies behind a pop-up: a translucent black layer under the pop-up's full-screen
// touch blocker `blocker`, covering the blocker's area and going with it.
inline void dimUnder(qe::Node* blocker, uint8_t alpha = 150) {
    if (!blocker) return;
    const qe::Size size = blocker->getContentSize();
    if (qe::LayerColor* dim = qe::LayerColor::create({0, 0, 0, alpha}, size.width, size.height))
        blocker->addChild(dim, -1);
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
