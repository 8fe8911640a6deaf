// Desktop input translated to touches and keys: the mouse as a finger, right-drag as a pan
// that never taps, the wheel as a pinch (or a scroll over a list), Esc as the back key, typing
// into the focused edit box.
#include <SDL_events.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/director/Director.h"
#include "engine/input/EventListener.h"
#include "engine/platform/WindowInput.h"
#include "engine/scene/Menu.h"
#include "engine/scene/Scene.h"
#include "engine/widgets/EditBox.h"
#include "engine/widgets/ScrollView.h"

namespace qe::test {
namespace {

// One callback of the recording listener. Tests index the list by arrival order, and positions are
// in design points, not window pixels.
struct Seen {
    char phase;  // b, m, e, c
    int id;
    Vec2 at;
};

class WindowInputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Director& d = Director::getInstance();
        d.reset();
        d.setFrameSize(1136, 640);
        // NO_BORDER takes the larger of 1136 / 480 = 2.367 and 640 / 320 = 2, so one design point
        // is about 2.37 pixels both ways and the top and bottom of the design area are cut off.
        // The centres still coincide: pixel (568, 320) is point (240, 160).
        d.setDesignResolutionSize(480, 320, ResolutionPolicy::NO_BORDER);
        scene = Scene::create();
        d.runWithScene(scene);
        // Every touch, as a listener that runs first and claims nothing but sees all.
        listener = EventListenerTouchOneByOne::create();
        // Returning true keeps the listener attached to this touch, so its moves and its end or
        // cancel are recorded as well. The touch still goes on to the scene, which is how a button
        // can be pressed while being watched.
        listener->onTouchBegan = [this](Touch* t, Event*) {
            seen.push_back({'b', t->getID(), t->getLocation()});
            return true;
        };
        listener->onTouchMoved = [this](Touch* t, Event*) {
            seen.push_back({'m', t->getID(), t->getLocation()});
        };
        listener->onTouchEnded = [this](Touch* t, Event*) {
            seen.push_back({'e', t->getID(), t->getLocation()});
        };
        listener->onTouchCancelled = [this](Touch* t, Event*) {
            seen.push_back({'c', t->getID(), t->getLocation()});
        };
        d.getEventDispatcher().addEventListenerWithFixedPriority(listener, -500);
    }
    void TearDown() override {
        // The callbacks capture this fixture, so the listener has to leave the dispatcher before
        // the fixture is destroyed.
        Director::getInstance().getEventDispatcher().removeEventListener(listener);
        Director::getInstance().reset();
    }

    // Builds a mouse event as SDL delivers it: x and y are window positions counted from the top
    // left, with y growing downwards.
    static SDL_Event button(Uint32 type, Uint8 which, int x, int y) {
        SDL_Event e{};
        e.type = type;
        e.button.button = which;
        e.button.x = x;
        e.button.y = y;
        return e;
    }
    static SDL_Event motion(int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = x;
        e.motion.y = y;
        return e;
    }
    // Fills in both forms of the wheel movement. The whole-number one is cut towards zero, so 0.5
    // notches would give preciseY 0.5 and y 0.
    static SDL_Event wheel(float notches, int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.preciseY = notches;
        e.wheel.y = static_cast<Sint32>(notches);
        e.wheel.mouseX = x;
        e.wheel.mouseY = y;
        return e;
    }
    static SDL_Event keyEvent(Uint32 type, SDL_Keycode k) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = k;
        return e;
    }
    // Joins the recorded phases in order, so that a whole gesture compares as one string: a press,
    // a move and a lift read "bme".
    std::string phases() const {
        std::string s;
        for (const auto& x : seen) s += x.phase;
        return s;
    }
    // A button at the centre of the design area.
    MenuItem* addButton() {
        auto* item = MenuItemLabel::create(Label::createWithTTF("button", "", 20),
                                           [this](Ref*) { ++pressed; });
        // A fixed size keeps the touch area the same whatever the label's text measures.
        item->setContentSize({60, 30});
        auto* menu = Menu::create(item);
        menu->setPosition(240, 160);
        scene->addChild(menu);
        return item;
    }

    Scene* scene = nullptr;
    EventListenerTouchOneByOne* listener = nullptr;
    std::vector<Seen> seen;
    // Made anew with the fixture for each test, so a held button or an open pinch cannot leak into
    // the next one.
    WindowInput input;
    int pressed = 0;
};

TEST_F(WindowInputTest, LeftButtonIsAFinger) {
    addButton();
    // The frame's centre pixel is the design area's centre.
    input.handle(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 568, 320), 0);
    // Two pixels are less than one design point, so the finger stays on the button and the lift
    // still counts as a press.
    input.handle(motion(570, 322), 0);
    input.handle(button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 570, 322), 0);
    EXPECT_EQ(phases(), "bme");
    EXPECT_NEAR(seen[0].at.x, 240, 1e-3f);
    EXPECT_NEAR(seen[0].at.y, 160, 1e-3f);
    EXPECT_EQ(pressed, 1);
}

TEST_F(WindowInputTest, HighDpiWindowsScaleMousePositions) {
    // Mouse positions are multiplied by the ratio before they are mapped: (284, 160) becomes frame
    // pixel (568, 320), the design centre.
    input.setPixelRatio(2);
    input.handle(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 284, 160), 0);
    input.handle(button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 284, 160), 0);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_NEAR(seen[0].at.x, 240, 1e-3f);
    EXPECT_NEAR(seen[0].at.y, 160, 1e-3f);
}

TEST_F(WindowInputTest, RightDragPansWithoutTapping) {
    addButton();
    input.handle(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 568, 320), 0);
    EXPECT_TRUE(seen.empty());  // nothing until the mouse moves
    input.handle(motion(600, 320), 0);
    input.handle(motion(640, 330), 0);
    input.handle(button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 640, 330), 0);
    // The first motion sends both the delayed begin and a move, the second sends another move.
    // Ending in a cancel instead of an end is what keeps the button under the pointer from being
    // pressed.
    EXPECT_EQ(phases(), "bmmc");
    EXPECT_NEAR(seen[0].at.x, 240, 1e-3f);  // begins where the button went down
    EXPECT_GT(seen[2].at.x, seen[1].at.x);
    EXPECT_EQ(pressed, 0);
    // A right click without a move sends nothing at all.
    seen.clear();
    input.handle(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 568, 320), 0);
    input.handle(button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 568, 320), 0);
    EXPECT_TRUE(seen.empty());
}

TEST_F(WindowInputTest, WheelIsOnePinchUntilItRests) {
    addButton();
    // The second argument is the time in seconds. The tick at 0.2 comes 0.1 s after the last notch
    // and leaves the pinch open; the one at 0.36 comes 0.26 s after it and ends the pinch.
    input.handle(wheel(1, 568, 320), 0.0);
    input.handle(wheel(1, 568, 320), 0.1);
    input.tick(0.2);
    EXPECT_TRUE(input.isPinching());
    input.tick(0.36);
    EXPECT_FALSE(input.isPinching());
    // Two fingers down, both moved per notch, lifted as cancelled.
    EXPECT_EQ(phases(), "bbmmmmcc");
    EXPECT_NE(seen[0].id, seen[1].id);
    // Takes indexes into seen, where the two fingers alternate: 0 and 1 are the begins, 2 and 3
    // the first notch, 4 and 5 the second.
    auto distance = [&](size_t a, size_t b) { return seen[a].at.distance(seen[b].at); };
    EXPECT_NEAR(distance(0, 1), WindowInput::kPinchStartDistance, 1e-3f);
    // Each notch multiplies the finger distance by kPinchStep, so two notches give its square.
    EXPECT_NEAR(distance(4, 5) / distance(0, 1), WindowInput::kPinchStep * WindowInput::kPinchStep,
                1e-3f);
    // The midpoint of the fingers stays under the mouse, so the pinch is centred on the pointer.
    Vec2 centre = (seen[4].at + seen[5].at) / 2;
    EXPECT_NEAR(centre.x, 240, 1e-3f);
    EXPECT_NEAR(centre.y, 160, 1e-3f);
    EXPECT_EQ(pressed, 0);
    // Turning the wheel towards the user pinches in.
    seen.clear();
    // The earlier pinch has ended, so this notch starts a new one: after the clear, 0 and 1 are
    // its begins and 2 and 3 its moves.
    input.handle(wheel(-1, 568, 320), 1.0);
    EXPECT_LT(distance(2, 3), distance(0, 1));
}

TEST_F(WindowInputTest, WheelOverAListScrollsIt) {
    auto* list = ScrollView::create({200, 100});
    list->setDirection(ScrollView::Direction::VERTICAL);
    list->setContentSize({200, 400});
    list->setPosition(140, 110);  // covers the design centre
    scene->addChild(list);
    // Content 400 high in a view 100 high can be offset from -300 to 0. Starting at -300 leaves
    // room for the upward move tested below.
    list->setContentOffset({0, -300});
    input.handle(wheel(-1, 568, 320), 0);  // towards the user: the content moves up
    EXPECT_FLOAT_EQ(list->getContentOffset().y, -300 + WindowInput::kWheelScrollPoints);
    // The list takes the wheel for itself: no fingers are put down and no pinch is left open.
    EXPECT_TRUE(seen.empty());
    EXPECT_FALSE(input.isPinching());
}

TEST_F(WindowInputTest, EscapeIsTheBackKey) {
    std::vector<std::pair<KeyCode, bool>> keys;
    auto* k = EventListenerKeyboard::create();
    k->onKeyPressed = [&](KeyCode c, Event*) { keys.push_back({c, true}); };
    k->onKeyReleased = [&](KeyCode c, Event*) { keys.push_back({c, false}); };
    Director::getInstance().getEventDispatcher().addEventListenerWithFixedPriority(k, 1);
    input.handle(keyEvent(SDL_KEYDOWN, SDLK_ESCAPE), 0);
    input.handle(keyEvent(SDL_KEYUP, SDLK_ESCAPE), 0);
    // A key that is not translated is reported as unhandled and reaches no listener, so the list
    // below still holds two entries.
    EXPECT_FALSE(input.handle(keyEvent(SDL_KEYDOWN, SDLK_a), 0));
    // The callbacks refer to the local keys vector, so the listener must not outlive this test.
    Director::getInstance().getEventDispatcher().removeEventListener(k);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0], std::make_pair(KeyCode::KEY_BACK, true));
    EXPECT_EQ(keys[1], std::make_pair(KeyCode::KEY_BACK, false));
}

TEST_F(WindowInputTest, TypingGoesToTheFocusedBox) {
    struct Returns : EditBoxDelegate {
        std::string returned;
        void editBoxReturn(EditBox* b) override { returned = b->getText(); }
    } d;
    auto* box = EditBox::create({100, 20}, " ");
    box->setInputMode(EditBox::InputMode::SINGLE_LINE);
    box->setDelegate(&d);
    box->setPosition(240, 160);
    scene->addChild(box);
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    // SDL's text field is a fixed array inside the event; the three letters and the terminator fit
    // in it.
    std::strcpy(text.text.text, "abc");
    EXPECT_FALSE(input.handle(text, 0));  // no focus yet
    // Pressing and lifting at the centre makes a tap on the box, which gives it the focus.
    input.handle(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 568, 320), 0);
    input.handle(button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 568, 320), 0);
    EXPECT_TRUE(input.handle(text, 0));
    // Backspace turns "abc" into "ab"; Return then ends the editing and hands that text to the
    // delegate.
    input.handle(keyEvent(SDL_KEYDOWN, SDLK_BACKSPACE), 0);
    input.handle(keyEvent(SDL_KEYDOWN, SDLK_RETURN), 0);
    EXPECT_EQ(d.returned, "ab");
    EXPECT_FALSE(box->isEditing());
}

TEST_F(WindowInputTest, LosingTheWindowCancelsHeldFingers) {
    input.handle(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 568, 320), 0);
    // The left button is still down, so the pinch adds two more fingers to the one already held.
    // Losing the focus has to cancel all three.
    input.handle(wheel(1, 100, 100), 0);
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    input.handle(focus, 0);
    std::string p = phases();
    EXPECT_EQ(std::count(p.begin(), p.end(), 'c'), 3);
    EXPECT_FALSE(input.isPinching());
}

}  // namespace
}  // namespace qe::test
