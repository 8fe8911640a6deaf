#pragma once
// Drawing functions of the pictures, by group. Each draws into the whole canvas; words come from
// the picture texts of the language being drawn.
#include <string>
#include <vector>

#include "Canvas.h"

namespace assetgen {

using Words = std::vector<std::string>;

// cards
// A card face: suit 'c', 'd', 'h', 's', number 1..13; 'j' draws a free corner.
void drawCardFace(Canvas& c, char suit, int number);
void drawCardBack(Canvas& c);
// The back drawn into the card-sized box at the current transform (57.5 x 80 points).
void drawBackAt(Canvas& c);
void drawBundleFan(Canvas& c, int cards, double spreadDegrees);
void drawBundleStack(Canvas& c, int layers, bool askew);

// table and seats
void drawTable(Canvas& c);
void drawGameplayBackground(Canvas& c);
void drawGrid(Canvas& c);
void drawChip(Canvas& c, int colourIndex);  // 1 green, 2 blue, 3 red
void drawDimmedChip(Canvas& c);
void drawSequenceMarker(Canvas& c);
void drawCellTarget(Canvas& c);  // over a board cell the chosen card can go to
void drawSeatRing(Canvas& c, int colourIndex);
void drawSeatFrame(Canvas& c, double ringFraction);
void drawCounterPlate(Canvas& c);
void drawAvatarDefault(Canvas& c);
void drawAvatarComputer(Canvas& c);
void drawStatusPhoto(Canvas& c);
void drawParticle(Canvas& c);
void drawHandPointer(Canvas& c);

// screens
void drawMainBackground(Canvas& c);
void drawBrownBackground(Canvas& c);
void drawSettingsBackground(Canvas& c);
void drawOverlay(Canvas& c, double alpha);
void drawTransparent(Canvas& c);
void drawMenuBox(Canvas& c, int kind, const Words& w);  // 0 play, 1 private, 2 pro, 3 store
void drawStatusBar(Canvas& c, const Words& w, bool shaded);
void drawTip(Canvas& c, const Words& w);
void drawPopUpPanel(Canvas& c);
void drawBoardPanel(Canvas& c);
void drawProfilePanel(Canvas& c, const Words& w, bool rightToLeft);
void drawProfileDummy(Canvas& c, bool rightToLeft);
void drawSpinnerFrame(Canvas& c, int frame, int frames);
void drawSwitchTrack(Canvas& c, int state);  // 0 mask, 1 on, 2 off
void drawThumb(Canvas& c);
void drawSliderBar(Canvas& c);
void drawStarSeparator(Canvas& c);
void drawCellSeparator(Canvas& c);
void drawRow(Canvas& c, bool dark);
void drawProgressBar(Canvas& c, bool filled);
void drawTitleBox(Canvas& c);
void drawNotification(Canvas& c);
void drawInAppBoard(Canvas& c);
void drawAboutLogo(Canvas& c);
void drawHelpHotSpot(Canvas& c, int icon);  // an Icon value
void drawGameOverText(Canvas& c, const Words& w, bool win);
void drawRulesText(Canvas& c, const Words& w);
void drawInviteBadge(Canvas& c);
void drawProfileHotSpot(Canvas& c);
void drawCoinIcon(Canvas& c);
void drawBigStar(Canvas& c);
void drawShieldIcon(Canvas& c);
void drawChampionship(Canvas& c, const Words& w);

}  // namespace assetgen
