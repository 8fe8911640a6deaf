#include "engine/media/SdlAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"

namespace qe {
namespace {
int mixVolume(float v) {
    return static_cast<int>(std::lround(std::clamp(v, 0.f, 1.f) * MIX_MAX_VOLUME));
}
}  // namespace

std::unique_ptr<SdlAudioBackend> SdlAudioBackend::open() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log("Audio: no audio system (%s); sounds are silent", SDL_GetError());
        return nullptr;
    }
    Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        log("Audio: no audio device (%s); sounds are silent", Mix_GetError());
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    Mix_AllocateChannels(16);
    return std::unique_ptr<SdlAudioBackend>(new SdlAudioBackend());
}

SdlAudioBackend::~SdlAudioBackend() {
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    if (music_) Mix_FreeMusic(music_);
    for (auto& [path, c] : chunks_) Mix_FreeChunk(c);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlAudioBackend::failedBefore(const std::string& path, const char* what) {
    if (!failed_.insert(path).second) return true;
    log("Audio: cannot %s \"%s\" (%s); it plays nothing", what, path.c_str(), Mix_GetError());
    return false;
}

void SdlAudioBackend::playMusic(const std::string& path, bool loop) {
    if (failed_.count(path)) return;
    if (path != musicPath_ || !music_) {
        Mix_HaltMusic();
        if (music_) Mix_FreeMusic(music_);
        musicPath_.clear();
        music_ = Mix_LoadMUS(path.c_str());
        if (!music_) {
            failedBefore(path, "decode the music");
            return;
        }
        musicPath_ = path;
    }
    Mix_VolumeMusic(mixVolume(musicVolume_));
    if (Mix_PlayMusic(music_, loop ? -1 : 0) != 0) failedBefore(path, "play the music");
}

void SdlAudioBackend::stopMusic() {
    Mix_HaltMusic();
}
void SdlAudioBackend::pauseMusic() {
    Mix_PauseMusic();
}
void SdlAudioBackend::resumeMusic() {
    Mix_ResumeMusic();
}

void SdlAudioBackend::setMusicVolume(float v) {
    musicVolume_ = v;
    Mix_VolumeMusic(mixVolume(v));
}

bool SdlAudioBackend::isMusicPlaying() const {
    return Mix_PlayingMusic() && !Mix_PausedMusic();
}

Mix_Chunk* SdlAudioBackend::chunk(const std::string& path) {
    auto it = chunks_.find(path);
    if (it != chunks_.end()) return it->second;
    if (failed_.count(path)) return nullptr;
    // Opened and closed here: the mixer does not free the stream on every failed decode.
    SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
    Mix_Chunk* c = rw ? Mix_LoadWAV_RW(rw, 0) : nullptr;
    if (rw) SDL_RWclose(rw);
    if (!c) {
        failedBefore(path, "decode the effect");
        return nullptr;
    }
    chunks_.emplace(path, c);
    return c;
}

unsigned SdlAudioBackend::playEffect(const std::string& path, bool loop) {
    Mix_Chunk* c = chunk(path);
    if (!c) return 0;
    int channel = Mix_PlayChannel(-1, c, loop ? -1 : 0);
    if (channel < 0) return 0;  // every channel busy
    Mix_Volume(channel, mixVolume(effectsVolume_));
    return static_cast<unsigned>(channel) + 1;
}

void SdlAudioBackend::stopAllEffects() {
    Mix_HaltChannel(-1);
}

void SdlAudioBackend::setEffectsVolume(float v) {
    effectsVolume_ = v;
    Mix_Volume(-1, mixVolume(v));
}

void SdlAudioBackend::preloadEffect(const std::string& path) {
    chunk(path);
}

}  // namespace qe
