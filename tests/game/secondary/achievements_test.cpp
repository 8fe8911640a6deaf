// The achievements list: steps and bars from the five counters, the bar animation every time a
// row comes into view, the coin texts by language, and the way back to the profile.
#include "game/progress/Achievements.h"

#include "SecondaryFixture.h"
#include "engine/widgets/ProgressTimer.h"
#include "game/progress/PlayerProfile.h"

using namespace secondary_testing;

namespace {

// Finds the parts of a row by the tags `Achievements` gives them, so the tests don't depend on the
// order of children.
class AchievementsTest : public SecondaryTest {
  protected:
    // Uses EXPECT because GoogleTest's ASSERT can't leave a function that returns a value. The
    // list may therefore be null, and each test asserts on it again.
    Achievements* openList() {
        auto* a = open<Achievements>("achievements");
        EXPECT_NE(a, nullptr);
        EXPECT_EQ(a ? a->openedFrom : "", "profile");
        return a;
    }
    // Goes from the cell to the bar's background and from there to the timer, giving nullptr if a
    // step is missing. A null cell is accepted.
    static qe::ProgressTimer* bar(qe::TableViewCell* cell) {
        qe::Node* background =
            cell ? cell->getChildByTag(Achievements::kBarBackgroundTag) : nullptr;
        return background ? dynamic_cast<qe::ProgressTimer*>(
                                background->getChildByTag(Achievements::kBarTag))
                          : nullptr;
    }
    static std::string labelText(qe::Node* parent, int tag) {
        auto* l = parent ? dynamic_cast<qe::Label*>(parent->getChildByTag(tag)) : nullptr;
        return l ? l->getString() : "<none>";
    }
};

TEST_F(AchievementsTest, StepsAndBarsFollowTheCounters) {
    struct Case {
        int row;
        int counter;
        const char* steps;  // before the unit word
        int percent;
    };
    // Row 2 with a counter of 37 and a target of 10 shows "10/10" and 100: steps stop at the
    // target. Row 1 with 7 of 50 gives 7 * 100 / 50 = 14.
    const Case cases[] = {
        {0, 0, "0/10", 0},    {0, 10, "10/10", 100}, {2, 37, "10/10", 100}, {1, 7, "7/50", 14},
        {3, 12, "12/50", 24}, {1, 50, "50/50", 100}, {2, 3, "3/10", 30},
    };
    for (const Case& c : cases) {
        freshMenu();
        const Achievements::Goal& goal = Achievements::kGoals[c.row];
        // Stored before the list is opened, since the row is checked without any later refresh.
        store().setIntegerForKey(goal.counterKey, c.counter);
        Achievements* a = openList();
        ASSERT_NE(a, nullptr);
        qe::TableViewCell* cell = a->tableView->cellAtIndex(c.row);
        ASSERT_NE(cell, nullptr) << c.row;
        EXPECT_EQ(labelText(cell, Achievements::kStepsTag),
                  std::string(c.steps) + " " + text(goal.unitKey));
        EXPECT_EQ(labelText(cell, Achievements::kTitleTag), text(goal.title));
        EXPECT_EQ(labelText(cell->getChildByTag(Achievements::kCoinTag), Achievements::kRewardTag),
                  std::to_string(goal.reward));
        ASSERT_NE(bar(cell), nullptr);
        // The bar starts empty and fills in about a second. For 7 of 50 it should stand near 7
        // after half a second, within 1.5, and at exactly 14 once 1.1 seconds have passed.
        EXPECT_EQ(bar(cell)->getPercentage(), 0);
        advance(0.5);
        EXPECT_NEAR(bar(cell)->getPercentage(), c.percent / 2.0, 1.5)
            << goal.counterKey << " " << c.counter;
        advance(0.6);
        EXPECT_FLOAT_EQ(bar(cell)->getPercentage(), static_cast<float>(c.percent))
            << goal.counterKey << " " << c.counter;
        // Back to 0, so that the next case starts with the other rows empty.
        store().setIntegerForKey(goal.counterKey, 0);
    }
}

TEST_F(AchievementsTest, PercentagesAreClampedToTheTarget) {
    struct Case {
        int counter, target, percent;
    };
    // The edges: 37 of 10 stays at 100, -4 of 10 gives 0 and not a negative bar, and a target of 0
    // gives 0 where a plain division would fail.
    for (const Case c : {Case{0, 10, 0}, Case{1, 10, 10}, Case{10, 10, 100}, Case{37, 10, 100},
                         Case{7, 50, 14}, Case{49, 50, 98}, Case{-4, 10, 0}, Case{5, 0, 0}})
        EXPECT_EQ(Achievements::percentageFor(c.counter, c.target), c.percent)
            << c.counter << "/" << c.target;
}

TEST_F(AchievementsTest, ARowScrolledBackIntoViewFillsItsBarAgain) {
    store().setIntegerForKey("TWENTY_ONLINE_MATCHES", 25);  // the last row: 50 %
    store().setIntegerForKey("TEN_SEQ_MATCH_VS_OPO", 4);    // the first row: 40 %
    Achievements* a = openList();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->tableView->cellAtIndex(4), nullptr);  // below the view
    // Lets the bars in view fill up first. A low value after scrolling back then proves a restart
    // and not an animation still on its way.
    advance(1.1);
    a->tableView->setContentOffset(a->tableView->maxContainerOffset());  // to the end
    // One frame for the table to take up the new offset. A bar on its way to 50 within a second
    // has then reached about 0.8, well under the limit of 5.
    advance(1.0 / 60);
    qe::TableViewCell* last = a->tableView->cellAtIndex(4);
    ASSERT_NE(last, nullptr);
    EXPECT_LT(bar(last)->getPercentage(), 5);
    advance(1.1);
    EXPECT_FLOAT_EQ(bar(last)->getPercentage(), 50);
    a->tableView->setContentOffset(a->tableView->minContainerOffset());  // back to the start
    advance(1.0 / 60);
    // Asked for again after the scrolling, because a cell that left the view may have been dropped
    // or reused.
    qe::TableViewCell* first = a->tableView->cellAtIndex(0);
    ASSERT_NE(first, nullptr);
    EXPECT_LT(bar(first)->getPercentage(), 5);
    advance(1.1);
    EXPECT_FLOAT_EQ(bar(first)->getPercentage(), 40);
    EXPECT_EQ(a->numberOfCellsInTableView(a->tableView), 5);
}

TEST_F(AchievementsTest, TheAmountStandsLeftOfTheCoinInArabicAndRightOfItInEnglish) {
    for (const bool arabic : {false, true}) {
        // Stores the language and builds a new menu, so the list opened next is laid out for it.
        reset(arabic);
        Achievements* a = openList();
        ASSERT_NE(a, nullptr);
        qe::Node* coin = a->tableView->cellAtIndex(0)->getChildByTag(Achievements::kCoinTag);
        ASSERT_NE(coin, nullptr);
        qe::Node* reward = coin->getChildByTag(Achievements::kRewardTag);
        // The "Get:" label is found as the coin's child that isn't the reward. With more children
        // the last one would win, so the text is checked before the positions.
        qe::Node* get = nullptr;
        for (qe::Node* c : coin->getChildren())
            if (c != reward) get = c;
        ASSERT_NE(get, nullptr);
        EXPECT_EQ(get->getDisplayText(), text("Get:"));
        // The two labels are children of the coin, so their own positions are relative to it;
        // world boxes make all three comparable. Touching edges are allowed.
        const qe::Rect coinBox = worldBox(coin), rewardBox = worldBox(reward),
                       getBox = worldBox(get);
        if (arabic) {
            EXPECT_LE(rewardBox.getMaxX(), coinBox.getMinX()) << languageName(arabic);
            EXPECT_GE(getBox.getMinX(), coinBox.getMaxX()) << languageName(arabic);
        } else {
            EXPECT_GE(rewardBox.getMinX(), coinBox.getMaxX()) << languageName(arabic);
            EXPECT_LE(getBox.getMaxX(), coinBox.getMinX()) << languageName(arabic);
        }
    }
}

TEST_F(AchievementsTest, BackShowsTheProfileTitleAgain) {
    ASSERT_TRUE(tapPicture("UI/profile_btm.png"));
    PlayerProfile* profile = PlayerProfile::getInstance();
    ASSERT_NE(profile, nullptr);
    ASSERT_NE(profile->titleLabel, nullptr);
    // Hidden by hand, so that the check at the end passes only if the title is shown again
    // afterwards.
    profile->titleLabel->setVisible(false);
    // The picture's file name is looked up by language, so the tap needs the translated name.
    ASSERT_TRUE(tapPicture(text("UI/achievements.png")));  // the profile's way in
    Achievements* a = nullptr;
    // The list has to hang below the profile itself; one added elsewhere would not be found here.
    for (qe::Node* c : profile->getChildren())
        if (auto* found = dynamic_cast<Achievements*>(c)) a = found;
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getLocalZOrder(), 100);
    // Drops the sounds of the taps so far, leaving just the back button's for the last check.
    sounds();
    ASSERT_TRUE(tapPicture("UI/back.png", 1));  // the list's, above the profile's
    advance(0.1);
    EXPECT_TRUE(profile->titleLabel->isVisible());
    // The same object as before: going back uncovers the profile and doesn't build a new one.
    EXPECT_EQ(PlayerProfile::getInstance(), profile);
    // No bar background on show means that the list is gone, not merely that the title is back.
    EXPECT_FALSE(pictureOnShow("UI/achievements_bar_background-1.png"));
    EXPECT_EQ(effectFiles(sounds()), std::vector<std::string>{"sounds/button2.mp3"});
}

}  // namespace
