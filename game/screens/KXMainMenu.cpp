#include "game/screens/KXMainMenu.h"

#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "game/screens/KXResouceHelper.h"

namespace {
KXMainMenu* gInstance = nullptr;
}

qe::Scene* KXMainMenu::scene() {
    qe::log("KXMainMenu::scene Running");
    qe::Scene* s = qe::Scene::create();
    s->addChild(KXMainMenu::create());
    return s;
}

KXMainMenu* KXMainMenu::create() { return qe::createAutoreleased<KXMainMenu>(); }
KXMainMenu* KXMainMenu::getInstance() { return gInstance; }

KXMainMenu::~KXMainMenu() {
    if (gInstance == this) gInstance = nullptr;
    if (KXMultiplayerBridge::shared()->delegate == this) KXMultiplayerBridge::shared()->delegate = nullptr;
}

bool KXMainMenu::init() {
    qe::Layer::init();
    gInstance = this;
    KXMultiplayerBridge::shared()->delegate = this;
    auto& d = qe::Director::getInstance();
    qe::Vec2 origin = d.getVisibleOrigin();
    qe::Size visible = d.getVisibleSize();
    if (qe::Node* bg = KXResouceHelper::getSharedInstance()->nodeBackGround(
            "main_bg.png", 1, 1, origin.x + visible.width / 2, origin.y + visible.height / 2))
        addChild(bg);
    return true;
}
