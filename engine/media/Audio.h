#pragma once
// Background music and sound effects behind a backend; the silent backend records every call.
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/media/ResolvedPaths.h"

namespace qe {

struct SoundRecord {
    std::string kind;  // "effect" or "music"
    std::string file;
    std::string action;  // play, stop, pause, resume, volume, preload
};

class AudioBackend {
  public:
    virtual ~AudioBackend() = default;
    virtual void playMusic(const std::string& fullPath, bool loop) = 0;
    virtual void stopMusic() = 0;
    virtual void pauseMusic() = 0;
    virtual void resumeMusic() = 0;
    virtual void setMusicVolume(float v) = 0;
    virtual bool isMusicPlaying() const = 0;
    virtual unsigned playEffect(const std::string& fullPath, bool loop) = 0;
    virtual void stopAllEffects() = 0;
    virtual void setEffectsVolume(float v) = 0;
    virtual void preloadEffect(const std::string& fullPath) {}
};

class AudioEngine {
  public:
    static AudioEngine& getInstance();
    // Takes ownership; nullptr restores the silent backend.
    void setBackend(std::unique_ptr<AudioBackend> backend);

    void playBackgroundMusic(const std::string& file, bool loop = true);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    bool isBackgroundMusicPlaying() const;
    void setBackgroundMusicVolume(float v);
    float getBackgroundMusicVolume() const { return musicVolume_; }
    unsigned playEffect(const std::string& file, bool loop = false);
    void stopAllEffects();
    void setEffectsVolume(float v);
    float getEffectsVolume() const { return effectsVolume_; }
    void preloadEffect(const std::string& file);

    // The calls since the previous drain, the latest kMaxRecords of them.
    std::vector<SoundRecord> drainRecords();
    static constexpr size_t kMaxRecords = 4096;

  private:
    AudioEngine();
    std::string resolve(const std::string& file);
    void record(const char* kind, const std::string& file, const char* action);
    std::unique_ptr<AudioBackend> backend_;
    std::deque<SoundRecord> records_;
    std::vector<std::string> missingLogged_;
    ResolvedPaths paths_;
    std::string currentMusic_;
    float musicVolume_ = 1, effectsVolume_ = 1;
};

}  // namespace qe
