// Every widget on one screen, in English and in Arabic, drawn offscreen and written as PNGs
// (gallery_en.png, gallery_ar.png in the test's build folder) to be looked at.
#include <SDL_image.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "engine/actions/Action.h"
#include "engine/media/Fonts.h"
#include "engine/scene/Label.h"
#include "engine/scene/Menu.h"
#include "engine/widgets/ClippingNode.h"
#include "engine/widgets/ControlSlider.h"
#include "engine/widgets/ControlSwitch.h"
#include "engine/widgets/DrawNode.h"
#include "engine/widgets/EditBox.h"
#include "engine/widgets/ParticleSystem.h"
#include "engine/widgets/ProgressTimer.h"
#include "engine/widgets/ScrollView.h"
#include "engine/widgets/TableView.h"
#include "tests/engine/render/OffscreenFixture.h"

#ifndef QE_GALLERY_DIR
// The pictures go to the current working directory when the build defines no folder of its own.
#define QE_GALLERY_DIR "."
#endif

namespace qe::test {
namespace {

constexpr float kPi = 3.14159265f;
const char* kBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
const Color3B kGold{255, 192, 40};

// Pictures drawn here and written as PNG files, the way the game's pictures arrive.
struct Picture {
    int w, h;
    std::vector<uint8_t> px;
    // Pixels start as zero, which is fully transparent black, at four bytes each. The sizes are
    // widened to size_t before they are multiplied, so the product is not computed in int.
    Picture(int width, int height)
        : w(width), h(height), px(size_t(width) * size_t(height) * 4, 0) {}
    // Colours are fractions from 0 to 1. They are clamped before the cast because converting an
    // out-of-range float to uint8_t is undefined, and the cast truncates, so 0.5 becomes 127. The
    // caller must keep x in 0..w-1 and y in 0..h-1; row 0 is the top of the saved picture.
    void set(int x, int y, float r, float g, float b, float a) {
        uint8_t* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
        p[0] = uint8_t(std::clamp(r, 0.f, 1.f) * 255);
        p[1] = uint8_t(std::clamp(g, 0.f, 1.f) * 255);
        p[2] = uint8_t(std::clamp(b, 0.f, 1.f) * 255);
        p[3] = uint8_t(std::clamp(a, 0.f, 1.f) * 255);
    }
    std::string save(const std::string& dir, const char* name) const {
        std::string path = dir + "/" + name;
        // The surface borrows px instead of copying it, so the Picture must outlive the surface,
        // and freeing the surface leaves the pixels alone. The pitch is w * 4 because rows are
        // packed without padding. ABGR8888 names a packed 32-bit value, which on a little-endian
        // machine lies in memory as R, G, B, A, the order set() writes.
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(px.data()), w, h,
                                                            32, w * 4, SDL_PIXELFORMAT_ABGR8888);
        IMG_SavePNG(s, path.c_str());
        SDL_FreeSurface(s);
        return path;
    }
};

// A rounded bar of `w` x `h` pixels; coverage from the distance to its outline.
Picture pill(int w, int h, float r, float g, float b, float shade) {
    Picture p(w, h);
    float rad = h / 2.f;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The nearest point on the bar's centre line, kept half a height away from each end so
            // that the ends come out round. For 110 x 50, rad is 25: column 0 measures from x =
            // 25, while column 60 measures straight up or down from x = 60.5.
            float cx = std::clamp(x + 0.5f, rad, w - rad), cy = rad;
            float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
            // The edge fades over one pixel. With h = 50, the middle of the top row is 24.5 from
            // the centre line, so its alpha is 25 - 24.5 = 0.5; from the next row inwards it is 1.
            float a = std::clamp(rad - d, 0.f, 1.f);
            // Darkens towards the bottom: a shade of 0.3 over 50 rows leaves the last row at 1 -
            // 0.3 * 49 / 50, about 0.71 of the colour.
            float k = 1 - shade * (y / float(h));
            p.set(x, y, r * k, g * k, b * k, a);
        }
    return p;
}

// A stand-in player photo: sky, sun, hills.
Picture photo(int n) {
    Picture p(n, n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // Working in fractions of the side keeps the same composition at any n; v grows
            // downwards.
            float u = x / float(n), v = y / float(n);
            float r = 0.35f + 0.4f * v, g = 0.55f + 0.2f * v, b = 0.95f - 0.3f * v;
            if (std::hypot(u - 0.68f, v - 0.3f) < 0.14f) r = 1, g = 0.85f, b = 0.3f;
            // The hills come after the sun so that they cover it where the two meet. Their top
            // edge waves between v = 0.54 and v = 0.70, and everything below that edge is ground.
            if (v > 0.62f + 0.08f * std::sin(u * 9)) r = 0.2f, g = 0.6f + 0.2f * u, b = 0.25f;
            p.set(x, y, r, g, b, 1);
        }
    return p;
}

Picture disc(int n, float r, float g, float b) {
    Picture p(n, n);
    float rad = n / 2.f;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            float d = std::hypot(x + 0.5f - rad, y + 0.5f - rad);
            float k = 1 - 0.25f * (y / float(n));
            // The extra half pixel keeps the soft edge inside the picture: for n = 50 the alpha is
            // full up to 23.5 from the centre and reaches 0 at 24.5.
            p.set(x, y, r * k, g * k, b * k, std::clamp(rad - 0.5f - d, 0.f, 1.f));
        }
    return p;
}

// The words of one language for the whole screen. The five rows match the fixed count of five that
// Leaderboard reports.
struct Texts {
    const char* title;
    const char* rows[5];
    const char* typed;
    const char* off;
    const char* on;
    const char* notice;
    const char* button;
    const char* rules;
};

// Filled in by position, so the order here and in kArabic must follow the fields of Texts. A
// shorter list of rows would still compile but leave null pointers, from which text() cannot build
// a std::string.
const Texts kEnglish{
    "Widgets",
    {"1  Sara Ahmed   1200 XP", "2  Omar K.   950 XP", "3  Lina   870 XP", "4  Yusuf   640 XP",
     "5  Maya   410 XP"},
    "Room 1",
    "Off",
    "ON",
    "you can't send\n empty field",
    "Play now",
    "Five chips in a line make a sequence. Two-eyed jacks are wild; one-eyed jacks remove a "
    "chip. The first side with three sequences wins the match."};
const Texts kArabic{
    "عناصر الواجهة",
    {"١  سارة أحمد   ١٢٠٠ نقطة", "٢  عمر   ٩٥٠ نقطة", "٣  لينا   ٨٧٠ نقطة", "٤  يوسف   ٦٤٠ نقطة",
     "٥  مايا   ٤١٠ نقطة"},
    "غرفة ١",
    "إيقاف",
    "تشغيل",
    "لا يمكنك إرسال\n حقل فارغ",
    "العب الآن",
    "خمس قطع في خط واحد تصنع سلسلة. الولد بعينين ورقة حرة، والولد بعين واحدة يزيل قطعة. "
    "يفوز أول فريق يكمل ثلاث سلاسل."};

// Labels as the game makes them: TrueType in English, the system font at 1.1 times in Arabic.
Label* text(const std::string& s, float size, bool arabic, Color3B c = kGold) {
    Label* l = arabic ? Label::createWithSystemFont(s, "fonts/TheSans-Bold.ttf", size * 1.1f)
                      : Label::createWithTTF(s, kBold, size);
    l->setColor(c);
    return l;
}

// Supplies the list's rows and also acts as its delegate. The texts pointer must be set before the
// table loads, since tableCellAtIndex reads through it without a check.
struct Leaderboard : TableViewDataSource, TableViewDelegate {
    const Texts* texts = nullptr;
    bool arabic = false;
    Size cellSizeForTable(TableView*) override { return {190, 28}; }
    ssize_t numberOfCellsInTableView(TableView*) override { return 5; }
    TableViewCell* tableCellAtIndex(TableView* t, ssize_t idx) override {
        TableViewCell* c = t->dequeueCell();
        if (!c) c = TableViewCell::create();
        // A reused cell still holds the background and label of the row it showed before. Without
        // this the new row would be stacked on top of the old one.
        c->removeAllChildren();
        // The stripe leaves a 2-point margin inside the 190 x 28 cell, so neighbouring rows are 4
        // points apart. Rows 0, 2 and 4 get the lighter brown.
        auto* bg = DrawNode::create();
        bg->drawSolidRect({2, 2}, {188, 26},
                          idx % 2 ? Color4F{0.3f, 0.16f, 0.08f, 1} : Color4F{0.38f, 0.2f, 0.1f, 1});
        c->addChild(bg);
        Label* l = text(texts->rows[idx], 10, arabic, Color3B::WHITE);
        // Arabic rows hang from their right end and grow leftwards. Both languages keep 8 points
        // from the edge where reading starts: x = 8, or 190 - 8 = 182.
        l->setAnchorPoint({arabic ? 1.f : 0.f, 0.5f});
        l->setPosition(arabic ? 182 : 8, 14);
        c->addChild(l);
        return c;
    }
    void tableCellTouched(TableView*, TableViewCell*) override {}
};

class GalleryTest : public OffscreenTest {
  protected:
    void SetUp() override {
        OffscreenTest::SetUp();
        installFontRenderer();
        // The process id keeps test processes running at the same time out of each other's
        // pictures.
        dir = (std::filesystem::temp_directory_path() / ("qe_gallery_" + std::to_string(getpid())))
                  .string();
        // The folder has to exist before the first save().
        std::filesystem::create_directories(dir);
        files.photo = photo(96).save(dir, "photo.png");
        // The mask has the same 110 x 50 outline as the on and off pictures, so one shape fits
        // both.
        files.mask = pill(110, 50, 1, 1, 1, 0).save(dir, "mask.png");
        files.on = pill(110, 50, 0.25f, 0.75f, 0.25f, 0.3f).save(dir, "toggleON.png");
        files.off = pill(110, 50, 0.45f, 0.5f, 0.58f, 0.3f).save(dir, "toggleOFF.png");
        files.thumb = disc(50, 1, 1, 1).save(dir, "thumb.png");
        files.bar = pill(280, 24, 0.2f, 0.12f, 0.06f, 0).save(dir, "bar.png");
        files.fill = pill(280, 24, 1, 0.75f, 0.15f, 0.3f).save(dir, "progress.png");
        files.track = pill(280, 16, 0.7f, 0.55f, 0.4f, 0.25f).save(dir, "track.png");
        files.button = pill(200, 56, 0.8f, 0.35f, 0.1f, 0.35f).save(dir, "button.png");
        // Director is a single shared object, so this value would carry over into later tests if
        // TearDown did not put back 1.
        Director::getInstance().setContentScaleFactor(2);  // the wide picture set's density
    }
    // Only the input pictures are deleted here. The gallery images are written under
    // QE_GALLERY_DIR and stay behind to be looked at.
    void TearDown() override {
        OffscreenTest::TearDown();
        Director::getInstance().setContentScaleFactor(1);
        std::filesystem::remove_all(dir);
    }

    // Builds a photo clipped to a circle. The gold ring is added to the scene here, but the clip
    // is only returned, so the caller must add it. The clip is never moved, so stencil, photo and
    // ring all use scene coordinates.
    ClippingNode* roundPhoto(Vec2 centre, float radius) {
        std::vector<Vec2> pts;
        // One outline point per degree. The loop stops at 359 because the polygon closes itself
        // from the last point to the first.
        for (int deg = 0; deg < 360; ++deg)
            pts.push_back({centre.x + radius * std::cos(deg * kPi / 180),
                           centre.y + radius * std::sin(deg * kPi / 180)});
        auto* stencil = DrawNode::create();
        stencil->drawPolygon(pts, Color4F{1, 1, 1, 1}, 0, Color4F{1, 1, 1, 1});
        auto* clip = ClippingNode::create(stencil);
        clip->setAlphaThreshold(1);
        Sprite* p = Sprite::create(files.photo);
        // Makes the square photo 2.2 radii wide, a little more than the circle's 2, so no corner
        // of the circle is left bare. For a radius of 28 that is 61.6 points over a 56-point
        // circle. Dividing by the content size keeps the result independent of the picture's
        // resolution.
        p->setScale(2.2f * radius / p->getContentSize().width);
        p->setPosition(centre);
        clip->addChild(p, 10);
        auto* ring = DrawNode::create();
        ring->drawCircle(centre, radius + 1.5f, 96, Color4F{1, 0.75f, 0.16f, 1}, 2.5f);
        scene->addChild(ring, 1);
        return clip;
    }

    void build(const Texts& t, bool arabic) {
        // The backdrop lies behind everything else. shoot() expects its red 52 and green 28 at a
        // point outside the seat photo, so a new colour here needs new numbers there.
        scene->addChild(LayerColor::create({52, 28, 16, 255}), -10);
        Label* title = text(t.title, 18, arabic);
        title->setPosition(240, 280);
        scene->addChild(title);

        // Round photos: a seat and a status bar.
        scene->addChild(roundPhoto({52, 236}, 28));
        auto* small = roundPhoto({106, 250}, 14);
        scene->addChild(small);

        // Draw node shapes.
        auto* shapes = DrawNode::create();
        std::vector<Vec2> star;
        for (int i = 0; i < 10; ++i) {
            // Ten points 36 degrees apart, alternating between radius 20 and radius 9, give five
            // tips. The first is straight up at (52, 196); the second is an inner corner near
            // (46.7, 183.3).
            float r = i % 2 ? 9 : 20, a = kPi / 2 + i * kPi / 5;
            star.push_back({52 + r * std::cos(a), 176 + r * std::sin(a)});
        }
        shapes->drawPolygon(star, Color4F{1, 0.8f, 0.2f, 1}, 1.5f, Color4F{0.6f, 0.3f, 0.05f, 1});
        shapes->drawDot({100, 176}, 8, Color4F{0.2f, 0.6f, 1, 1});
        shapes->drawSegment({120, 166}, {150, 186}, 3, Color4F{0.9f, 0.2f, 0.2f, 1});
        scene->addChild(shapes);

        // A card half-way through its flip.
        Sprite* card = Sprite::create(files.button);
        card->setScale(0.35f, 1.2f);
        card->setPosition(150, 232);
        card->setOrbitAngle(60);
        scene->addChild(card);

        // Progress bar.
        auto* barBg = Sprite::create(files.bar);
        barBg->setPosition(100, 136);
        scene->addChild(barBg);
        auto* progress = ProgressTimer::create(Sprite::create(files.fill));
        // The midpoint is the edge the bar grows from: the left one in English, the right one in
        // Arabic. The change rate of {1, 0} lets only the width follow the percentage, so 60 shows
        // three fifths of the width at full height.
        progress->setMidpoint({arabic ? 1.f : 0.f, 0.5f});
        progress->setBarChangeRate({1, 0});
        progress->setPercentage(60);
        progress->setPosition(100, 136);
        scene->addChild(progress);

        // Switches with their labels on each side.
        for (int i = 0; i < 2; ++i) {
            auto* sw =
                ControlSwitch::create(Sprite::create(files.mask), Sprite::create(files.on),
                                      Sprite::create(files.off), Sprite::create(files.thumb));
            sw->setOn(i == 0);
            sw->setPosition(100, 104 - 30 * i);
            scene->addChild(sw);
            // In Arabic the two words change sides. Each label is anchored on the side facing the
            // switch, 34 points from its centre, so longer words grow away from it.
            Label* left = text(arabic ? t.on : t.off, 10, arabic);
            left->setAnchorPoint({1, 0.5f});
            left->setPosition(66, 104 - 30 * i);
            scene->addChild(left);
            Label* right = text(arabic ? t.off : t.on, 10, arabic);
            right->setAnchorPoint({0, 0.5f});
            right->setPosition(134, 104 - 30 * i);
            scene->addChild(right);
        }

        // Slider at 37 %.
        auto* slider = ControlSlider::create(files.track, " ", files.thumb);
        slider->setPercent(37);
        slider->setPosition(100, 44);
        scene->addChild(slider);

        // The leaderboard list, top down, clipped to its view.
        leaderboard.texts = &t;
        leaderboard.arabic = arabic;
        auto* table = TableView::create(&leaderboard, {190, 90});
        table->setVerticalFillOrder(TableView::VerticalFillOrder::TOP_DOWN);
        table->setDelegate(&leaderboard);
        table->setPosition(195, 172);
        scene->addChild(table);
        table->reloadData();
        // Has to follow reloadData(), which settles the content height. Five rows of 28 make 140
        // points in a view of 90, so the lowest offset is -50 and this sets -38: the top 12 points
        // of the first row are hidden and the fourth row is cut at the bottom.
        table->setContentOffset({0, table->minContainerOffset().y + 12});  // part of a row cut off

        // The rules in a scroll view.
        auto* rules = ScrollView::create({190, 56});
        rules->setDirection(ScrollView::Direction::VERTICAL);
        Label* body = text(t.rules, 9, arabic, Color3B::WHITE);
        // The width is fixed before the height is read below, since the wrapping decides how many
        // lines there are. 180 is the view's 190 less 5 on each side.
        body->setDimensions(180, 0);
        body->setAlignment(arabic ? TextHAlignment::RIGHT : TextHAlignment::LEFT);
        // Ten points more than the text, 5 for each end. The label then hangs by its top-left
        // corner, 5 below the top of the content.
        rules->setContentSize({190, body->getContentSize().height + 10});
        body->setAnchorPoint({0, 1});
        body->setPosition(5, rules->getContentSize().height - 5);
        rules->addChild(body);
        rules->setPosition(195, 104);
        auto* frame = DrawNode::create();
        // One point outside the view, which spans 195..385 by 104..160. It is a child of the scene
        // and not of the scroll view, so the view does not clip it.
        frame->drawRect({194, 103}, {386, 161}, Color4F{1, 0.75f, 0.16f, 1}, 1);
        scene->addChild(frame);
        scene->addChild(rules);
        // The lowest offset shows the top of the text; adding 6 scrolls down by 6 points, just
        // past the margin.
        rules->setContentOffset({0, rules->minContainerOffset().y + 6});

        // An edit box being typed into, and an empty one showing its placeholder.
        auto* box = EditBox::create({120, 22}, files.bar);
        box->setFont("Arial", 11);
        box->setFontColor(Color3B::WHITE);
        box->setPosition(260, 80);
        box->setMaxLength(14);
        scene->addChild(box);
        // typeIntoFocused() names no box, so the keyboard must be opened on this one first. The
        // second box is never opened and stays empty.
        box->openKeyboard();
        EditBox::typeIntoFocused(t.typed);
        auto* empty = EditBox::create({120, 22}, files.bar);
        empty->setPlaceHolder(arabic ? "أدخل الرمز" : "Enter code");
        empty->setPlaceholderFontColor({170, 150, 130});
        empty->setPosition(260, 50);
        scene->addChild(empty);

        // A button and a two-line notice.
        auto* item = MenuItemSprite::create(Sprite::create(files.button),
                                            Sprite::create(files.button), nullptr);
        item->setScale(0.9f);
        Label* caption = text(t.button, 13, arabic, Color3B::WHITE);
        // The position is in the item's own unscaled space. As a child of the item, the caption
        // also takes on its 0.9 scale, so 13 is shown as 11.7.
        caption->setPosition(item->getContentSize().width / 2, item->getContentSize().height / 2);
        item->addChild(caption);
        auto* menu = Menu::create(item);
        menu->setPosition(430, 60);
        scene->addChild(menu);
        Label* notice = text(t.notice, 11, arabic);
        notice->setAlignment(TextHAlignment::CENTER);
        notice->setPosition(430, 120);
        scene->addChild(notice);

        // Golden sparks.
        ParticleConfig c;
        c.maxParticles = 80;
        c.emissionRate = 60;
        c.life = 1.2f;
        c.lifeVariance = 0.3f;
        c.speed = 60;
        c.speedVariance = 20;
        c.angle = 90;
        c.angleVariance = 30;
        c.gravity = {0, -60};
        c.startSize = 8;
        c.startSizeVariance = 3;
        c.endSize = 2;
        c.startColor = {1, 0.86f, 0.35f, 1};
        c.endColor = {1, 0.55f, 0.1f, 0};
        c.sourcePositionVariance = {25, 2};
        c.blendAdditive = true;
        auto* sparks = ParticleSystem::createWithConfig(c);
        // A fixed seed, set before the first update, makes the sparks fall the same way on each
        // run so that pictures can be compared.
        sparks->setSeed(3);
        sparks->setPosition(430, 200);
        scene->addChild(sparks);
        // Runs one second of the effect ahead of the capture; a system just created would have
        // nothing to show. About 60 sparks are emitted in that time, below the limit of 80, and
        // with lives of 0.9 to 1.5 seconds some have already gone.
        for (int i = 0; i < 60; ++i) sparks->update(1.f / 60);
    }

    // Called after build(). A failed ASSERT leaves only this function, so its later checks are
    // skipped while the test body goes on.
    void shoot(const char* name) {
        draw();
        std::string path = std::string(QE_GALLERY_DIR) + "/" + name;
        std::string error;
        ASSERT_TRUE(sdl->saveScreenshot(path, error)) << error;
        int w = 0, h = 0;
        // Reads the size back from the written file, so an empty or broken PNG fails here.
        ASSERT_TRUE(readPngSize(path, w, h));
        EXPECT_EQ(w, kWidth);
        EXPECT_EQ(h, kHeight);
        // The seat photo is drawn inside its circle and not outside it.
        Rgba inside = atWorld({52, 236});
        // The photo's centre is sky, with green near 165 and blue near 204. The bare backdrop
        // would give only 28 + 16 = 44, so a missing photo cannot pass.
        EXPECT_GT(inside.b + inside.g, 200);
        // About 35 points from the centre, beyond the ring, yet within the unclipped photo, which
        // reaches 30.8 each way. If clipping stopped working, the photo's colours would show up
        // here.
        Rgba outside = atWorld({52 + 30, 236 + 18});
        EXPECT_EQ(outside.r, 52);
        EXPECT_EQ(outside.g, 28);
    }

    std::string dir;
    // Full paths of the pictures written by SetUp, from which build() creates its sprites.
    struct {
        std::string photo, mask, on, off, thumb, bar, fill, track, button;
    } files;
    // A member, not a local of build(), because the table holds its address while shoot() draws.
    Leaderboard leaderboard;
};

TEST_F(GalleryTest, English) {
    build(kEnglish, false);
    shoot("gallery_en.png");
}

TEST_F(GalleryTest, Arabic) {
    build(kArabic, true);
    shoot("gallery_ar.png");
}

}  // namespace
}  // namespace qe::test
