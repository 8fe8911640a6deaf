/*
 * Sends synthetic touches through the shared event dispatcher and checks which listeners hear
 * them, and in what order. Probe listeners append to a log owned by the test, while tapAt plays a
 * complete began and ended pair. The dispatcher is reached through the Director singleton, so
 * tests that register listeners by hand remove them before the log or counter they write to goes
 * out of scope. The menu test checks callback counters instead of a log.
 */
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "engine/input/EventDispatcher.h"
#include "engine/scene/Menu.h"

using namespace qe;

namespace {

struct Probe {
    std::vector<std::string>* log;
    std::string name;
    bool claim;
    // The lambdas capture copies of the fields, not this, because the tests call make on temporary
    // probes that are gone once the registering statement ends. The log itself is reached by
    // pointer and must outlive the listener.
    EventListenerTouchOneByOne* make(bool swallow) {
        auto* l = EventListenerTouchOneByOne::create();
        l->setSwallowTouches(swallow);
        auto* lg = log;
        auto nm = name;
        bool c = claim;
        l->onTouchBegan = [lg, nm, c](Touch*, Event*) {
            lg->push_back(nm + ":began");
            return c;
        };
        l->onTouchEnded = [lg, nm](Touch*, Event*) { lg->push_back(nm + ":ended"); };
        return l;
    }
};

// Both events carry the same Touch, since a claim made at began decides who receives ended. The
// final release gives up the reference taken by new.
void tapAt(Vec2 p) {
    auto* t = new Touch(7, p);
    EventTouch began(EventTouch::EventCode::BEGAN, {t});
    Director::getInstance().getEventDispatcher().dispatchTouchEvent(began);
    EventTouch ended(EventTouch::EventCode::ENDED, {t});
    Director::getInstance().getEventDispatcher().dispatchTouchEvent(ended);
    t->release();
}

}  // namespace

class TouchDispatchTest : public EngineTest {};

TEST_F(TouchDispatchTest, FixedNegativeFirstThenFrontMostNodeThenFixedPositive) {
    std::vector<std::string> log;
    auto& disp = Director::getInstance().getEventDispatcher();
    Node* back = Node::create();
    Node* front = Node::create();
    scene->addChild(back, 1);
    scene->addChild(front, 5);
    // Registration order differs from the expected order: fixed-256 is added fourth but must be
    // heard first, so insertion order alone cannot pass the test.
    disp.addEventListenerWithSceneGraphPriority(Probe{&log, "back", false}.make(false), back);
    disp.addEventListenerWithSceneGraphPriority(Probe{&log, "front", false}.make(false), front);
    disp.addEventListenerWithFixedPriority(Probe{&log, "fixed+10", false}.make(false), 10);
    disp.addEventListenerWithFixedPriority(Probe{&log, "fixed-256", false}.make(false), -256);
    disp.addEventListenerWithFixedPriority(Probe{&log, "fixed-1", false}.make(false), -1);
    tapAt({10, 10});
    // There are no ended entries because every probe returns false from began and so claims
    // nothing.
    std::vector<std::string> want = {"fixed-256:began", "fixed-1:began", "front:began",
                                     "back:began", "fixed+10:began"};
    EXPECT_EQ(log, want);
    disp.removeAllEventListeners();
}

TEST_F(TouchDispatchTest, ClaimingListenerGetsTheRestAndSwallowingStopsOthers) {
    struct Case {
        bool swallow;
        std::vector<std::string> want;
    };
    // Both probes would claim the touch. When a swallows it, b does not even hear began; otherwise
    // both claim it and both get ended.
    const Case cases[] = {
        {true, {"a:began", "a:ended"}},
        {false, {"a:began", "b:began", "a:ended", "b:ended"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> log;
        auto& disp = Director::getInstance().getEventDispatcher();
        Node* top = Node::create();
        Node* below = Node::create();
        scene->addChild(below, 0);
        scene->addChild(top, 1);
        disp.addEventListenerWithSceneGraphPriority(Probe{&log, "a", true}.make(c.swallow), top);
        disp.addEventListenerWithSceneGraphPriority(Probe{&log, "b", true}.make(false), below);
        tapAt({5, 5});
        // Ended goes to the claimers in dispatch order; b is behind a.
        EXPECT_EQ(log, c.want) << "swallow " << c.swallow;
        // The log belongs to this pass, so listeners left registered would write to a destroyed
        // vector in the next one.
        disp.removeAllEventListeners();
        scene->removeAllChildren();
    }
}

TEST_F(TouchDispatchTest, MenuFiresOnEndInsideOnlyAndSkipsDisabledOrHiddenItems) {
    auto makeItem = [](int* hits) {
        Node* img = Node::create();
        img->setContentSize({40, 20});
        auto* item = MenuItemSprite::create(img, nullptr, [hits](Ref*) { ++*hits; });
        return item;
    };
    int hitA = 0, hitB = 0;
    MenuItemSprite* a = makeItem(&hitA);
    MenuItemSprite* b = makeItem(&hitB);
    a->setPosition(100, 100);
    b->setPosition(300, 100);
    Menu* menu = Menu::create(a, b);
    // With the menu at the origin, item positions can be used directly as tap positions.
    menu->setPosition(0, 0);
    scene->addChild(menu);
    tapAt({100, 100});
    EXPECT_EQ(hitA, 1);

    // Began inside, ended outside: no callback.
    auto* t = new Touch(3, {100, 100});
    auto& disp = Director::getInstance().getEventDispatcher();
    EventTouch began(EventTouch::EventCode::BEGAN, {t});
    disp.dispatchTouchEvent(began);
    // The new point is 100 away on both axes, well outside an item of 40 by 20.
    t->moveTo({200, 200});
    EventTouch moved(EventTouch::EventCode::MOVED, {t});
    disp.dispatchTouchEvent(moved);
    EventTouch ended(EventTouch::EventCode::ENDED, {t});
    disp.dispatchTouchEvent(ended);
    t->release();
    EXPECT_EQ(hitA, 1);

    b->setEnabled(false);
    tapAt({300, 100});
    EXPECT_EQ(hitB, 0);
    b->setEnabled(true);
    // This hides the scene, an ancestor of the menu, so the item's own visible flag stays set and
    // the menu has to look up the tree.
    menu->getParent()->setVisible(false);
    tapAt({300, 100});
    EXPECT_EQ(hitB, 0);
    menu->getParent()->setVisible(true);
    // A hit now shows that the earlier zeros came from the disabled and hidden states, not from a
    // misplaced tap.
    tapAt({300, 100});
    EXPECT_EQ(hitB, 1);
}

TEST_F(TouchDispatchTest, AllAtOnceListenersGetOnlyUnswallowedTouches) {
    auto& disp = Director::getInstance().getEventDispatcher();
    int seen = 0;
    auto* all = EventListenerTouchAllAtOnce::create();
    all->onTouchesBegan = [&](const std::vector<Touch*>& ts, Event*) {
        seen += static_cast<int>(ts.size());
    };
    disp.addEventListenerWithFixedPriority(all, 1);
    tapAt({1, 1});
    EXPECT_EQ(seen, 1);
    std::vector<std::string> log;
    // Claims and swallows the second tap, so seen stays at 1 from the first.
    disp.addEventListenerWithFixedPriority(Probe{&log, "s", true}.make(true), -5);
    tapAt({1, 1});
    EXPECT_EQ(seen, 1);
    disp.removeAllEventListeners();
}
