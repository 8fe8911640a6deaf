/*
 * Lays out a scrolling list of goals and fills its rows from counters that other code keeps;
 * nothing here changes a counter or pays a reward. init stacks the screen, then the table asks
 * this class for the row count, the cell size and the cells. tableCellAtIndex works in two phases:
 * it builds a row's nodes once, under fixed tags, and on each draw finds them by tag and writes
 * the goal's values into them. A recycled row goes through the second phase only, so whatever
 * differs between goals has to be set there.
 */
#include "game/progress/Achievements.h"

#include <algorithm>
#include <cmath>

#include "engine/actions/Action.h"
#include "engine/base/Log.h"
#include "engine/scene/Label.h"
#include "engine/scene/Menu.h"
#include "engine/scene/Sprite.h"
#include "engine/widgets/ProgressTimer.h"
#include "game/progress/PlayerProfile.h"
#include "game/screens/KXResouceHelper.h"
#include "game/screens/ScreenKit.h"

using namespace screenkit;

namespace {

constexpr const char* kRowPicture = "UI/achievements_bar_background-1.png";
constexpr const char* kBarBackground = "UI/achievements_bar_background.png";
constexpr const char* kBarPicture = "UI/achievements_bar_progress.png";
constexpr const char* kCoinPicture = "UI/coins_icon_gold.png";

// Measures a picture through a throwaway sprite, because the table needs the row size before any
// row exists. A picture that gives no sprite counts as 0 by 0.
qe::Size pictureSize(const char* picture) {
    qe::Sprite* s = qe::Sprite::create(picture);
    return s ? s->getContentSize() : qe::Size{};
}

}  // namespace

// The array order is the row order, and its index is the table's row index. A title is both the
// localisation key and the text that names the target, so changing a target means changing the
// title and its translations with it. The target column alone decides when a goal is full:
// TWENTY_OFFLINE_MATCHES runs to 50.
const Achievements::Goal Achievements::kGoals[kGoalCount] = {
    {"Win 10 sequential matches against online opponent", "TEN_SEQ_MATCH_VS_OPO", 10, 1000,
     "steps"},
    {"Collect 50 experience points", "xp", 50, 5000, "exp_steps"},
    {"Win 10 Sequential matches against computer", "TEN_SEQ_MATCH_VS_COMP", 10, 500, "steps"},
    {"Play 50 offline matches", "TWENTY_OFFLINE_MATCHES", 50, 2000, "steps"},
    {"Play 50 online matches", "TWENTY_ONLINE_MATCHES", 50, 3000, "steps"},
};

// Clamping comes before the multiplication, so the product never exceeds target * 100, and a
// counter outside the range still gives 0 to 100. The division drops the fraction: 7 of 10 gives
// 70, 10 of 30 gives 33, 63 of 50 gives 100. A target of 0 or less returns early, which also keeps
// std::clamp from getting an upper bound below its lower one.
int Achievements::percentageFor(int counter, int target) {
    if (target <= 0) return 0;
    return std::clamp(counter, 0, target) * 100 / target;
}

Achievements* Achievements::create(const std::string& from) {
    return qe::createAutoreleased<Achievements>(from);
}

// The z values set the stacking: background 1, table 2, title and star 10, back button 11. Rows
// scrolled upwards therefore pass under the heading and the button.
bool Achievements::init(const std::string& from) {
    if (!qe::Layer::init()) return false;
    openedFrom = from;
    setBackground();
    initTableView();

    const float scale = screenScale();
    const std::string back = localized("UI/back.png");
    if (auto* b = KXResouceHelper::getSharedInstance()->nodeButtonItemSprite(
            back, back, "", scale, scale, 0, 0, [this](qe::Ref* s) { gotoMainMenuBtnCliked(s); })) {
        // The content size is unscaled, so it is multiplied by the scale; half of that from the
        // left and top edges puts the button exactly in the corner. The menu stands at 0, 0, so
        // that the button's position counts from the layer's own origin.
        const qe::Size sz = b->getContentSize();
        b->setPosition(origin().x + sz.width * scale / 2, top() - sz.height * scale / 2);
        qe::Menu* menu = qe::Menu::create(b);
        menu->setPosition(0, 0);
        addChild(menu, 11);
    }
    return true;
}

// The button made first has a callback that does nothing and no z of its own, so it lies under the
// rest of the screen and a touch that lands on it has no effect.
void Achievements::setBackground() {
    const float scale = screenScale();
    const qe::Vec2 mid = centre();
    KXResouceHelper* ui = KXResouceHelper::getSharedInstance();

    qe::Menu* blockerMenu = nullptr;
    const char* blocker = "UI/disabledSprite.png";
    if (auto* b = ui->nodeButtonItemSprite(blocker, blocker, blocker, scale, scale, mid.x, mid.y,
                                           [this](qe::Ref* s) { doNothing(s); })) {
        blockerMenu = qe::Menu::create(b);
        blockerMenu->setPosition(0, 0);
    }

    qe::Sprite* background = ui->nodeBackGround("brown_background.png", 1, 1, mid.x, mid.y);
    if (qe::Label* title =
            ui->nodeLabel(localized("Achievements"), kGold, kBold, 15, mid.x, top())) {
        title->setScale(scale);
        // The label has to exist before it can be placed, since its height depends on the
        // translated text. Its centre goes 0.8 of the drawn height below the top: for a height of
        // 20 that is 16, which leaves 6 free above the text. The star then hangs directly from the
        // title's lower edge.
        const float height = title->getContentSize().height * scale;
        title->setPositionY(top() - 0.8f * height);
        addChild(title, 10);
        if (qe::Sprite* star = ui->nodeSprite("UI/starSeparator.png", scale, scale, mid.x, 0)) {
            star->setPositionY(title->getPositionY() - height / 2 -
                               star->getContentSize().height * scale / 2);
            addChild(star, 10);
        }
    }
    if (background) addChild(background, 1);
    if (blockerMenu) addChild(blockerMenu);
}

void Achievements::initTableView() {
    const float scale = screenScale();
    const qe::Size row = pictureSize(kRowPicture);
    // The table takes the lower 80% of the visible height and leaves the rest to the title and the
    // back button. reloadData comes last, once the direction, the fill order and the delegate are
    // set.
    tableView = qe::TableView::create(this, {row.width, 0.8f * visible().height});
    tableView->setDirection(qe::ScrollView::Direction::VERTICAL);
    tableView->setVerticalFillOrder(qe::TableView::VerticalFillOrder::TOP_DOWN);
    tableView->setDelegate(this);
    tableView->setPosition(origin().x + (visible().width - row.width * scale) / 2, origin().y);
    addChild(tableView, 2);
    tableView->reloadData();
}

qe::Size Achievements::cellSizeForTable(qe::TableView*) {
    const qe::Size row = pictureSize(kRowPicture);
    // The height uses the picture's own size without the screen scale, while the row inside is
    // drawn scaled. For a picture 50 high the cell is 60, so the space between rows is 10 at scale
    // 1 and 20 at scale 0.8.
    return {row.width * screenScale(), 1.2f * row.height};
}

ssize_t Achievements::numberOfCellsInTableView(qe::TableView*) {
    return kGoalCount;
}

void Achievements::tableCellTouched(qe::TableView*, qe::TableViewCell* cell) {
    qe::log(" Cell %zd ", cell ? cell->getIdx() : ssize_t{-1});
}

// The nodes are built with empty or placeholder texts and laid out from left to right; Arabic is
// handled by mirroring the finished row. A new node whose content depends on the goal needs a tag
// and a line in the filling part below, or a recycled cell would show the previous goal's value.
qe::TableViewCell* Achievements::tableCellAtIndex(qe::TableView* table, ssize_t idx) {
    const float scale = screenScale();
    KXResouceHelper* ui = KXResouceHelper::getSharedInstance();
    qe::TableViewCell* cell = table->dequeueCell();
    if (!cell) {
        cell = qe::TableViewCell::create();
        qe::Sprite* row = ui->nodeSprite(kRowPicture, scale, scale, 0, 0);
        const qe::Size rowSize = row ? row->getContentSize() : pictureSize(kRowPicture);
        if (row) {
            row->setAnchorPoint({0, 0});
            cell->addChild(row);
        }
        const qe::Size shieldSize = pictureSize("UI/shield.png");
        // W is the drawn width of the shield, which is enlarged by 1.1. Centred at 0.55 W it spans
        // 0.05 W to 1.05 W, and the texts start from 1.1 W on.
        const float W = shieldSize.width * scale * 1.1f;
        // The row as drawn: its texts keep inside it at every screen scale.
        const float H = rowSize.height * scale;
        const float rowWidth = rowSize.width * scale;
        if (qe::Sprite* shield =
                ui->nodeSprite("UI/shield.png", 1.1f * scale, 1.1f * scale, 0.55f * W, 0.5f * H))
            cell->addChild(shield);

        // The coin and its two texts, on the right.
        float coinLeft = 0.8f * rowWidth;
        if (qe::Sprite* coin = ui->nodeSprite(kCoinPicture, 0.6f * scale, 0.6f * scale, 0, 0)) {
            const qe::Size cs = coin->getContentSize();
            coin->setAnchorPoint({0, 0});
            // The anchor is the lower left corner, so half the drawn height, 0.6 / 2 = 0.3 of the
            // scaled picture, is taken off the middle of the row to centre the coin.
            coin->setPosition(0.8f * rowWidth, 0.5f * H - 0.3f * cs.height * scale);
            cell->addChild(coin, 1, kCoinTag);
            // Both texts become children of the coin, so their positions are in the coin's
            // unscaled units and they shrink with it. At 1.3 and -0.3 coin widths each stands 0.3
            // of a width away from the coin's edge.
            qe::Label* get = ui->nodeLabel(localized("Get:"), kGold, kBold, 15, 0, cs.height / 2);
            qe::Label* reward = ui->nodeLabel("", kGold, kBold, 15, 0, cs.height / 2);
            // Arabic: the amount left of the coin and "Get:" right of it; English the reverse.
            const bool rtl = arabic();
            qe::Label* rightOfCoin = rtl ? get : reward;
            qe::Label* leftOfCoin = rtl ? reward : get;
            if (rightOfCoin) {
                rightOfCoin->setAnchorPoint({0, 0.5f});
                rightOfCoin->setPositionX(1.3f * cs.width);
            }
            if (leftOfCoin) {
                leftOfCoin->setAnchorPoint({1, 0.5f});
                leftOfCoin->setPositionX(-0.3f * cs.width);
            }
            if (get) coin->addChild(get);
            if (reward) coin->addChild(reward, 0, kRewardTag);
            // Room for the text on the coin's left: "Get:", or the amount (up to four digits).
            const float leftText = std::max(leftOfCoin ? leftOfCoin->getContentSize().width : 0.f,
                                            rtl ? 4 * 0.6f * 15 : 0.f);
            // Converts the text's extent from the coin's units to the row's. With a coin 40 wide,
            // a text of 36 and a scale of 1, the left edge lies (12 + 36) * 0.6 = 28.8 before the
            // coin.
            coinLeft = coin->getPositionX() - (0.3f * cs.width + leftText) * 0.6f * scale;
        }

        if (qe::Label* title = ui->nodeLabel("", kGold, kBold, 8.5f, 1.15f * W, 0.74f * H)) {
            title->setAnchorPoint({0, 0.5f});
            cell->addChild(title, 1, kTitleTag);
        }
        // The bar starts at 1.8 W at the least, and further right when the translated word needs
        // the space, with 4 between them.
        float barLeft = 1.8f * W;
        const float barY = 0.45f * H;
        qe::Label* progress = ui->nodeLabel(localized("progress"), kGold, kBold, 9, 1.1f * W, barY);
        if (progress) {
            progress->setAnchorPoint({0, 0.5f});
            cell->addChild(progress, 1);
            barLeft = std::max(barLeft, 1.1f * W + progress->getContentSize().width + 4);
        }
        if (qe::Sprite* barBackground = ui->nodeSprite(kBarBackground, 1, 1, barLeft, barY)) {
            barBackground->setAnchorPoint({0, 0.5f});
            // As long as there is room for between the word and the coin.
            const float room = coinLeft - 6 - barLeft;
            const float width = barBackground->getContentSize().width;
            // Only the width shrinks: with room for 90, a bar 120 wide gets a horizontal scale of
            // 0.75. The fill is a child of this sprite and shrinks along with it.
            if (room > 0 && width > room) barBackground->setScaleX(room / width);
            cell->addChild(barBackground, 1, kBarBackgroundTag);
            if (qe::ProgressTimer* bar =
                    qe::ProgressTimer::create(qe::Sprite::create(kBarPicture))) {
                // This midpoint and change rate make the fill grow horizontally from the left
                // edge, at full height.
                bar->setType(qe::ProgressTimer::Type::BAR);
                bar->setMidpoint({0, 0.5f});
                bar->setBarChangeRate({1, 0});
                const qe::Size bs = barBackground->getContentSize();
                bar->setPosition(bs.width / 2, bs.height / 2);
                barBackground->addChild(bar, 50, kBarTag);
            }
        }
        if (qe::Label* steps = ui->nodeLabel("0/0", kGold, kBold, 9, 1.15f * W, 0.17f * H)) {
            steps->setAnchorPoint({0, 0.5f});
            cell->addChild(steps, 1, kStepsTag);
            // Short rows (small screen scales, the taller Arabic letters): both lines shrink
            // until they fit one above the other.
            const float gap = barY - 0.17f * H - 1;
            const float need =
                progress ? (progress->getContentSize().height + steps->getContentSize().height) / 2
                         : 0;
            if (progress && need > gap && gap > 0) {
                progress->setFontSize(progress->getFontSize() * gap / need);
                steps->setFontSize(steps->getFontSize() * gap / need);
            }
        }
        // Arabic rows read from the right, the bar filling from the right.
        if (arabic()) {
            // This belongs to the building part, after the last child is added: a recycled row is
            // mirrored already, and a second pass would turn it back.
            mirrorRow(cell, rowWidth, row);
            if (qe::Node* back = cell->getChildByTag(kBarBackgroundTag))
                if (auto* timer = dynamic_cast<qe::ProgressTimer*>(back->getChildByTag(kBarTag)))
                    timer->setMidpoint({1, 0.5f});
        }
    }
    // Keeps kGoals from being read out of bounds; the cell is returned without being filled.
    if (idx < 0 || idx >= kGoalCount) return cell;

    const Goal& goal = kGoals[idx];
    const int counter = qe::KeyValueStore::getInstance().getIntegerForKey(goal.counterKey);
    // These members are shared by all rows and hold the values of the row drawn last. The steps
    // are clamped too, so a counter of 63 shows as 50/50.
    targetSteps = goal.target;
    currentSteps = std::clamp(counter, 0, goal.target);
    percentage = percentageFor(counter, goal.target);
    if (auto* title = dynamic_cast<qe::Label*>(cell->getChildByTag(kTitleTag))) {
        // A recycled label may still have the size that an earlier title was fitted to, so the
        // size is reset before the new title is measured. The distance to the coin is taken as an
        // absolute value because in a mirrored row the coin lies left of the title.
        title->setFontSize(
            8.5f * (arabic() ? static_cast<float>(KXResouceHelper::kArabicFontScale) : 1.f));
        title->setString(localized(goal.title));
        // Long titles (the Arabic ones) keep clear of the coin.
        if (qe::Node* coin = cell->getChildByTag(kCoinTag))
            fitWidth(title, std::abs(coin->getPositionX() - title->getPositionX()) - 4);
    }
    if (qe::Node* coin = cell->getChildByTag(kCoinTag))
        if (auto* reward = dynamic_cast<qe::Label*>(coin->getChildByTag(kRewardTag)))
            reward->setString(std::to_string(goal.reward));
    if (auto* steps = dynamic_cast<qe::Label*>(cell->getChildByTag(kStepsTag))) {
        // "%d/%d %s"
        steps->setString(std::to_string(currentSteps) + "/" + std::to_string(targetSteps) + " " +
                         localized(goal.unitKey));
    }
    // The bar fills again from 0 every time the row comes into view.
    if (qe::Node* barBackground = cell->getChildByTag(kBarBackgroundTag))
        if (auto* bar = dynamic_cast<qe::ProgressTimer*>(barBackground->getChildByTag(kBarTag))) {
            // A recycled bar may still be running the previous goal's animation, which would go on
            // moving the fill alongside the new one.
            bar->stopAllActions();
            bar->setPercentage(0);
            bar->runAction(qe::ProgressTo::create(kBarSeconds, static_cast<float>(percentage)));
        }
    return cell;
}

// The profile may be gone, so it is looked up again and checked before its title label is shown.
// Removing the layer comes last, as the button whose callback this is belongs to the layer.
void Achievements::gotoMainMenuBtnCliked(qe::Ref*) {
    click();
    if (PlayerProfile* profile = PlayerProfile::getInstance())
        if (profile->titleLabel) profile->titleLabel->setVisible(true);
    removeSafely(this);
}
