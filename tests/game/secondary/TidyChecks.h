#pragma once
// Checks that a screen on show is tidy: every text and button inside the visible area and
// inside the panel picture it is drawn on, and none of them over another (rows of a table are
// compared with their neighbours in the same row only), and the galleries' screenshots, taken
// at the screen size the gallery program was started with.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "SecondaryFixture.h"
#include "engine/director/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/Menu.h"
#include "engine/scene/Sprite.h"
#include "engine/widgets/ControlSwitch.h"
#include "engine/widgets/ScrollView.h"
#include "engine/widgets/TableView.h"

namespace tidy_checks {

using secondary_testing::command;
using secondary_testing::worldBox;

inline bool inside(const qe::Node* n, const qe::Node* ancestor) {
    for (const qe::Node* p = n->getParent(); p; p = p->getParent())
        if (p == ancestor) return true;
    return false;
}
template <class T>
inline const T* enclosing(const qe::Node* n) {
    for (const qe::Node* p = n->getParent(); p; p = p->getParent())
        if (auto* t = dynamic_cast<const T*>(p)) return t;
    return nullptr;
}
inline bool onScreen(const qe::Node* n) {
    for (const qe::Node* p = n; p; p = p->getParent())
        if (!p->isVisible()) return false;
    return true;
}

struct Checked {
    const qe::Node* node;
    qe::Rect box;
    const qe::Node* group;  // the table cell it is in, or nullptr
};

// The panel picture (a board or pop-up) a node is drawn on, or nullptr.
inline const qe::Node* panelOf(const qe::Node* n) {
    for (const qe::Node* p = n->getParent(); p; p = p->getParent()) {
        const std::string& picture = p->getPictureName();
        if (dynamic_cast<const qe::Sprite*>(p) && !dynamic_cast<const qe::MenuItem*>(p) &&
            (picture.find("board") != std::string::npos ||
             picture.find("popUp") != std::string::npos ||
             picture.find("panel") != std::string::npos))
            return p;
    }
    return nullptr;
}

// The texts and buttons of `screen` that are on show, with their world boxes.
inline std::vector<Checked> checkedNodes(qe::Node* screen) {
    std::vector<Checked> out;
    const qe::Size vis = qe::Director::getInstance().getVisibleSize();
    std::vector<qe::Node*> stack{screen};
    while (!stack.empty()) {
        qe::Node* n = stack.back();
        stack.pop_back();
        for (qe::Node* c : n->getChildren()) stack.push_back(c);
        // Invisible touch catchers (opacity 0) are not on show.
        if (!onScreen(n) || enclosing<qe::ControlSwitch>(n) || n->getOpacity() == 0) continue;
        const bool label = dynamic_cast<qe::Label*>(n) && !n->getDisplayText().empty();
        const bool button = dynamic_cast<qe::MenuItem*>(n) != nullptr;
        if (!label && !button) continue;
        const qe::Rect box = worldBox(n);
        // Full-screen touch blockers are meant to overflow.
        if (box.size.width >= vis.width * 0.95f || box.size.height >= vis.height * 0.95f) continue;
        if (box.size.width <= 0 || box.size.height <= 0) continue;
        const qe::ScrollView* scroll = enclosing<qe::ScrollView>(n);
        const qe::Node* cell = enclosing<qe::TableViewCell>(n);
        if (scroll && !cell) continue;  // scrolled content: clipped on purpose
        if (cell && !worldBox(cell).intersects(scroll->viewRectInWorld())) continue;
        out.push_back({n, box, cell});
    }
    return out;
}

inline std::string describe(const qe::Node* n) {
    std::string what = n->getClassName();
    if (!n->getDisplayText().empty()) what += " \"" + n->getDisplayText() + "\"";
    if (!n->getPictureName().empty()) what += " " + n->getPictureName();
    return what;
}

inline void expectTidy(qe::Node* screen, const std::string& shot) {
    const qe::Vec2 o = qe::Director::getInstance().getVisibleOrigin();
    const qe::Size vis = qe::Director::getInstance().getVisibleSize();
    const std::vector<Checked> nodes = checkedNodes(screen);
    EXPECT_FALSE(nodes.empty()) << shot;
    constexpr float slack = 2;  // round pictures may touch at their transparent corners
    for (const Checked& c : nodes) {
        if (c.group) continue;  // rows scroll: only their neighbours matter
        EXPECT_GE(c.box.getMinX(), o.x - slack)
            << shot << ": " << describe(c.node) << " cut off on the left";
        EXPECT_LE(c.box.getMaxX(), o.x + vis.width + slack)
            << shot << ": " << describe(c.node) << " cut off on the right";
        EXPECT_GE(c.box.getMinY(), o.y - slack)
            << shot << ": " << describe(c.node) << " cut off at the bottom";
        EXPECT_LE(c.box.getMaxY(), o.y + vis.height + slack)
            << shot << ": " << describe(c.node) << " cut off at the top";
        if (const qe::Node* panel = panelOf(c.node)) {
            const qe::Rect p = worldBox(panel);
            EXPECT_TRUE(
                c.box.getMinX() >= p.getMinX() - slack && c.box.getMaxX() <= p.getMaxX() + slack &&
                c.box.getMinY() >= p.getMinY() - slack && c.box.getMaxY() <= p.getMaxY() + slack)
                << shot << ": " << describe(c.node) << " sticks out of its panel "
                << describe(panel);
        }
    }
    for (size_t i = 0; i < nodes.size(); ++i)
        for (size_t j = i + 1; j < nodes.size(); ++j) {
            const Checked &a = nodes[i], &b = nodes[j];
            if (a.group != b.group || inside(a.node, b.node) || inside(b.node, a.node)) continue;
            // One control stacked exactly over another (the picker's two back buttons).
            if (a.node->getPictureName() == b.node->getPictureName() &&
                std::abs(a.box.getMidX() - b.box.getMidX()) < 1 &&
                std::abs(a.box.getMidY() - b.box.getMidY()) < 1)
                continue;
            const float w = std::min(a.box.getMaxX(), b.box.getMaxX()) -
                            std::max(a.box.getMinX(), b.box.getMinX());
            const float h = std::min(a.box.getMaxY(), b.box.getMaxY()) -
                            std::max(a.box.getMinY(), b.box.getMinY());
            EXPECT_FALSE(w > slack && h > slack)
                << shot << ": " << describe(a.node) << " and " << describe(b.node) << " overlap";
        }
}

// The gallery's screen size (--screen) and the folder its screenshots go to (--out; none
// without it).
inline int gWidth = 1136, gHeight = 640;
inline std::string gOut;

inline void screenshot(const std::string& name) {
    if (gOut.empty()) return;
    std::filesystem::create_directories(gOut);
    const std::string path = gOut + "/" + name + ".png";
    auto reply = command(R"({"cmd":"screenshot","path":")" + path + R"("})");
    EXPECT_TRUE(reply["ok"].GetBool())
        << (reply.HasMember("error") ? reply["error"].GetString() : "");
}

inline std::string band() {
    return std::to_string(gWidth) + "x" + std::to_string(gHeight);
}

// "<band>-<language>-<screen>": the name of a screenshot.
inline std::string shotName(bool arabic, const std::string& screen) {
    return band() + "-" + secondary_testing::languageName(arabic) + "-" + screen;
}

// Lets `screen` settle for `settle` seconds, shoots it and checks that it is tidy.
inline void capture(qe::Node* screen, const std::string& shot, double settle) {
    ASSERT_NE(screen, nullptr) << shot;
    secondary_testing::advance(settle);
    screenshot(shot);
    expectTidy(screen, shot);
}

}  // namespace tidy_checks
