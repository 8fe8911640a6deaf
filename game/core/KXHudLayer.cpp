/*
 * Makes each newly built layer the bridge's delegate and the current instance; destroying an older
 * layer leaves the pointer to a newer one alone.
 */
#include "game/core/KXHudLayer.h"

#include "game/core/KXSharedData.h"

namespace {
KXHudLayer* gHud = nullptr;
}

KXHudLayer* KXHudLayer::create() {
    return qe::createAutoreleased<KXHudLayer>();
}
KXHudLayer* KXHudLayer::getInstance() {
    return gHud;
}

bool KXHudLayer::init() {
    if (!qe::Layer::init()) return false;
    KXMultiplayerBridge::shared()->delegate = this;
    KXSharedData::getSharedInstance()->coins = 0;
    gHud = this;
    return true;
}

KXHudLayer::~KXHudLayer() {
    if (gHud == this) gHud = nullptr;
}
