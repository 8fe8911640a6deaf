// The SDL_mixer backend on SDL's dummy audio device: music and effects from mp3 files, and
// files that cannot be decoded.
#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/base/Log.h"
#include "engine/media/SdlAudio.h"

namespace qe::test {
namespace {

// One second of silence: MPEG-1 layer III frames (128 kbit/s, 44.1 kHz, mono) whose side
// information says there is no sound data.
void writeSilentMp3(const std::string& path) {
    // A frame at this rate is 144 * 128000 / 44100 = 417.9 bytes, cut to 417 without padding, so
    // each header sits exactly where a decoder looks for the next one.
    std::ofstream out(path, std::ios::binary);
    std::vector<char> frame(417, 0);
    frame[0] = char(0xFF);
    frame[1] = char(0xFB);
    frame[2] = char(0x90);
    frame[3] = char(0xC0);
    // A frame of this kind holds 1152 samples: 40 of them make 46080, about 1.04 s at 44.1 kHz.
    for (int i = 0; i < 40; ++i)
        out.write(frame.data(), static_cast<std::streamsize>(frame.size()));
}

class SdlAudioTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Must come before open(), because SDL picks its audio driver when audio starts. The 1
        // replaces a value already set in the environment.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // The process id keeps test processes that run side by side out of each other's files.
        dir = std::filesystem::temp_directory_path() / ("qe_audio_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        mp3 = dir + "/button1.mp3";
        writeSilentMp3(mp3);
        broken = dir + "/broken.mp3";
        // The unnamed stream closes at the end of this statement, so the text is on disk before a
        // test reads it.
        std::ofstream(broken) << "not a sound";
        audio = SdlAudioBackend::open();
        // A failure here ends SetUp and skips the test body, so the tests can use audio without
        // checking it.
        ASSERT_NE(audio, nullptr);
        // Throws away what opening the device logged, so that later counts see only the test's own
        // lines.
        drainLogLines();
    }
    void TearDown() override {
        // The backend goes first, so that nothing is still using the files when they are deleted.
        audio.reset();
        std::filesystem::remove_all(dir);
    }
    // Counting empties the log: a second call sees only the lines written since the first.
    static size_t linesMentioning(const std::string& what) {
        auto lines = drainLogLines();
        return static_cast<size_t>(
            std::count_if(lines.begin(), lines.end(),
                          [&](const std::string& l) { return l.find(what) != std::string::npos; }));
    }
    std::string dir, mp3, broken;
    std::unique_ptr<SdlAudioBackend> audio;
};

TEST_F(SdlAudioTest, MusicPlaysPausesResumesAndStops) {
    audio->playMusic(mp3, true);
    EXPECT_TRUE(audio->isMusicPlaying());
    audio->pauseMusic();
    EXPECT_FALSE(audio->isMusicPlaying());
    audio->resumeMusic();
    EXPECT_TRUE(audio->isMusicPlaying());
    audio->setMusicVolume(0.5f);
    // A volume of -1 asks for the current value without changing it.
    EXPECT_EQ(Mix_VolumeMusic(-1), MIX_MAX_VOLUME / 2);
    audio->stopMusic();
    EXPECT_FALSE(audio->isMusicPlaying());
    audio->playMusic(mp3, false);  // from the beginning again
    EXPECT_TRUE(audio->isMusicPlaying());
}

TEST_F(SdlAudioTest, EffectsAreDecodedOnceAndPlayOnAChannel) {
    unsigned a = audio->playEffect(mp3, false);
    unsigned b = audio->playEffect(mp3, false);
    EXPECT_NE(a, 0u);
    EXPECT_NE(b, 0u);
    EXPECT_NE(a, b);  // two channels at once
    EXPECT_EQ(audio->cachedEffects(), 1u);
    audio->setEffectsVolume(0.25f);
    // A handle is the mixer channel plus one, which leaves 0 free to mean that nothing plays.
    // Channel 0 therefore comes back as 1.
    EXPECT_EQ(Mix_Volume(int(a) - 1, -1), MIX_MAX_VOLUME / 4);
    audio->stopAllEffects();
    // With -1 the mixer returns the number of channels still playing.
    EXPECT_EQ(Mix_Playing(-1), 0);
}

TEST_F(SdlAudioTest, UndecodableFilesLogOnceAndPlayNothing) {
    EXPECT_EQ(audio->playEffect(broken, false), 0u);
    EXPECT_EQ(audio->playEffect(broken, false), 0u);
    // A third attempt by another route: the count below stays at one for all three.
    audio->preloadEffect(broken);
    EXPECT_EQ(linesMentioning("broken.mp3"), 1u);
    audio->playMusic(broken, true);
    audio->playMusic(broken, true);
    EXPECT_FALSE(audio->isMusicPlaying());
    EXPECT_EQ(audio->cachedEffects(), 0u);
    EXPECT_EQ(linesMentioning("broken.mp3"), 0u);  // the same file already said it
}

}  // namespace
}  // namespace qe::test
