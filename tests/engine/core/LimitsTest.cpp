// Numbers and sizes from outside at and past their limits: saturating counters, clamped
// conversions, particle lists, pictures refused before decoding, label rasters and the
// recorded-sounds list.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "engine/base/Json.h"
#include "engine/base/Log.h"
#include "engine/base/Numbers.h"
#include "engine/base/Ref.h"
#include "engine/media/Audio.h"
#include "engine/media/Texture.h"
#include "engine/scene/Label.h"
#include "engine/storage/Value.h"
#include "engine/widgets/ParticleSystem.h"

using namespace qe;

// A row gives two ints with the sum and product expected once the true result is pinned to the int
// range. 2 * 1073741824 is 2147483648, one past INT_MAX, so it saturates, while -2 * 1073741824 is
// exactly INT_MIN. The sign of the true product picks the end: INT_MIN * -1 gives INT_MAX.
TEST(LimitsTest, CountersSaturateAndConversionsClamp) {
    const struct {
        int a, b, sum, product;
    } sums[] = {
        {INT_MAX, 1, INT_MAX, INT_MAX},        {INT_MIN, -1, INT_MIN, INT_MAX},
        {INT_MAX, INT_MAX, INT_MAX, INT_MAX},  {INT_MIN, INT_MIN, INT_MIN, INT_MAX},
        {INT_MAX, INT_MIN, -1, INT_MIN},       {2, 1073741824, 1073741826, INT_MAX},
        {-2, 1073741824, 1073741822, INT_MIN}, {7, -3, 4, -21},
    };
    for (const auto& c : sums) {
        EXPECT_EQ(saturatingAdd(c.a, c.b), c.sum) << c.a << " + " << c.b;
        EXPECT_EQ(saturatingMul(c.a, c.b), c.product) << c.a << " * " << c.b;
    }
    // Conversion drops the fraction towards zero, so -7.9 becomes -7 and 2147483647.9 lands on
    // INT_MAX. NaN has no nearest int and is expected as 0. Casting such out-of-range doubles
    // directly would be undefined behaviour in C++.
    const struct {
        double d;
        int i;
    } conversions[] = {
        {1e300, INT_MAX},         {-1e300, INT_MIN},       {2147483648.0, INT_MAX},
        {-2147483649.0, INT_MIN}, {2147483647.9, INT_MAX}, {-7.9, -7},
        {HUGE_VAL, INT_MAX},      {-HUGE_VAL, INT_MIN},    {std::nan(""), 0},
    };
    for (const auto& c : conversions) {
        EXPECT_EQ(clampToInt(c.d), c.i) << c.d;
        // Value has to agree with clampToInt for the same input, so a number read from a file
        // meets the same limits.
        EXPECT_EQ(Value(c.d).asInt(), c.i) << c.d;
    }
    // Twenty nines exceed even a 64-bit integer, so text has to be clamped while it is parsed and
    // not only afterwards.
    EXPECT_EQ(Value("99999999999999999999").asInt(), INT_MAX);
    // Floats behave differently from ints here: 1e39 lies above the largest float, about 3.4e38,
    // and becomes infinity instead of the largest finite value.
    EXPECT_EQ(Value(1e39).asFloat(), HUGE_VALF);
    EXPECT_EQ(Value(-1e39).asFloat(), -HUGE_VALF);
    // The test is for a double that is exactly an int: 2^31 is one too large, -2^31 is the lowest
    // int and passes, and 1.5 has a fraction.
    EXPECT_FALSE(isIntValue(2147483648.0));
    EXPECT_TRUE(isIntValue(-2147483648.0));
    EXPECT_FALSE(isIntValue(1.5));
}

TEST(LimitsTest, ParticleListsAreCappedAndNonFiniteFilesRefused) {
    // Builds a complete config in which every number key is present, so that a refusal comes from
    // the two values under test and not from an absent key.
    auto config = [](double maxParticles, double rate) {
        ValueMap m;
        for (const char* k : ParticleConfig::kNumberKeys) m[k] = Value(0.0);
        m["duration"] = Value(-1.0);
        m["life"] = Value(100.0);
        m["maxParticles"] = Value(maxParticles);
        m["emissionRate"] = Value(rate);
        m["textureFileName"] = Value("p.png");
        return m;
    };
    // Too large and non-finite are told apart at float range: 1e30 fits a float and is cut to the
    // cap, while 1e39 is finite as a double but infinite as a float and is refused. Negative
    // counts and rates become 0.
    const struct {
        double maxParticles, rate;
        bool accepted;
        int cappedMax;
        float cappedRate;
    } cases[] = {
        {2e9, 10, true, ParticleConfig::kMaxParticles, 10},
        {100, 2e9, true, 100, ParticleConfig::kMaxEmissionRate},
        {100, 1e30, true, 100, ParticleConfig::kMaxEmissionRate},
        {1e39, 10, false, 0, 0},
        {100, HUGE_VAL, false, 0, 0},
        {100, std::nan(""), false, 0, 0},
        {-5, -5, true, 0, 0},
    };
    for (const auto& c : cases) {
        ParticleConfig pc;
        std::string error;
        ASSERT_EQ(ParticleConfig::fromValueMap(config(c.maxParticles, c.rate), pc, error),
                  c.accepted)
            << c.maxParticles << " " << c.rate;
        // A refused config has nothing further to check, so the row ends after its message is
        // found to name the cause.
        if (!c.accepted) {
            EXPECT_NE(error.find("finite"), std::string::npos) << error;
            continue;
        }
        EXPECT_EQ(pc.maxParticles, c.cappedMax);
        EXPECT_EQ(pc.emissionRate, c.cappedRate);
        ParticleSystem* p = ParticleSystem::createWithConfig(pc, nullptr);
        // The extra reference keeps the system alive through two simulated seconds (120 steps of
        // 1/60); release() gives that reference back.
        p->retain();
        for (int frame = 0; frame < 120; ++frame) p->update(1.f / 60);
        EXPECT_LE(p->getParticleCount(), static_cast<size_t>(pc.maxParticles));
        p->release();
    }
    // Draining here drops the pool's own references, so the systems made in the loop do not live
    // on into the next test.
    AutoreleasePool::current().drain();
}

namespace {

// Makes just the start of a PNG: signature, then the IHDR chunk up to the end of its 13 data bytes
// (4 width, 4 height, 5 settings). There is no checksum and no pixel data, so the size can be
// judged but the picture not decoded.
std::vector<uint8_t> pngHeader(uint32_t w, uint32_t h) {
    std::vector<uint8_t> b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n',
                              0,    0,   0,   13,  'I',  'H',  'D',  'R'};
    // PNG sizes are big-endian, so the highest byte goes first: 4096 is pushed as 0, 0, 16, 0.
    for (uint32_t v : {w, h})
        for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
    b.insert(b.end(), {8, 6, 0, 0, 0});
    return b;
}

// A small segment stands before the frame header, so a reader must step over it by its length (4,
// which counts the two length bytes) to find the size. The frame header gives height before width.
// It announces 11 bytes but ends after 8, which is enough for the size.
std::vector<uint8_t> jpegHeader(uint16_t w, uint16_t h) {
    return {0xFF,       0xD8,
            0xFF,       0xE0,
            0,          4,
            'J',        'F',
            0xFF,       0xC0,
            0,          11,
            8,          uint8_t(h >> 8),
            uint8_t(h), uint8_t(w >> 8),
            uint8_t(w), 3};
}

}  // namespace

TEST(LimitsTest, PicturesAreRefusedAboveThePixelLimitBeforeDecoding) {
    // GIF holds its width and height as two 16-bit numbers right after the six signature bytes, so
    // four 0xFF bytes claim the largest size the format can express.
    std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 0xFF, 0xFF, 0xFF, 0xFF};
    // 26 bytes reach exactly to the end of the BMP height: width starts at offset 18 and height at
    // 22, four bytes each, lowest byte first.
    std::vector<uint8_t> bmp(26, 0);
    bmp[0] = 'B';
    bmp[1] = 'M';
    for (int i : {18, 19, 22, 23}) bmp[size_t(i)] = 0xFF;
    bmp[25] = 0x7F;  // a negative (top-down) height of 2^31 - 1: as big either way
    // The rows probe two limits. 4096x4096 passes and 4097x4097 does not, while 8193x1 is refused
    // although it has few pixels, so a single side is bounded too. A width of 0 is refused as
    // well, and 2^31 would turn negative in a signed int.
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        bool fits;
    } cases[] = {
        {"png 4096x4096", pngHeader(4096, 4096), true},
        {"png 1386x924", pngHeader(1386, 924), true},
        {"png 20000x20000", pngHeader(20000, 20000), false},
        {"png 100000x100000", pngHeader(100000, 100000), false},
        {"png 8193x1", pngHeader(8193, 1), false},
        {"png 4097x4097", pngHeader(4097, 4097), false},
        {"png 2^31 wide", pngHeader(0x80000000u, 1), false},
        {"png 0 wide", pngHeader(0, 10), false},
        {"jpeg 640x480", jpegHeader(640, 480), true},
        {"jpeg 65535x65535", jpegHeader(65535, 65535), false},
        {"gif 65535x65535", gif, false},
        {"bmp 65535x2^31", bmp, false},
        {"cut short",
         [] {
             auto b = pngHeader(10, 10);
             // Twenty bytes end right after the width (offsets 16 to 19), so the height is missing
             // and the size cannot be known.
             b.resize(20);
             return b;
         }(),
         false},
        {"not a picture", {'h', 'e', 'l', 'l', 'o'}, false},
    };
    for (const auto& c : cases) {
        std::string reason;
        EXPECT_EQ(pictureFits(c.bytes.data(), c.bytes.size(), reason), c.fits) << c.what;
        // A refusal has to say why, since the reason is what can be logged.
        if (!c.fits) {
            EXPECT_FALSE(reason.empty()) << c.what;
        }
        Texture2D* t = new Texture2D();
        // Only the refused rows go on to the texture. The accepted ones are bare headers without
        // pixels, so loading them would fail for a different reason and prove nothing about the
        // limit.
        if (!c.fits) {
            EXPECT_FALSE(t->initWithImageData(c.bytes)) << c.what;
        }
        t->release();
    }
    // A player.png whose header claims 100000x100000: refused at once, with its name logged.
    std::string path = std::filesystem::temp_directory_path() /
                       ("quintara-player-" + std::to_string(::getpid()) + ".png");
    auto header = pngHeader(100000, 100000);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(header.data()), std::streamsize(header.size()));
    // Throws away lines logged by the rows above, so that the count below covers this one load.
    drainLogLines();
    Texture2D* t = new Texture2D();
    EXPECT_FALSE(t->initWithFile(path));
    t->release();
    auto lines = drainLogLines();
    // ASSERT and not EXPECT, because lines[0] is read next and an empty list would be read out of
    // bounds.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(path), std::string::npos);
    EXPECT_NE(lines[0].find("100000x100000"), std::string::npos) << lines[0];
    std::filesystem::remove(path);
    // A missing picture is named once, however often it is asked for.
    EXPECT_EQ(TextureCache::getInstance().addImage("UI/no-such-picture.png"), nullptr);
    EXPECT_EQ(TextureCache::getInstance().addImage("UI/no-such-picture.png"), nullptr);
    lines = drainLogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("UI/no-such-picture.png"), std::string::npos);
}

TEST(LimitsTest, LabelsCutWhatTheyWouldRasteriseWithAnEllipsis) {
    // One character but three bytes in UTF-8, so the shown text may be up to three bytes longer
    // than kMaxTextBytes.
    const std::string ellipsis = "\xE2\x80\xA6";
    // The rows strain different limits: bytes on one line, wrapped text, height from 3000 line
    // breaks, and letters of more than one byte.
    const struct {
        const char* what;
        std::string text;
        float width;  // 0: one line
    } cases[] = {
        {"1 MiB on one line", std::string(1u << 20, 'W'), 0},
        {"100,000 characters wrapped", std::string(100000, 'a') + " b", 200},
        {"many short lines",
         [] {
             std::string s;
             for (int i = 0; i < 3000; ++i) s += "line\n";
             return s;
         }(),
         0},
        {"Arabic, cut inside no letter",
         [] {
             std::string s;
             // The letter takes two bytes, so a cut at an odd byte offset would leave half of it.
             // The validUtf8 comparison below would show that as a changed string.
             for (int i = 0; i < 5000; ++i) s += "\xd8\xb9";
             return s;
         }(),
         0},
    };
    for (const auto& c : cases) {
        Label* l = Label::createWithTTF(c.text, "fonts/TheSans-Bold.ttf", 30, Size(c.width, 0));
        const std::string& shown = l->getString();
        EXPECT_LE(shown.size(), Label::kMaxTextBytes + ellipsis.size()) << c.what;
        // Guards the substr below: the subtraction is unsigned and would wrap to a huge offset if
        // the text were shorter than the ellipsis.
        ASSERT_GE(shown.size(), ellipsis.size()) << c.what;
        EXPECT_EQ(shown.substr(shown.size() - ellipsis.size()), ellipsis) << c.what;
        EXPECT_EQ(validUtf8(shown), shown) << c.what;
        const Size s = l->getContentSize();
        // A byte limit alone does not bound the picture, since few bytes can make many lines. The
        // area is therefore checked on its own, multiplied as doubles to keep it exact enough.
        EXPECT_LE(double(s.width) * double(s.height), Label::kMaxRasterPixels) << c.what;
    }
    // Text well inside the limits has to come back unchanged, with no ellipsis added.
    Label* small = Label::createWithTTF("Settings", "fonts/TheSans-Bold.ttf", 30);
    EXPECT_EQ(small->getString(), "Settings");
    AutoreleasePool::current().drain();
}

TEST(LimitsTest, TheRecordedSoundsListIsBounded) {
    AudioEngine& audio = AudioEngine::getInstance();
    // The audio engine is shared by the whole process, so records of earlier tests are emptied out
    // before counting.
    audio.drainRecords();
    // Odd turns play b.mp3, and the last turn, 19999, is odd; that is why the newest record is
    // expected to name it.
    for (int i = 0; i < 20000; ++i) audio.playEffect(i % 2 ? "sounds/b.mp3" : "sounds/a.mp3");
    auto records = audio.drainRecords();
    ASSERT_EQ(records.size(), AudioEngine::kMaxRecords);
    EXPECT_EQ(records.back().file, "sounds/b.mp3");
    // Draining hands the records over and leaves the list empty, so a second drain has nothing to
    // return.
    EXPECT_TRUE(audio.drainRecords().empty());
}
