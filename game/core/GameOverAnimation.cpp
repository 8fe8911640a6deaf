// The winning animation: the winners fly to the top of the table, three chips of the winning
// colour drop into their placeholders and pulse, golden particles burst.
#include <cstdio>

#include "engine/actions/Action.h"
#include "engine/director/Director.h"
#include "engine/widgets/ParticleSystem.h"
#include "game/core/KXGameplay.h"
#include "game/core/KXSharedData.h"

namespace {

// In this mode the local seat is the winner and the end pop-up follows by itself.
constexpr int kOfflineWinMode = 9;
constexpr double kFlightSeconds = 2;
constexpr int kWinnerZ = 100000;
// Chips sit one above their placeholders, at 10003. Both lie above the pop-up's touch blocker and
// dimming at 10001, so the won row stays bright, while the panel at 20000 covers the particles.
constexpr int kPlaceholderZ = 10002;
constexpr int kParticleZ = 15000;
constexpr float kWinnersY = 0.8f;       // of the table's height
constexpr float kChipsY = 0.86f;        // of the visible height
constexpr float kChipsSpacing = 1.15f;  // of a placeholder's width
// The first chip leaves at 2.5 s, when the placeholders have finished their 2 s wait and 0.5 s
// fade. The last lands at 2.9 + 0.2 = 3.1 s, and the win panel's delay of 3.2 s relies on that, so
// change them together.
constexpr double kChipDelays[] = {2.5, 2.7, 2.9};

// How far apart several winners stand, as a share of the table's width.
float spreadFactor(size_t winners) {
    if (winners >= 6) return 0.4f;
    if (winners >= 4) return 0.45f;
    return 0.5f;
}

}  // namespace

// `winner` is a chip number: it names the chip picture in both modes, but selects seats only
// outside the offline mode, where each seat with that number joins the flight. With no seat found,
// the chips and particles still play.
void KXGameplay::winningAnimation(int winner, int mode) {
    const float scale = KXSharedData::getSharedInstance()->screenScale;
    std::vector<Player*> winners;
    if (mode == kOfflineWinMode) {
        if (localSeat) winners.push_back(localSeat);
    } else {
        for (Player* seat : playerDetails)
            if (seat->chipNumber == winner) winners.push_back(seat);
    }
    const size_t n = winners.size();
    // Offsets are centred on the middle of the table. Two winners get a step of 0.5 / 2 = 0.25 of
    // its width and stand 0.125 to either side; a single one stands in the middle.
    const float step = n > 1 ? spreadFactor(n) * boardWidth / static_cast<float>(n) : 0;
    for (size_t i = 0; i < n; ++i) {
        Player* seat = winners[i];
        const float offset = (static_cast<float>(i) - static_cast<float>(n - 1) / 2) * step;
        const qe::Vec2 from = seat->getPosition();
        const qe::Vec2 to{boardWidth / 2 + offset, kWinnersY * boardHeight};
        // The first control point is straight above or below the seat at the target height, and
        // the second lies halfway across and a little higher, so the seat leaves vertically and
        // arcs over into its place.
        const qe::BezierConfig curve{
            to, {from.x, to.y}, {(from.x + to.x) / 2, to.y + 0.1f * boardHeight}};
        seat->setLocalZOrder(kWinnerZ);
        for (qe::Node* part :
             {static_cast<qe::Node*>(seat->nameLabel), static_cast<qe::Node*>(seat->counterPlate),
              static_cast<qe::Node*>(seat->counterLabel), seat->sequenceTally})
            if (part) part->setVisible(false);
        seat->runAction(qe::BezierTo::create(kFlightSeconds, curve));
        // Twice the seat's present scale, so seats of different sizes keep their proportions.
        seat->runAction(qe::ScaleTo::create(kFlightSeconds, 2 * seat->getScale()));
    }

    auto& director = qe::Director::getInstance();
    const qe::Vec2 origin = director.getVisibleOrigin();
    const qe::Size visible = director.getVisibleSize();
    const float midX = origin.x + visible.width / 2;
    const float rowY = origin.y + kChipsY * visible.height;
    // Large enough for any int: 20 characters of path, up to 11 for the number, 4 for the ending
    // and the closing zero make 36.
    char chipPicture[40];
    std::snprintf(chipPicture, sizeof chipPicture, "playEnviornment/chip%d.png", winner);
    for (int k = 0; k < 3; ++k) {
        qe::Sprite* holder = qe::Sprite::create("playEnviornment/dimmedChip.png");
        // Without the placeholder there is no width to space the row by, so the row ends. A
        // missing chip picture further down only leaves its placeholder empty.
        if (!holder) break;
        holder->setScale(scale);
        // Measured after setScale, since the bounding box includes the scale. The factors -1, 0
        // and 1 then put the three places left, middle and right.
        const float width = holder->getBoundingBox().size.width * kChipsSpacing;
        const qe::Vec2 at{midX + static_cast<float>(k - 1) * width, rowY};
        holder->setPosition(at);
        holder->setOpacity(0);
        addChild(holder, kPlaceholderZ);
        holder->runAction(
            qe::Sequence::create(qe::DelayTime::create(kFlightSeconds), qe::FadeIn::create(0.5)));

        qe::Sprite* chip = qe::Sprite::create(chipPicture);
        if (!chip) continue;
        chip->setScale(scale);
        // Each chip waits unseen at the centre of the screen and flies from there to its
        // placeholder.
        chip->setPosition(midX, origin.y + visible.height / 2);
        chip->setOpacity(0);
        chip->setVisible(false);
        addChild(chip, kPlaceholderZ + 1);
        // The move takes 0.2 s but the fade 0.5 s, so the pulse starts 0.5 s after the chip
        // appears. It is started from a callback because an endless action cannot be a step of a
        // sequence. The callback runs on the chip itself, so the captured pointer is still valid
        // then.
        chip->runAction(qe::Sequence::create(
            qe::DelayTime::create(kChipDelays[k]), qe::Show::create(),
            qe::Spawn::create(qe::MoveTo::create(0.2, at), qe::FadeIn::create(0.5)),
            qe::CallFunc::create([chip, scale] {
                chip->runAction(qe::RepeatForever::create(qe::Sequence::create(
                    qe::ScaleTo::create(0.4, 1.2f * scale), qe::ScaleTo::create(0.4, scale))));
            })));
    }

    for (float side : {0.25f, 0.75f}) {
        qe::ParticleSystem* burst =
            qe::ParticleSystem::create("golden_particle/particle_texture.plist");
        if (!burst) continue;
        burst->setPosition(origin.x + side * visible.width, origin.y + 0.7f * visible.height);
        addChild(burst, kParticleZ);
    }
    // Called at once, not after the flight: the pop-up blocks touches immediately and delays its
    // own panel.
    if (mode == kOfflineWinMode) popUpForGameover();
}
