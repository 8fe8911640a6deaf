#pragma once
// The drop-down notice of the match: a picture with one line of text that slides down from
// the top edge and, with `autoHide`, slides back up and removes itself 3 seconds after it
// started. The caller passes the text already localised.
#include <string>

#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"

class Notification : public qe::Sprite {
  public:
    static Notification* create(const std::string& text, bool autoHide);
    // Lays out (and, when frames are drawn, rasterizes) `text` ahead of its notice, so that the
    // frame that shows it finds the text in the caches.
    static void prepare(const std::string& text);

    using qe::Sprite::init;
    bool init(const std::string& text, bool autoHide);
    // Slides down by 0.9 of the notice's height in 0.5 s; with `autoHide` then waits 1 s,
    // slides back up in 0.5 s, waits 1 s and removes the notice from its parent.
    void animation();
    void popupPos(const qe::Vec2& position);

    static constexpr const char* kPicture = "UI/notification.png";

    qe::Label* textLabel = nullptr;
    bool autoHide = false;
};
