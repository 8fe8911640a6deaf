#pragma once
// Vector glyphs: card suits and the small icons of buttons, drawn into a square box.
#include "Canvas.h"

namespace assetgen {

// Builds the path of a suit ('c', 'd', 'h', 's') centred at (cx, cy), `size` points tall.
void suitPath(Canvas& c, char suit, double cx, double cy, double size);
Rgba suitColor(char suit);

enum class Icon {
    Gear,
    Question,
    Exit,
    Speaker,
    Mute,
    Voice,
    Eye,
    Bulb,
    Envelope,
    EnvelopePlus,
    Trophy,
    Person,
    Coin,
    Star,
    Shield,
    ArrowLeft,
    ArrowRight,
    Play,
    PaperPlane,
    Video,
    Magnifier,
    Podium,
    Hand,
    Ghost,
    Camera,
    Bird,
    LetterF,
    Cross,
    Plus,
    Chevron,
    Share,
    Info,
    Book,
    Key,
    Crown,
    Robot,
    Pause
};

// Draws `icon` filling the square box `r` in colour `col`.
void drawIcon(Canvas& c, Icon icon, const Rect& r, Rgba col);

}  // namespace assetgen
