#pragma once
// The SDL_mixer audio backend: background music streamed from a file (mp3 and the other
// formats SDL_mixer reads) and effects decoded once and kept. A file that cannot be decoded
// logs once and plays nothing.
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "engine/media/Audio.h"

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace qe {

class SdlAudioBackend : public AudioBackend {
  public:
    // nullptr (and a log line) when no audio device opens; keep the silent backend then.
    static std::unique_ptr<SdlAudioBackend> open();
    ~SdlAudioBackend() override;
    SdlAudioBackend(const SdlAudioBackend&) = delete;
    SdlAudioBackend& operator=(const SdlAudioBackend&) = delete;

    void playMusic(const std::string& fullPath, bool loop) override;
    void stopMusic() override;
    void pauseMusic() override;
    void resumeMusic() override;
    void setMusicVolume(float v) override;
    bool isMusicPlaying() const override;
    // 0 when nothing plays, else a handle (the mixer channel + 1).
    unsigned playEffect(const std::string& fullPath, bool loop) override;
    void stopAllEffects() override;
    void setEffectsVolume(float v) override;
    void preloadEffect(const std::string& fullPath) override;

    size_t cachedEffects() const { return chunks_.size(); }

  private:
    SdlAudioBackend() = default;
    Mix_Chunk* chunk(const std::string& path);
    bool failedBefore(const std::string& path, const char* what);

    std::unordered_map<std::string, Mix_Chunk*> chunks_;
    std::unordered_set<std::string> failed_;
    Mix_Music* music_ = nullptr;
    std::string musicPath_;
    float musicVolume_ = 1, effectsVolume_ = 1;
};

}  // namespace qe
