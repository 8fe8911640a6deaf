// Text layout and shaping: Arabic joined and right to left, bidirectional order, line breaks,
// and sizes that do not depend on the raster density.
#include "engine/media/Fonts.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/scene/Label.h"
#include "tests/engine/render/OffscreenFixture.h"

namespace qe::test {
namespace {

const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

TextStyle systemFont(float size = 20) {
    TextStyle s;
    s.systemFont = true;
    s.fontFile = "Arial";
    s.fontSize = size;
    return s;
}
TextStyle trueType(float size = 20) {
    TextStyle s;
    s.fontFile = kDejaVu;
    s.fontSize = size;
    return s;
}

std::vector<uint32_t> clustersInVisualOrder(const std::vector<ShapedGlyph>& glyphs) {
    std::vector<ShapedGlyph> g = glyphs;
    std::stable_sort(g.begin(), g.end(),
                     [](const ShapedGlyph& a, const ShapedGlyph& b) { return a.x < b.x; });
    std::vector<uint32_t> out;
    for (const auto& x : g) out.push_back(x.cluster);
    return out;
}

class FontsTest : public ::testing::Test {
  protected:
    void SetUp() override { Director::getInstance().setContentScaleFactor(1); }
    FontRenderer fonts;
};

TEST_F(FontsTest, ArabicLettersTakeTheirJoinedForms) {
    // "بيت": beh (initial), yeh (medial), teh (final); each differs from the letter alone.
    const std::string word = "\u0628\u064a\u062a";
    auto glyphs = fonts.shapeLine(word, systemFont());
    ASSERT_EQ(glyphs.size(), 3u);
    const std::string letters[] = {"\u0628", "\u064a", "\u062a"};
    for (size_t i = 0; i < 3; ++i) {
        auto alone = fonts.shapeLine(letters[i], systemFont());
        ASSERT_EQ(alone.size(), 1u);
        auto inWord = std::find_if(glyphs.begin(), glyphs.end(),
                                   [&](const ShapedGlyph& g) { return g.cluster == 2 * i; });
        ASSERT_NE(inWord, glyphs.end());
        EXPECT_NE(inWord->glyph, alone[0].glyph) << "letter " << i << " kept its isolated form";
        EXPECT_TRUE(inWord->rtl);
    }
}

TEST_F(FontsTest, ArabicReadsRightToLeft) {
    // The first letter is drawn rightmost: clusters fall as x grows.
    auto order = clustersInVisualOrder(fonts.shapeLine("\u0628\u064a\u062a", systemFont()));
    EXPECT_EQ(order, (std::vector<uint32_t>{4, 2, 0}));
}

TEST_F(FontsTest, BidirectionalOrderOfMixedLines) {
    struct Case {
        std::string text;
        std::vector<uint32_t> visual;  // byte offsets, left to right
    } cases[] = {
        // Left-to-right paragraph: the Arabic word reversed, the number after it drawn before it.
        {"ab \u0628\u064a\u062a 12", {0, 1, 10, 11, 7, 5, 3}},
        // Right-to-left paragraph: "3/10" stays one left-to-right number, left of the word.
        {"\u0628\u064a\u062a 3/10", {7, 8, 9, 10, 4, 2, 0}},
        // Latin inside Arabic keeps its own order.
        {"\u0628\u064a ok \u062a", {8, 5, 6, 2, 0}},
    };
    for (const Case& c : cases) {
        auto glyphs = fonts.shapeLine(c.text, systemFont());
        // Letters only: where a space sits is shown by the letters around it.
        std::vector<uint32_t> got;
        for (uint32_t cl : clustersInVisualOrder(glyphs))
            if (c.text[cl] != ' ') got.push_back(cl);
        EXPECT_EQ(got, c.visual) << c.text;
    }
}

TEST_F(FontsTest, TrueTypeLabelsShapeArabicToo) {
    // Joined letters are narrower than the same letters standing alone.
    float word = fonts.measure("\u0633\u0644\u0627\u0645", trueType()).width;
    float alone = 0;
    for (const char* l : {"\u0633", "\u0644", "\u0627", "\u0645"})
        alone += fonts.measure(l, trueType()).width;
    EXPECT_GT(word, 0);
    EXPECT_LT(word, alone * 0.85f);
    auto lines = fonts.layoutLines("\u0633\u0644\u0627\u0645", trueType());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].rtl);
}

TEST_F(FontsTest, LineBreaksAndWrapping) {
    TextStyle s = trueType(14);
    Size one = fonts.measure("you can't send", s);
    Size two = fonts.measure("you can't send\n empty field", s);
    EXPECT_FLOAT_EQ(two.height, 2 * one.height);
    EXPECT_EQ(fonts.layoutLines("a\n\nb", s).size(), 3u);

    float twoWords = fonts.measure("one two", s).width;
    s.maxWidth = twoWords + 0.5f;
    auto lines = fonts.layoutLines("one two three four", s);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "one two");
    for (const auto& l : lines) EXPECT_LE(l.width, s.maxWidth);
    EXPECT_LE(fonts.measure("one two three four", s).width, s.maxWidth);

    // A word longer than the box is broken inside.
    s.maxWidth = fonts.measure("abc", trueType(14)).width + 0.5f;
    lines = fonts.layoutLines("abcdefghij", s);
    EXPECT_GE(lines.size(), 3u);
    std::string joined;
    for (const auto& l : lines) {
        EXPECT_LE(l.width, s.maxWidth);
        joined += l.text;
    }
    EXPECT_EQ(joined, "abcdefghij");
}

TEST_F(FontsTest, SizesDoNotDependOnTheRasterDensity) {
    TextStyle s = systemFont(13);
    Size before = fonts.measure("Leaderboard 42", s);
    fonts.setRasterScale(3);
    fonts.clearCaches();
    Size after = fonts.measure("Leaderboard 42", s);
    EXPECT_EQ(before, after);
    RefPtr<Texture2D> raster = fonts.rasterize("Leaderboard 42", s);
    ASSERT_TRUE(raster);
    EXPECT_EQ(raster->getPixelsWide(), static_cast<int>(std::ceil(after.width * 3)));
    EXPECT_EQ(raster->getPixelsHigh(), static_cast<int>(std::ceil(after.height * 3)));
    // Sizes follow the font size.
    EXPECT_NEAR(fonts.measure("Leaderboard 42", systemFont(26)).width, 2 * before.width,
                before.width * 0.05f);
}

TEST_F(FontsTest, MeasuresAndRastersAreCached) {
    TextStyle s = trueType();
    fonts.measure("cached", s);
    auto first = fonts.cacheStats();
    fonts.measure("cached", s);
    RefPtr<Texture2D> a = fonts.rasterize("cached", s);
    RefPtr<Texture2D> b = fonts.rasterize("cached", s);
    auto stats = fonts.cacheStats();
    EXPECT_EQ(stats.measureMisses, first.measureMisses);
    EXPECT_GT(stats.measureHits, first.measureHits);
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(stats.rasterMisses, 1u);
}

// Counters are measured from the digits' advances where a run of digits measures as the sum of
// its digits (whole pixel sizes here); the lines and sizes are those of shaping either way.
TEST_F(FontsTest, DigitRunsMeasureAsShaped) {
    TextStyle serif = trueType(10);
    serif.fontFile = "/usr/share/fonts/truetype/freefont/FreeSerifBold.ttf";
    TextStyle narrow = trueType(15);
    narrow.maxWidth = 200;
    for (float contentScale : {1.f, 2.f, 2.3667f}) {
        Director::getInstance().setContentScaleFactor(contentScale);
        FontRenderer fonts;  // layouts are cached at one content scale
        for (const TextStyle& style : {trueType(20), serif, narrow, systemFont(15)}) {
            for (const char* digits : {"0", "7", "30", "19", "1234567890", "2048"}) {
                SCOPED_TRACE(style.fontFile + " " + digits + " @" + std::to_string(contentScale));
                const size_t runsBefore = fonts.cacheStats().digitRuns;
                const std::vector<TextLine> fast = fonts.layoutLines(digits, style);
                if (contentScale != 2.3667f) {
                    EXPECT_EQ(fonts.cacheStats().digitRuns, runsBefore + 1);
                }
                // A second line makes the text no digit run: shaped.
                const std::string two = std::string(digits) + "\n" + digits;
                const std::vector<TextLine> shaped = fonts.layoutLines(two, style);
                ASSERT_EQ(fast.size(), 1u);
                ASSERT_EQ(shaped.size(), 2u);
                EXPECT_EQ(fast[0].text, shaped[0].text);
                EXPECT_FLOAT_EQ(fast[0].width, shaped[0].width);
                EXPECT_EQ(fast[0].rtl, shaped[0].rtl);
                const Size one = fonts.measure(digits, style), both = fonts.measure(two, style);
                EXPECT_FLOAT_EQ(one.width, both.width);
                EXPECT_FLOAT_EQ(2 * one.height, both.height);
            }
        }
    }
}

TEST_F(FontsTest, MissingTrueTypeFileFallsBackToTheSystemFontAndSaysSo) {
    drainLogLines();
    TextStyle s;
    s.fontFile = "fonts/no-such-font.ttf";
    s.fontSize = 12;
    EXPECT_GT(fonts.measure("still drawn", s).width, 0);
    fonts.measure("again", s);
    auto lines = drainLogLines();
    EXPECT_EQ(std::count_if(
                  lines.begin(), lines.end(),
                  [](const std::string& l) { return l.find("no-such-font") != std::string::npos; }),
              1);
}

TEST_F(FontsTest, RastersAreWhiteWithCoverageInAlpha) {
    RefPtr<Texture2D> r = fonts.rasterize("Hi", trueType(30));
    ASSERT_TRUE(r);
    const auto& px = r->getPixels();
    size_t inked = 0;
    for (size_t i = 0; i < px.size(); i += 4) {
        EXPECT_EQ(px[i], 255);
        if (px[i + 3] > 200) ++inked;
    }
    EXPECT_GT(inked, 50u);
    EXPECT_FALSE(fonts.rasterize("", trueType()));
}

// Labels drawn by the offscreen renderer: colour and alignment.
class LabelDrawTest : public OffscreenTest {};

TEST_F(LabelDrawTest, LabelsDrawInTheirColourInsideTheirBox) {
    installFontRenderer();
    auto* l = Label::createWithTTF("Quintara", kDejaVu, 20);
    l->setColor({255, 192, 40});
    l->setPosition(240, 160);
    scene->addChild(l);
    draw();
    Rect box = l->getBoundingBox();
    Vec2 a = sdl->worldToPixel({box.getMinX(), box.getMaxY()}),
         b = sdl->worldToPixel({box.getMaxX(), box.getMinY()});
    int inside = 0, outside = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            Rgba p = at(x, y);
            if (p.r < 100) continue;
            bool in = x >= a.x - 2 && x <= b.x + 2 && y >= a.y - 2 && y <= b.y + 2;
            (in ? inside : outside)++;
            if (p.r > 200) {
                EXPECT_NEAR(float(p.g) / float(p.r), 192.f / 255.f,
                            0.02f);  // the label's colour, blended
                EXPECT_LT(p.b, p.r / 4);
            }
        }
    EXPECT_GT(inside, 200);
    EXPECT_EQ(outside, 0);
}

TEST_F(LabelDrawTest, LinesAreAlignedWithinTheLabel) {
    installFontRenderer();
    struct Case {
        TextHAlignment align;
        float expectedCentre;  // of the short line's ink, as a fraction of the label's width
    } cases[] = {
        {TextHAlignment::LEFT, 0.f}, {TextHAlignment::CENTER, 0.5f}, {TextHAlignment::RIGHT, 1.f}};
    for (const Case& c : cases) {
        scene->removeAllChildren();
        auto* l = Label::createWithTTF("a much longer line\nab", kDejaVu, 16, Size(), c.align);
        l->setPosition(240, 160);
        scene->addChild(l);
        draw();
        Rect box = l->getBoundingBox();
        // Ink of the second line only (the lower half of the label).
        Vec2 top = sdl->worldToPixel({box.getMinX(), box.getMidY() - 2});
        Vec2 bottom = sdl->worldToPixel({box.getMaxX(), box.getMinY()});
        int minX = kWidth, maxX = 0;
        for (int y = int(top.y); y < int(bottom.y); ++y)
            for (int x = 0; x < kWidth; ++x)
                if (at(x, y).r > 128) {
                    minX = std::min(minX, x);
                    maxX = std::max(maxX, x);
                }
        ASSERT_LT(minX, maxX);
        float inkWidth = float(maxX - minX);
        float left = sdl->worldToPixel({box.getMinX(), 0}).x,
              width = box.size.width * sdl->pixelsPerPoint();
        float expectedMid = left + c.expectedCentre * (width - inkWidth) + inkWidth / 2;
        EXPECT_NEAR((minX + maxX) / 2.f, expectedMid, 4) << "alignment " << int(c.align);
    }
}

}  // namespace
}  // namespace qe::test
