// The two-state switch and the slider: taps, drags and the value-changed events they send.
#include "engine/widgets/ControlSlider.h"
#include "engine/widgets/ControlSwitch.h"
#include "tests/engine/widgets/WidgetFixture.h"

namespace qe::test {
namespace {

// Both makers connect their control to a log, so a test can check how often a change was reported
// as well as the final state.
class ControlsTest : public WidgetTest {
  protected:
    // A 55 x 25 switch centred at (240, 160): the pictures of the settings screen.
    ControlSwitch* makeSwitch() {
        auto* s = ControlSwitch::create(
            solid(55, 25, {255, 255, 255, 255}), solid(55, 25, {0, 200, 0, 255}),
            solid(55, 25, {90, 90, 90, 255}), solid(25, 25, {250, 250, 250, 255}));
        s->setPosition(240, 160);
        s->addTargetWithActionForControlEvents(
            [this](Ref* sender, Control::EventType e) {
                EXPECT_EQ(e, Control::EventType::VALUE_CHANGED);
                events.push_back(static_cast<ControlSwitch*>(sender)->isOn());
            },
            Control::EventType::VALUE_CHANGED);
        scene->addChild(s);
        return s;
    }
    // A 140 x 12.5 bar from x = 170 to 310 at y = 100, thumb 25 x 25.
    ControlSlider* makeSlider() {
        auto* s = ControlSlider::create(solid(140, 12, {80, 80, 80, 255}), nullptr,
                                        solid(25, 25, {255, 255, 255, 255}));
        s->setPosition(240, 100);
        // With a range of 0 to 100 a value is also a percentage, and value v sits at x = 170 + 1.4
        // * v.
        s->setMinimumValue(0);
        s->setMaximumValue(100);
        s->addTargetWithActionForControlEvents(
            [this](Ref* sender, Control::EventType) {
                values.push_back(static_cast<ControlSlider*>(sender)->getValue());
            },
            Control::EventType::VALUE_CHANGED);
        scene->addChild(s);
        return s;
    }
    std::vector<bool> events;
    std::vector<float> values;
};

TEST_F(ControlsTest, TapFlipsTheSwitchAndReportsIt) {
    ControlSwitch* s = makeSwitch();
    EXPECT_FALSE(s->isOn());
    tap({240, 160});
    EXPECT_TRUE(s->isOn());
    tap({250, 165});
    EXPECT_FALSE(s->isOn());
    EXPECT_EQ(events, (std::vector<bool>{true, false}));
    // The switch reaches 12.5 points above and below its centre; this tap is 40 away.
    tap({240, 200});  // off the switch
    EXPECT_EQ(events.size(), 2u);
    // The state changes at once but the thumb slides after it. Twenty frames, a third of a second,
    // let it arrive.
    frames(20);
    EXPECT_FLOAT_EQ(s->thumbPosition(), 0);
}

TEST_F(ControlsTest, SettingTheStateReportsNothing) {
    ControlSwitch* s = makeSwitch();
    s->setOn(true);
    EXPECT_TRUE(s->isOn());
    EXPECT_FLOAT_EQ(s->thumbPosition(), 1);
    // The second argument asks for the slide, so the thumb needs frames to arrive; the call
    // without it above shows the thumb in place immediately.
    s->setOn(false, true);
    frames(20);
    EXPECT_FLOAT_EQ(s->thumbPosition(), 0);
    EXPECT_TRUE(events.empty());
}

TEST_F(ControlsTest, DragTakesTheSideTheThumbIsReleasedOn) {
    // The thumb is 25 wide in a 55 wide switch, so its centre travels 30 points, from 225 to 255,
    // and the side changes at 240. Letting go at 260 or far away at 440 means on; at 235 it has
    // covered only 10 of the 30 points and falls back to off.
    struct Case {
        float dragTo;  // from the off side's thumb at x = 240 - 15
        bool on;
    } cases[] = {{240 + 20, true}, {240 - 5, false}, {240 + 200, true}};
    for (const Case& c : cases) {
        // Takes away the previous switch, which would otherwise lie in the same place and get the
        // touches too.
        scene->removeAllChildren();
        events.clear();
        ControlSwitch* s = makeSwitch();
        drag({225, 160}, {c.dragTo, 160}, 5);
        EXPECT_TRUE(s->hasMoved());
        EXPECT_EQ(s->isOn(), c.on) << c.dragTo;
        // Returning to the side it started from is no change, so nothing is reported.
        EXPECT_EQ(events.size(), c.on ? 1u : 0u) << c.dragTo;
        frames(20);
        EXPECT_FLOAT_EQ(s->thumbPosition(), c.on ? 1.f : 0.f);
    }
}

TEST_F(ControlsTest, DisabledOrHiddenControlsIgnoreTouches) {
    ControlSwitch* s = makeSwitch();
    s->setEnabled(false);
    tap({240, 160});
    // Enabled again, so that only being hidden can stop the second tap.
    s->setEnabled(true);
    s->setVisible(false);
    tap({240, 160});
    EXPECT_FALSE(s->isOn());
    EXPECT_TRUE(events.empty());
}

TEST_F(ControlsTest, SliderJumpsToATapAndFollowsADrag) {
    ControlSlider* s = makeSlider();
    // 0.37 * 140 = 51.8 points along the bar, which stands for 37.
    tap({170 + 0.37f * 140, 100});
    EXPECT_NEAR(s->getValue(), 37, 0.01f);
    EXPECT_EQ(s->getPercent(), 37);
    ASSERT_EQ(values.size(), 1u);
    // The thumb follows.
    EXPECT_NEAR(s->getThumb()->getPosition().x, 0.37f * 140, 0.01f);
    values.clear();
    // Only x counts, so the 10 points of upward drift do not matter. The four moves give 50.25,
    // 63.5, 76.75 and 90.
    drag({170 + 0.37f * 140, 100}, {170 + 0.9f * 140, 110}, 4);
    EXPECT_EQ(values.size(), 4u);  // once per move (the touch down did not change the value)
    EXPECT_NEAR(s->getValue(), 90, 0.01f);
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    values.clear();
    // The moves reach x = 300 and 400; the bar ends at 310, so the last one stops at the maximum.
    drag({200, 100}, {400, 100}, 2);  // past the end: clamped
    EXPECT_FLOAT_EQ(s->getValue(), 100);
}

TEST_F(ControlsTest, SliderHitAreaIsTheBarAndTheThumb) {
    ControlSlider* s = makeSlider();
    // The area is the bar widened by half a thumb, 12.5 points: 160 is left of the bar's start at
    // 170 but inside, 150 is outside. Likewise 11 points above the middle is taken and 30 is not,
    // wherever the thumb stands.
    struct Case {
        Vec2 p;
        bool takes;
    } cases[] = {{{172, 100}, true},
                 {{160, 100}, true},
                 {{150, 100}, false},
                 {{240, 111}, true},
                 {{240, 130}, false}};
    for (const Case& c : cases) {
        values.clear();
        // It has to follow the clear and stay silent itself: a report from here would make the
        // rows that expect no event fail.
        s->setValue(10);  // every point tried lies elsewhere on the bar
        tap(c.p);
        EXPECT_EQ(!values.empty(), c.takes) << c.p.x << "," << c.p.y;
    }
    // Values beyond the maximum are clamped when set from code as well.
    s->setValue(250);
    EXPECT_FLOAT_EQ(s->getValue(), 100);
    s->setPercent(25);
    EXPECT_FLOAT_EQ(s->getValue(), 25);
}

}  // namespace
}  // namespace qe::test
