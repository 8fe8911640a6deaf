/*
 * Runs the game's life cycle: one long launch sequence, then a pair of handlers that suspend and
 * resume it. Launch picks the screen profile first and copies its scale and paths into the
 * director, the file search and the shared data, because the screens built later read them. It
 * then hands the deployment ids to the multiplayer bridge, loads the language and name data, and
 * shows the main menu. Settings are written as one batch, and a problem with the store is reported
 * only once there is a scene to show it over.
 */
#include "game/app/AppShell.h"

#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/media/Audio.h"
#include "engine/platform/Platform.h"
#include "engine/storage/FileUtils.h"
#include "engine/storage/KeyValueStore.h"
#include "game/app/DeploymentSettings.h"
#include "game/app/ScreenProfile.h"
#include "game/core/KXSharedData.h"
#include "game/online/KXMultiplayerBridge.h"
#include "game/online/KXWrapper.h"
#include "game/online/ParseX_Android.h"
#include "game/progress/SoundShop.h"
#include "game/screens/KXMainMenu.h"
#include "game/screens/KXResouceHelper.h"
#include "game/screens/LanguageManager.h"
#include "game/screens/ScreenKit.h"

namespace {

// The store's notice in the player's language; the reason and the file name stay as the
// system gave them.
std::string storeNoticeText(const qe::KeyValueStore::Notice& n) {
    // An unreadable store has only a reason to report. Any other state that reaches this function
    // is worded as damage, with the kept and lost counts.
    if (n.state == qe::KeyValueStore::OpenState::Unreadable)
        return screenkit::fillIn(
            screenkit::localized("Your saved settings and coins could not be read (%s). They were "
                                 "left as they are; this session starts from the defaults and is "
                                 "not saved."),
            {n.reason});
    return screenkit::fillIn(
        screenkit::localized("Your saved data was damaged. %s entries were recovered and %s were "
                             "lost; the damaged file was kept as %s."),
        {std::to_string(n.kept), std::to_string(n.dropped), n.keptAs});
}

}  // namespace

void AppShell::initGLContextAttrs() {
    attrs_ = qe::GLContextAttrs{8, 8, 8, 8, 24, 8};
}

bool AppShell::applicationDidFinishLaunching() {
    auto& director = qe::Director::getInstance();
    // Every launch step's flush lands in one write of the store at the end.
    auto& store = qe::KeyValueStore::getInstance();
    // Pairs with endBatch near the end of this function. A return added in between would have to
    // close the batch as well.
    store.beginBatch();
    ParseX_Android::shared()->setBGFalse();
    if (!director.hasView()) {
        qe::log("Creating view \"My Game\"");
        director.setHasView(true);
    }
    KXResouceHelper::getSharedInstance();

    qe::Size frame = director.getFrameSize();
    KXSharedData* shared = KXSharedData::getSharedInstance();
    float ratio = aspectRatio(frame.width, frame.height);
    qe::log("Aspect_ratio = %f", ratio);
    qe::log("Design Aspect_ratio = %f", kDesignWidth / kDesignHeight);

    ScreenProfile profile = chooseScreenProfile(frame.width, frame.height);
    // Band 0 is no failure: the profile already carries the nearest band's values, so the lines
    // below use it unchanged.
    if (profile.band == 0)
        qe::log("Aspect ratio %f matches no screen band; using band %c", ratio,
                profile.fallbackBand);
    director.setContentScaleFactor(profile.contentScaleFactor);
    shared->screenScale = profile.screenScale;
    shared->deviceProfile = profile.deviceProfile;

    director.setDesignResolutionSize(kDesignWidth, kDesignHeight, qe::ResolutionPolicy::NO_BORDER);
    // Has to come before the main menu is built, so that its pictures are looked up in the folders
    // of this screen's band.
    qe::FileUtils::getInstance().setSearchPaths(profile.searchPaths);
    director.setDisplayStats(false);
    director.setAnimationInterval(1.0 / 60);

    auto* bridge = KXMultiplayerBridge::shared();
    // Both ids are set before authenticate, so that the sign-in starts with the deployment's
    // values in place.
    bridge->signInClientId = DeploymentSettings::get().signInClientId;
    bridge->leaderboardId = DeploymentSettings::get().leaderboardId;
    bridge->authenticate(2);

    // With the key off, the audio engine's volume is left as it was.
    if (store.getBoolForKey("BG_MUSIC"))
        qe::AudioEngine::getInstance().setBackgroundMusicVolume(shared->volume);

    LanguageManager::getInstance();
    for (const std::string& problem : voicemessages::catalogueProblems(shared->soundsDictionary))
        qe::log("sounds.plist cannot be used whole: %s", problem.c_str());
    std::string namesProblem;
    // Called here for the problem text alone; the names it gives are not used at launch. A
    // non-empty text is logged and the launch goes on.
    shared->dummyPlayerNames(&namesProblem);
    if (!namesProblem.empty())
        qe::log("%s; the auto-pilot's opponent may be called \"Computer\"", namesProblem.c_str());
    director.runWithScene(KXMainMenu::scene());
    KXWrapper::shared()->trackEvent("APP_LAUNCH", "android", "Launch", "App Started");
    store.endBatch();
    // An unreadable or damaged store is told once, over the first screen.
    if (const qe::KeyValueStore::Notice notice = store.takeNotice(); !notice.empty())
        qe::messageBox(storeNoticeText(notice), screenkit::localized("Saved data"));
    return true;
}

// The background flag is set before the animation and music stop. Returning undoes all three, with
// the animation restarted before the flag is cleared and the music last.
void AppShell::applicationDidEnterBackground() {
    KXWrapper::shared()->trackEvent("APP_STATE", "android", "Background", "App in background");
    ParseX_Android::shared()->setBGTrue();
    qe::Director::getInstance().stopAnimation();
    qe::AudioEngine::getInstance().pauseBackgroundMusic();
}

void AppShell::applicationWillEnterForeground() {
    KXWrapper::shared()->trackEvent("APP_STATE", "android", "Resumed", "App resumed");
    qe::Director::getInstance().startAnimation();
    ParseX_Android::shared()->setBGFalse();
    qe::AudioEngine::getInstance().resumeBackgroundMusic();
}
