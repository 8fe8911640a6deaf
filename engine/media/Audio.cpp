/*
 * Plays music and effects by recording each play, stop, pause, resume or volume request, resolving
 * the file name where there is one, and passing the call to the current backend. Recording comes
 * first and does not depend on the outcome, so a request for a missing file still shows up in
 * drainRecords. A backend is present from construction on, which is why no method tests backend_
 * for null.
 */
#include "engine/media/Audio.h"

#include <algorithm>
#include <utility>

#include "engine/base/Log.h"
#include "engine/storage/FileUtils.h"

namespace qe {
namespace {

// Stands in when no real backend is set. Pausing leaves playing_ alone, so music counts as playing
// until stopMusic.
class SilentBackend : public AudioBackend {
  public:
    void playMusic(const std::string&, bool) override { playing_ = true; }
    void stopMusic() override { playing_ = false; }
    void pauseMusic() override {}
    void resumeMusic() override {}
    void setMusicVolume(float) override {}
    bool isMusicPlaying() const override { return playing_; }
    // Increments first, so ids start at 1 and stay apart from the 0 that AudioEngine returns for a
    // missing file.
    unsigned playEffect(const std::string&, bool) override { return ++next_; }
    void stopAllEffects() override {}
    void setEffectsVolume(float) override {}

  private:
    bool playing_ = false;
    unsigned next_ = 0;
};

}  // namespace

AudioEngine& AudioEngine::getInstance() {
    static AudioEngine* a = new AudioEngine();
    return *a;
}

AudioEngine::AudioEngine() : backend_(std::make_unique<SilentBackend>()) {}

void AudioEngine::setBackend(std::unique_ptr<AudioBackend> b) {
    backend_ = b ? std::move(b) : std::make_unique<SilentBackend>();
}

void AudioEngine::record(const char* kind, const std::string& file, const char* action) {
    // Nothing may drain the records (a window session): keep only the latest.
    if (records_.size() >= kMaxRecords) records_.pop_front();
    records_.push_back({kind, file, action});
}

std::string AudioEngine::resolve(const std::string& file) {
    std::string full = paths_.resolve(file);
    // Each missing name is logged once, however often it is requested; the empty result tells
    // callers to skip the backend.
    if (full.empty() &&
        std::find(missingLogged_.begin(), missingLogged_.end(), file) == missingLogged_.end()) {
        missingLogged_.push_back(file);
        log("Sound file \"%s\" not found; nothing plays", file.c_str());
    }
    return full;
}

void AudioEngine::playBackgroundMusic(const std::string& file, bool loop) {
    record("music", file, "play");
    // Kept so that later stop, pause, resume and volume records can name the track, since those
    // calls get no file.
    currentMusic_ = file;
    std::string full = resolve(file);
    if (!full.empty()) backend_->playMusic(full, loop);
}
void AudioEngine::stopBackgroundMusic() {
    record("music", currentMusic_, "stop");
    backend_->stopMusic();
}
void AudioEngine::pauseBackgroundMusic() {
    record("music", currentMusic_, "pause");
    backend_->pauseMusic();
}
void AudioEngine::resumeBackgroundMusic() {
    record("music", currentMusic_, "resume");
    backend_->resumeMusic();
}
bool AudioEngine::isBackgroundMusicPlaying() const {
    return backend_->isMusicPlaying();
}
void AudioEngine::setBackgroundMusicVolume(float v) {
    // Clamped before storing, so the getter and the backend agree: 1.5 becomes 1 and -0.2 becomes
    // 0.
    musicVolume_ = std::clamp(v, 0.f, 1.f);
    record("music", currentMusic_, "volume");
    backend_->setMusicVolume(musicVolume_);
}
unsigned AudioEngine::playEffect(const std::string& file, bool loop) {
    record("effect", file, "play");
    std::string full = resolve(file);
    return full.empty() ? 0 : backend_->playEffect(full, loop);
}
void AudioEngine::stopAllEffects() {
    record("effect", "", "stop");
    backend_->stopAllEffects();
}
void AudioEngine::setEffectsVolume(float v) {
    effectsVolume_ = std::clamp(v, 0.f, 1.f);
    record("effect", "", "volume");
    backend_->setEffectsVolume(effectsVolume_);
}
void AudioEngine::preloadEffect(const std::string& file) {
    std::string full = resolve(file);
    if (!full.empty()) backend_->preloadEffect(full);
}

std::vector<SoundRecord> AudioEngine::drainRecords() {
    // Copied oldest first, then cleared, so each record is handed out once.
    std::vector<SoundRecord> out(records_.begin(), records_.end());
    records_.clear();
    return out;
}

}  // namespace qe
