#pragma once
// Every size the picture generator uses, in design points, in one place.
//
// The game lays itself out in a 480 x 320 design area (no-border policy: the area is scaled to
// cover the screen and the overflow is cropped). A picture's size in design points is its pixel
// size divided by the content scale factor of the picture set it comes from, so every picture is
// drawn once per set at that set's density and keeps one size in points everywhere:
//
//   set   screen band          content scale   screenScale   visible design area
//   i77   A (16:9, 1136x640)   2.0 px/pt       5/6           480 x 270  (266.7 .. 290.9 tall)
//   i5    B (3:2, 960x640)     2.0 px/pt       0.9375        480 x 320  (448 .. 480 wide)
//   i33   C (4:3, 1024x768)    2.4 px/pt       1.0           426.7 x 320 (384 .. 448 wide)
//
// Every size below is a multiple of 2.5 points, so that it is a whole number of pixels at both
// densities (2.5 pt = 5 px = 6 px) and a picture measures exactly the same in every set.
//
// Table geometry (all in the coordinates of the table layer, whose content size is the picture
// "gridBG.png", 480 x 320, shown at screenScale in the centre of the visible area):
//   table picture   410 x 290 centred at (240, 160): x 35 .. 445, y 15 .. 305
//   board           10 x 10 cells of a card turned a quarter turn at scale 0.4: each cell is
//                   0.4 x 80 = 32 wide and 0.4 x 57.5 = 23 tall, the board 320 x 230:
//                   left = 240 - 0.45 x 410 = 55.5, top = 160 + 0.435 x 290 = 286.15,
//                   so x 55.5 .. 375.5, y 56.15 .. 286.15 (on the felt, inside the rim)
//   hand            upright cards at scale 0.4 (23 x 32), centre y = 0.32 x 80 = 25.6
//                   (y 9.6 .. 41.6), x from 0.45 x 480 = 216: seven cards end at 377
//   right column    x 380 .. 445 beside the board: the three piles, the settings button,
//                   the side seat 994; the exit button in the top right corner, help bottom right
//   top strip       y 288 .. 320 above the board: status bar (left), the opponent seat
//   bottom strip    y 0 .. 52 below the board: voice, jack power-up and hint buttons
//                   (the power-up at 0.17 x 480 = 81.6), the local seat at 0.37 x 480 = 177.6,
//                   then the hand
// In band C the table layer is cropped to x 26.7 .. 453.3 (at 4:3), so nothing that must be
// seen or touched lies outside x 30 .. 450; in band B at 16:10 it is cropped to y 5 .. 315.
// kLayout below gives the suggested positions of seats, piles and buttons.

namespace assetgen {

struct Pt {
    double w;
    double h;
};

struct PictureSet {
    const char* dir;
    double pxPerPoint;
    // The screen of the band, for the layout previews.
    int screenW, screenH;
    double screenScale;
};

inline constexpr PictureSet kPictureSets[] = {
    {"i77", 2.0, 1136, 640, 5.0 / 6.0},
    {"i5", 2.0, 960, 640, 0.9375},
    {"i33", 2.4, 1024, 768, 1.0},
};

namespace size {

// --- design area and full-screen pictures -------------------------------------------------
inline constexpr Pt kDesign{480, 320};
// Covers the visible area even when scaled by the smallest screenScale (5/6): 480 / (5/6) = 576.
inline constexpr Pt kFullScreen{577.5, 385};

// --- gameplay table ---------------------------------------------------------------------------
inline constexpr Pt kGridBG{480, 320};  // the table layer's content size
inline constexpr Pt kTable{410, 290};
inline constexpr double kTableRim = 11;  // wood rim drawn inside kTable
inline constexpr Pt kCard{57.5, 80};     // every card picture: faces, back, free corners
inline constexpr double kCardScale = 0.4;
inline constexpr Pt kBundleOpponent{85, 62.5};  // cards_new/bundle1.png, shown at 0.4
inline constexpr Pt kBundleSide{52.5, 77.5};    // cards_new/bundle2.png and bundle3.png, at 0.4
inline constexpr Pt kBundleSeat{20, 25};        // playEnviornment/bundle4.png, on the seat
inline constexpr Pt kChip{42.5, 42.5};          // chips, dimmed chip, sequence marker
inline constexpr Pt kSeat{45, 45};              // playEnviornment/player_unavailable.png
inline constexpr Pt kSeatRing{57.5, 57.5};      // indicator rings behind the seat
inline constexpr Pt kCounterPlate{45, 27.5};    // shown at half scale on the seat
inline constexpr Pt kAvatar{80, 80};            // sir.png, computerDummy.png
inline constexpr Pt kStatusPhoto{25, 25};       // playEnviornment/player_unavailable_StatusBar.png
inline constexpr Pt kTableButton{30, 30};       // exit, settings, help, voice, power-up, hint
inline constexpr Pt kProfileHotSpot{27.5, 27.5};
inline constexpr Pt kHandIcon{25, 32.5};
inline constexpr Pt kParticle{32.5, 32.5};

// --- main menu --------------------------------------------------------------------------------
// Four boxes at 0.65, 1.875, 3.125 and 4.35 fifths of the visible width: 104 points apart at
// 4:3 and screenScale 1, so a box is at most ~95 wide.
inline constexpr Pt kMenuBox{92.5, 117.5};
inline constexpr Pt kTopIcon{30, 30};
inline constexpr Pt kChampionship{82.5, 30};
inline constexpr Pt kInviteCounter{17.5, 17.5};
inline constexpr Pt kStatusBar{150, 30};
inline constexpr Pt kTip{170, 52.5};

// --- pop-ups and panels (shown at up to 1.08 x screenScale; must fit 384 x 266 points) ----------
inline constexpr Pt kPopUp{300, 230};         // UI/popUpSprite.png
inline constexpr Pt kPopUpButton{160, 37.5};  // play online / against the computer
inline constexpr Pt kSmallButton{72.5, 30};   // yes, no, ok: 1.9 x 72.5 < 150, so yes and no
                                              // (1.4 widths from each edge) keep a gap
inline constexpr Pt kMediumButton{90, 30};    // cancel, send, invite
inline constexpr Pt kWideButton{120, 30};     // settings and room buttons
inline constexpr Pt kBackButton{70, 27.5};
inline constexpr Pt kGameOverText{240, 80};
inline constexpr Pt kSettingsBoard{340, 230};
inline constexpr Pt kSwitch{55, 25};  // mask, on and off pictures
inline constexpr Pt kThumb{25, 25};   // switch thumb and slider thumb
inline constexpr Pt kSliderBar{140, 12.5};
inline constexpr Pt kSmallIcon{20, 20};  // sound and mute
inline constexpr Pt kStarSeparator{200, 12.5};
inline constexpr Pt kNewRoomPopUp{310, 250};  // also the rules and referrer panel
// The rules scroll view is 0.185 of the rules picture's height and sits in the middle of the
// panel: 0.185 x 720 = 133, between the video button (1.2 heights above the bottom) and the title.
inline constexpr Pt kRulesText{270, 720};
inline constexpr Pt kVideoTutorial{150, 30};
inline constexpr Pt kAboutBoard{300, 200};
inline constexpr Pt kAboutLogo{130, 50};
inline constexpr Pt kSocialIcon{32.5, 32.5};
inline constexpr Pt kCloseIcon{25, 25};
inline constexpr Pt kTitleBox{180, 27.5};
inline constexpr Pt kSearchBox{160, 27.5};
inline constexpr Pt kSpinner{50, 50};
inline constexpr int kSpinnerFrames = 20;
inline constexpr Pt kHelpHotSpot{35, 35};
inline constexpr Pt kShadedStatusBar{155, 35};
inline constexpr Pt kProfilePanel{320, 220};  // popUpSprite1/2 and their dummies
inline constexpr Pt kProfilePhoto{45, 45};    // "UI/player_unavailable copy.png", shown at 1.5
inline constexpr Pt kHeaderIcon{35, 35};      // profile, leaderboard, video icons
inline constexpr Pt kAchievementsButton{130, 32.5};
inline constexpr Pt kAchievementRow{380, 47.5};
inline constexpr Pt kShield{37.5, 42.5};
inline constexpr Pt kProgressBar{150, 12.5};
inline constexpr Pt kCoinIcon{37.5, 37.5};
inline constexpr Pt kLeaderRow{420, 40};
inline constexpr Pt kCellSeparator{165, 2.5};
inline constexpr Pt kStar{60, 60};
inline constexpr Pt kPhotoFrame{55, 55};  // UI/player_unavailable.png
inline constexpr Pt kRoomCell{400, 72.5};
inline constexpr Pt kStartMatch{80, 25};
inline constexpr Pt kRoomSettingsIcon{25, 25};
inline constexpr Pt kInviteCell{380, 50};
inline constexpr Pt kAcceptButton{70, 25};
inline constexpr Pt kPlayerListPanel{180, 180};
inline constexpr Pt kPlayerCell{160, 27.5};
inline constexpr Pt kInAppBoard{200, 170};
inline constexpr Pt kBuyButton{70, 27.5};
inline constexpr Pt kRowIcon{60, 60};        // play-sound, send; shown at 0.4
inline constexpr Pt kNextArrow{50, 50};      // shown at 0.47
inline constexpr Pt kNotification{460, 40};  // the text starts at 0.2 of the width

}  // namespace size

// Suggested positions on the table layer (480 x 320) that fit the pictures above; the gameplay
// scene may use them as they are. Seats are drawn at scale 0.75 (33.75 points); a seat's name
// label lies 1.25 seat widths right of the seat's left edge.
namespace layout {

struct Pos {
    double x, y;
};
inline constexpr Pos kLocalSeat{177.6, 24};    // 0.37 x 480, bottom edge
inline constexpr Pos kTopSeat{305, 306};       // computer seat 1000 and seat 992
inline constexpr Pos kTopLeftSeat{232, 306};   // seat 995
inline constexpr Pos kTopRightSeat{375, 306};  // seat 996
inline constexpr Pos kLeftSeat{40, 208};       // seat 993, 0.65 x 320
inline constexpr Pos kRightSeat{398, 208};     // seat 994, 0.65 x 320
// Each face-down pile lies partly under its seat: left of the seats on the top edge, below the
// side seats.
inline constexpr Pos kTopPileOffset{-22, 0};
inline constexpr Pos kSidePileOffset{0, -30};
inline constexpr Pos kDeckPile{412.5, 150};  // cards_new/Back.png; bundle2 left, bundle3 right
inline constexpr double kSidePileDx = 23;
inline constexpr Pos kStatusBar{112, 303};  // centre of the status bar picture
inline constexpr Pos kExitButton{430, 303};
inline constexpr Pos kSettingsButton{430, 262};
inline constexpr Pos kHelpButton{430, 24};
inline constexpr Pos kVoiceButton{48, 24};
inline constexpr Pos kCheatButton{81.6, 24};  // 0.17 x 480
inline constexpr Pos kHintButton{115, 24};

}  // namespace layout

}  // namespace assetgen
