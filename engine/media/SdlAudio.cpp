/*
 * Plays one music stream and many short effects by calling SDL_mixer through a table of functions
 * loaded at run time. open() is the sole way to get a backend, so the library, the audio subsystem
 * and the device are ready before any member runs, and the destructor takes them down in reverse.
 * Effects go through chunk(), which decodes a path once and keeps it. Music and effects share one
 * set of failed paths, so a bad file is neither retried nor logged again.
 */
#include "engine/media/SdlAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/platform/SharedLibrary.h"

namespace qe {
namespace {

// SDL_mixer, opened on the first audio backend: a headless run never loads it or its decoders.
// clang-format off
#define QE_MIXER_FUNCTIONS(X) \
    X(Mix_Init) \
    X(Mix_OpenAudio) \
    X(Mix_Quit) \
    X(Mix_AllocateChannels) \
    X(Mix_HaltChannel) \
    X(Mix_HaltMusic) \
    X(Mix_FreeMusic) \
    X(Mix_FreeChunk) \
    X(Mix_CloseAudio) \
    X(Mix_LoadMUS) \
    X(Mix_VolumeMusic) \
    X(Mix_PlayMusic) \
    X(Mix_PauseMusic) \
    X(Mix_ResumeMusic) \
    X(Mix_PlayingMusic) \
    X(Mix_PausedMusic) \
    X(Mix_LoadWAV_RW) \
    X(Mix_PlayChannelTimed) \
    X(Mix_Volume)
// clang-format on

QE_FUNCTION_TABLE(Mixer, QE_MIXER_FUNCTIONS)

const Mixer* mixer() {
    return openLibrary<Mixer>("libSDL2_mixer-2.0.so.0", findMixer);
}

// Maps 0..1 to the mixer's integer scale, whose maximum is 128: 0.5 gives 64, and 1.7 is clamped
// to 128.
int mixVolume(float v) {
    return static_cast<int>(std::lround(std::clamp(v, 0.f, 1.f) * MIX_MAX_VOLUME));
}
}  // namespace

std::unique_ptr<SdlAudioBackend> SdlAudioBackend::open() {
    // Every member below calls through mixer(), which a backend exists only with.
    if (!mixer()) {
        log("Audio: no SDL_mixer; sounds are silent");
        return nullptr;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log("Audio: no audio system (%s); sounds are silent", SDL_GetError());
        return nullptr;
    }
    // The result is not checked: a missing decoder does not stop the backend, and files that need
    // it fail one by one when loaded.
    mixer()->Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);
    if (mixer()->Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        log("Audio: no audio device (%s); sounds are silent", SDL_GetError());
        // Undoes the steps that succeeded, in reverse order, so that a failed open leaves no audio
        // state behind.
        mixer()->Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    // At most 16 effects sound at once; playEffect returns 0 for one more.
    mixer()->Mix_AllocateChannels(16);
    return std::unique_ptr<SdlAudioBackend>(new SdlAudioBackend());
}

SdlAudioBackend::~SdlAudioBackend() {
    // Playback stops before the music and chunks are freed, and both are freed while the device is
    // still open.
    mixer()->Mix_HaltChannel(-1);
    mixer()->Mix_HaltMusic();
    if (music_) mixer()->Mix_FreeMusic(music_);
    for (auto& [path, c] : chunks_) mixer()->Mix_FreeChunk(c);
    mixer()->Mix_CloseAudio();
    mixer()->Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlAudioBackend::failedBefore(const std::string& path, const char* what) {
    // insert reports whether the path is new, so one call both records the failure and decides
    // whether to log it.
    if (!failed_.insert(path).second) return true;
    log("Audio: cannot %s \"%s\" (%s); it plays nothing", what, path.c_str(), SDL_GetError());
    return false;
}

void SdlAudioBackend::playMusic(const std::string& path, bool loop) {
    if (failed_.count(path)) return;
    // Music stays loaded after stopMusic, so playing the same path again restarts it without
    // opening the file.
    if (path != musicPath_ || !music_) {
        mixer()->Mix_HaltMusic();
        if (music_) mixer()->Mix_FreeMusic(music_);
        musicPath_.clear();
        music_ = mixer()->Mix_LoadMUS(path.c_str());
        if (!music_) {
            failedBefore(path, "decode the music");
            return;
        }
        musicPath_ = path;
    }
    // Set before playback starts, so that the first samples already have the stored volume.
    mixer()->Mix_VolumeMusic(mixVolume(musicVolume_));
    if (mixer()->Mix_PlayMusic(music_, loop ? -1 : 0) != 0) failedBefore(path, "play the music");
}

void SdlAudioBackend::stopMusic() {
    mixer()->Mix_HaltMusic();
}
void SdlAudioBackend::pauseMusic() {
    mixer()->Mix_PauseMusic();
}
void SdlAudioBackend::resumeMusic() {
    mixer()->Mix_ResumeMusic();
}

void SdlAudioBackend::setMusicVolume(float v) {
    musicVolume_ = v;
    mixer()->Mix_VolumeMusic(mixVolume(v));
}

bool SdlAudioBackend::isMusicPlaying() const {
    // The mixer counts paused music as playing, so the paused state is tested separately.
    return mixer()->Mix_PlayingMusic() && !mixer()->Mix_PausedMusic();
}

// The map keeps ownership of the returned chunk, which stays valid until the backend is destroyed.
Mix_Chunk* SdlAudioBackend::chunk(const std::string& path) {
    auto it = chunks_.find(path);
    if (it != chunks_.end()) return it->second;
    if (failed_.count(path)) return nullptr;
    // Opened and closed here: the mixer does not free the stream on every failed decode.
    SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
    Mix_Chunk* c = rw ? mixer()->Mix_LoadWAV_RW(rw, 0) : nullptr;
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
    // The first -1 picks any free channel and the last one sets no time limit; a loop count of -1
    // repeats until halted.
    int channel = mixer()->Mix_PlayChannelTimed(-1, c, loop ? -1 : 0, -1);
    if (channel < 0) return 0;  // every channel busy
    mixer()->Mix_Volume(channel, mixVolume(effectsVolume_));
    // Channel 0 is valid, so adding 1 keeps it apart from the 0 that means failure.
    return static_cast<unsigned>(channel) + 1;
}

void SdlAudioBackend::stopAllEffects() {
    mixer()->Mix_HaltChannel(-1);
}

void SdlAudioBackend::setEffectsVolume(float v) {
    effectsVolume_ = v;
    // Channel -1 means all of them, so effects already sounding change too; the stored value
    // serves later ones.
    mixer()->Mix_Volume(-1, mixVolume(v));
}

void SdlAudioBackend::preloadEffect(const std::string& path) {
    chunk(path);
}

}  // namespace qe
