/*
 * Turns a screen name into a new layer on the running scene, for code and for the "debug.open"
 * command. The command checks the name against secondaryScreenNames, then openSecondaryScreen
 * picks the layer and its z order and adds it to the host. Three names first build a settings
 * layer and call one of its button handlers, then look for the sub-screen among its children. The
 * list of names and the chain of comparisons must stay in step.
 */
#include "game/screens/ScreenOpener.h"

#include <algorithm>

#include "engine/director/Director.h"
#include "engine/scene/Scene.h"
#include "game/progress/Achievements.h"
#include "game/progress/Leaderboard.h"
#include "game/progress/SoundShop.h"
#include "game/progress/Store.h"
#include "game/screens/AboutScreen.h"
#include "game/screens/GameRules.h"
#include "game/screens/HelpLayer.h"
#include "game/screens/Referrer.h"
#include "game/screens/SettingScene.h"

namespace {

// The running scene's main layer (its first child), where openers add their layers.
qe::Node* host() {
    qe::Scene* scene = qe::Director::getInstance().getRunningScene();
    if (!scene) return nullptr;
    // A scene without children is its own host.
    return scene->getChildren().empty() ? static_cast<qe::Node*>(scene)
                                        : scene->getChildren().front();
}

template <class T>
T* put(qe::Node* parent, T* layer, int z) {
    // Takes the result of a create() call as it is: a layer that could not be made gives nullptr
    // and nothing is added.
    if (!parent || !layer) return nullptr;
    layer->setPosition(0, 0);
    parent->addChild(layer, z);
    return layer;
}

// A settings layer with one of its sub-screens opened by its button's handler.
qe::Node* settingsWith(void (SettingScene::*handler)(qe::Ref*), qe::Node* parent) {
    SettingScene* settings = put(parent, SettingScene::create(), 100);
    if (!settings) return nullptr;
    (settings->*handler)(nullptr);
    // The handler returns nothing, so the new sub-screen is recognised by its z order. The search
    // runs from the back to take the last child at that z if there are several.
    const auto& children = settings->getChildren();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if ((*it)->getLocalZOrder() == SettingScene::kSubScreenZ) return *it;
    return nullptr;
}

}  // namespace

const std::vector<std::string>& secondaryScreenNames() {
    // Built once on the first call, so the returned reference stays valid for the rest of the run.
    static const std::vector<std::string> names = {
        "settings",     "rules",       "about", "referrer",  "help",
        "achievements", "leaderboard", "store", "soundshop", "purchased"};
    return names;
}

qe::Node* openSecondaryScreen(const std::string& name) {
    qe::Node* parent = host();
    // No scene is running, so nothing is created.
    if (!parent) return nullptr;
    if (name == "settings") return put(parent, SettingScene::create(), 100);
    if (name == "rules") return settingsWith(&SettingScene::gameRulesBtnClicked, parent);
    if (name == "about") return settingsWith(&SettingScene::feedbackBtnClicked, parent);
    if (name == "referrer") return settingsWith(&SettingScene::referrerBtnClicked, parent);
    // The z orders differ on purpose of stacking: help at 10004 lies over the layers at 100, and
    // the two sound screens at 100001 lie over help.
    if (name == "help") return put(parent, HelpLayer::create(), 10004);
    if (name == "achievements") return put(parent, Achievements::create("profile"), 100);
    if (name == "leaderboard") return put(parent, LeaderboardSection::create(), 100);
    if (name == "store") return put(parent, KXShopMenu::create(), 100);
    if (name == "soundshop") return put(parent, SoundShop::create(), 100001);
    if (name == "purchased") return put(parent, PurchasedSounds::create(), 100001);
    return nullptr;
}

void registerScreenAutomation(qe::AutomationDriver& driver) {
    driver.registerCommand(
        "debug.open", [](const rapidjson::Value& cmd, qe::JsonWriter& out, std::string& error) {
            std::string name;
            if (!qe::jsonString(cmd, "screen", name)) {
                error =
                    "debug.open needs \"screen\": one of settings, rules, about, referrer, help, "
                    "achievements, "
                    "leaderboard, store, soundshop, purchased";
                return false;
            }
            const auto& names = secondaryScreenNames();
            // Checking the name first keeps an unknown name apart from a failed opening, since
            // openSecondaryScreen answers nullptr to both.
            if (std::find(names.begin(), names.end(), name) == names.end()) {
                error = "no screen called \"" + name + "\"";
                return false;
            }
            qe::Node* opened = openSecondaryScreen(name);
            if (!opened) {
                error = "no scene is running to open \"" + name + "\" on";
                return false;
            }
            // The local copy keeps the characters alive while the writer reads them through the
            // pointer.
            const std::string cls = opened->getClassName();
            out.Key("class");
            out.String(cls.c_str(), static_cast<rapidjson::SizeType>(cls.size()));
            return true;
        });
}
