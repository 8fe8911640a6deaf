#include <gtest/gtest.h>

#include "game/app/ScreenProfile.h"

TEST(ScreenProfileTest, BandsFollowTheSinglePrecisionRatio) {
    struct Case {
        float w, h;
        char band, fallback;
        float contentScale, screenScale;
        const char* first;
    };
    const Case cases[] = {
        {1136, 640, 'A', 0, 2.0f, 5.f / 6, "i77"},  // 16:9
        {1280, 800, 'B', 0, 2.0f, 0.9375f, "i5"},   // 16:10
        {1024, 768, 'C', 0, 2.4f, 1.0f, "i33"},     // 4:3
        {1320, 800, 'B', 0, 2.0f, 0.9375f, "i5"},   // 1.65 in float is just below 1.65
        {896, 640, 'C', 0, 2.4f, 1.0f, "i33"},      // 1.4 in float is just below 1.4
        {1440, 800, 'A', 0, 2.0f, 5.f / 6, "i77"},  // 1.8 in float is just below 1.8
        {1200, 1000, 'C', 0, 2.4f, 1.0f, "i33"},    // 1.2 in float is just above 1.2
        // Outside every band: the nearest band, drawn smaller by the share of the visible area
        // lost beyond the band's edge.
        {2160, 1080, 0, 'A', 2.0f, 5.f / 6 * 0.9f, "i77"},
        {2340, 1080, 0, 'A', 2.0f, 5.f / 6 * 1.8f / (2340.f / 1080.f), "i77"},
        {1000, 1000, 0, 'C', 2.4f, 1.0f / 1.2f, "i33"},
    };
    for (const auto& c : cases) {
        ScreenProfile p = chooseScreenProfile(c.w, c.h);
        EXPECT_EQ(p.band, c.band) << c.w << "x" << c.h;
        EXPECT_EQ(p.fallbackBand, c.fallback) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(p.contentScaleFactor, c.contentScale) << c.w << "x" << c.h;
        EXPECT_NEAR(p.screenScale, c.screenScale, 1e-6) << c.w << "x" << c.h;
        ASSERT_FALSE(p.searchPaths.empty());
        EXPECT_EQ(p.searchPaths.front(), c.first);
        EXPECT_EQ(p.searchPaths.back(), "fonts");
    }
}
