#pragma once
// A player's photo in a circle inside the frame "UI/player_unavailable.png", as the lists show
// their players (leaderboard rows, room members, inviters): the frame, a clipping node with a
// round stencil (0.3 of the frame's size around its centre) and the photo in it, "sir.png" when
// there is no picture. The frame's anchor is its lower-left corner.
#include "engine/media/Texture.h"
#include "engine/scene/Sprite.h"

namespace roundphoto {

inline constexpr const char* kFramePicture = "UI/player_unavailable.png";
inline constexpr const char* kNoPhoto = "sir.png";
inline constexpr int kClipTag = 456;
inline constexpr int kPhotoTag = 888;

// A new frame at `frameScale` showing `texture` (or "sir.png" when it is nullptr).
qe::Sprite* framed(qe::Texture2D* texture, float frameScale);
// Puts `texture` (or "sir.png") into a frame made by framed().
void show(qe::Sprite* frame, qe::Texture2D* texture);
// The photo on show in such a frame, or nullptr.
qe::Sprite* photoOf(const qe::Node* frame);

}  // namespace roundphoto
