/*
 * Turns a list of picture paths into drawing jobs. buildCatalog returns one entry per picture,
 * holding its path, its size in points, a language flag, a fixed language and a closure that
 * paints it on a Canvas. The closures get their words as an argument when they are called, so no
 * text is stored here; loadPictureTexts reads such words from a JSON file, keyed by picture and
 * then by language. The small factories in the unnamed namespace adapt shared widgets to the one
 * closure signature, and closures outlive buildCatalog, so whatever they capture must too.
 * cardPictureNames fixes the card naming format that buildCatalog parses back.
 */
#include "Catalog.h"

#include <rapidjson/document.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "Icons.h"
#include "Widgets.h"

namespace assetgen {

// Only prepends the folder, so "UI/yes.png" becomes "ar/UI/yes.png". There is no check for an
// existing prefix: calling it on its own result would give "ar/ar/UI/yes.png".
std::string arabicPath(const std::string& path) {
    return "ar/" + path;
}

// The expected shape is an object of pictures, each an object of languages, each an array of
// strings. Throws std::runtime_error if the file can't be opened, doesn't parse, has a root that
// isn't an object, or gives a language something other than an array. The array elements are not
// checked, so they have to be strings.
PictureTexts loadPictureTexts(const std::string& file) {
    // Binary mode keeps the bytes as they are in the file, with no newline translation on
    // platforms that do it.
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file);
    std::stringstream ss;
    ss << in.rdbuf();
    rapidjson::Document doc;
    doc.Parse(ss.str().c_str());
    // An empty file ends here too, because RapidJSON reports an empty document as a parse error.
    if (doc.HasParseError() || !doc.IsObject())
        throw std::runtime_error(file + " is not a JSON object");
    PictureTexts out;
    for (auto& pic : doc.GetObject()) {
        if (!pic.value.IsObject()) continue;  // comments
        // Notes are tolerated only at the top level. Inside a picture's object every member counts
        // as a language, so a plain string there throws.
        for (auto& lang : pic.value.GetObject()) {
            if (!lang.value.IsArray())
                throw std::runtime_error(file + ": " + pic.name.GetString() + " is not an array");
            // Indexing creates the entry before any word is added, so an empty array still leaves
            // an empty list for that language. The words are appended, so if a language key
            // appears twice in one picture, the second array continues the first.
            Words& w = out[pic.name.GetString()][lang.name.GetString()];
            for (auto& s : lang.value.GetArray()) w.emplace_back(s.GetString());
        }
    }
    return out;
}

// Gives 56 names: 4 suits of 13, from "c 1" to "s 13", then "j 1" to "j 4". Each is one letter,
// one space and a number without padding; buildCatalog cuts the names at those positions, so the
// format can't change here alone.
std::vector<std::string> cardPictureNames() {
    std::vector<std::string> names;
    for (char s : {'c', 'd', 'h', 's'})
        for (int n = 1; n <= 13; ++n) names.push_back(std::string(1, s) + " " + std::to_string(n));
    // These four come out as identical pictures, because drawCardFace tests for suit 'j' first and
    // then ignores the number.
    for (int i = 1; i <= 4; ++i) names.push_back("j " + std::to_string(i));
    return names;
}

namespace {

using Draw = std::function<void(Canvas&, const Words&)>;

// First word, or an empty label when the picture has none, which avoids indexing an empty list.
// The fallback is static because the function returns a reference, which must stay valid after the
// return.
const std::string& w0(const Words& w) {
    static const std::string empty;
    return w.empty() ? empty : w[0];
}

// The palette is captured by reference, so it must live as long as the catalogue. The
// namespace-level palettes in pal:: do; a temporary passed here would leave the closure with a
// dangling reference. The same holds for pillIcon and round.
Draw pill(const Palette& p) {
    return [&p](Canvas& c, const Words& w) { pillButton(c, p, w0(w)); };
}
// The icon is chosen when the catalogue is built, so it is the same in both languages. A button
// whose icon depends on the language needs its own function, as backButton does.
Draw pillIcon(const Palette& p, Icon i) {
    return [&p, i](Canvas& c, const Words& w) { pillButton(c, p, w0(w), true, i); };
}
// Ignores the words, so it suits pictures that carry no text.
Draw round(const Palette& p, Icon i) {
    return [&p, i](Canvas& c, const Words&) { roundButton(c, p, i); };
}
// Takes a bare function pointer, so it fits only free functions whose sole parameter is the
// canvas. Drawers that need another argument are wrapped in a lambda at the call.
Draw plain(void (*f)(Canvas&)) {
    return [f](Canvas& c, const Words&) { f(c); };
}

// The arrow points to the side where reading starts: right in Arabic, left in English. The
// language is known only from the canvas, so the choice is made while drawing. The signature
// already matches Draw, so the function is passed without a wrapper.
void backButton(Canvas& c, const Words& w) {
    pillButton(c, pal::kSlate, w0(w), true, c.rtl() ? Icon::ArrowRight : Icon::ArrowLeft);
}

// A rounded tile with a glyph, where `a` is the gradient colour at the bottom left and `b` the one
// at the top right. The 1.5-point margin leaves room for the shadow, which is painted first so
// that the tile covers its middle. Corners and glyph scale with the tile: on a 40-point canvas the
// tile is 37 wide, and insetting by 18% on each side leaves a glyph box of about 23.7.
void socialIcon(Canvas& c, Rgba a, Rgba b, Icon icon, Rgba glyph) {
    const Rect r = c.bounds().inset(1.5);
    c.shadow([&] { c.roundRect(r.inset(0.5), r.w * 0.26); }, hex(0x000000, 0.5), 1.6, 0, 0.8);
    c.roundRect(r, r.w * 0.26);
    c.fillLinear(r.x, r.y + r.h, r.x + r.w, r.y, {{0, a}, {1, b}});
    c.roundRect(r.inset(0.6), r.w * 0.24);
    c.stroke(hex(0xffffff, 0.5), 0.7);
    drawIcon(c, icon, r.inset(r.w * 0.18), glyph);
}

// Keeps the margin and the gold colour in one place, so the speaker and mute pictures differ only
// in their glyph.
void smallIcon(Canvas& c, Icon i) {
    drawIcon(c, i, c.bounds().inset(1), hex(0xffc028));
}

// The three photo frames made through this pass 0.3, which keeps the ring in the same proportion
// at the different frame sizes.
void frame(Canvas& c, double ringFraction) {
    drawSeatFrame(c, ringFraction);
}

}  // namespace

// Entries are returned in the order they are added, and nothing looks for duplicates: adding a
// path twice leaves two entries. Lambdas stored in an entry must capture loop variables and other
// locals by value, since they run after this function has returned.
std::vector<Picture> buildCatalog() {
    namespace sz = size;
    std::vector<Picture> v;
    // The three adders differ only in the language fields. This one leaves the flag off and the
    // language empty. They may capture `v` by reference because they are used only inside this
    // function.
    auto add = [&](const std::string& path, Pt size, Draw d) {
        v.push_back({path, size, false, "", std::move(d)});
    };
    // For pictures whose drawing uses words: it turns the language flag on and leaves the fixed
    // language empty.
    auto addL = [&](const std::string& path, Pt size, Draw d) {
        v.push_back({path, size, true, "", std::move(d)});
    };
    // For a picture that belongs to a single language: the flag stays off and the language is
    // named outright.
    auto addFixed = [&](const std::string& path, Pt size, const std::string& lang, Draw d) {
        v.push_back({path, size, false, lang, std::move(d)});
    };

    // --- cards --------------------------------------------------------------------------
    for (const std::string& name : cardPictureNames()) {
        // "h 12" gives suit 'h' and number 12, as substr(2) skips the letter and the space. A name
        // without a number after the space would make std::stoi throw.
        const char suit = name[0];
        const int number = std::stoi(name.substr(2));
        add("cards_new/" + name + ".png", sz::kCard,
            [suit, number](Canvas& c, const Words&) { drawCardFace(c, suit, number); });
    }
    add("cards_new/Back.png", sz::kCard, plain(drawCardBack));
    // Four cards over 50 degrees: drawBundleFan turns them by -25, -8.3, 8.3 and 25 degrees.
    add("cards_new/bundle1.png", sz::kBundleOpponent,
        [](Canvas& c, const Words&) { drawBundleFan(c, 4, 50); });
    add("cards_new/bundle2.png", sz::kBundleSide,
        [](Canvas& c, const Words&) { drawBundleStack(c, 6, false); });
    // Askew layers turn by a fixed formula, not a random one, so the picture is the same on each
    // run. For layers 3 down to 0 the angles are 0.054, 0.018, -0.018 and -0.054 radians.
    add("cards_new/bundle3.png", sz::kBundleSide,
        [](Canvas& c, const Words&) { drawBundleStack(c, 4, true); });

    // --- table ----------------------------------------------------------------------------
    add("gridBG.png", sz::kGridBG, plain(drawGrid));
    add("table_background.png", sz::kTable, plain(drawTable));
    add("gameplay_bg.png", sz::kDesign, plain(drawGameplayBackground));
    for (int i = 1; i <= 3; ++i)
        add("playEnviornment/chip" + std::to_string(i) + ".png", sz::kChip,
            [i](Canvas& c, const Words&) { drawChip(c, i); });
    add("playEnviornment/dimmedChip.png", sz::kChip, plain(drawDimmedChip));
    add("playEnviornment/blue22.png", sz::kChip, plain(drawSequenceMarker));
    add("playEnviornment/cell_target.png", sz::kCard, plain(drawCellTarget));
    // Ring pictures by colour: indicator_1 green (chip 1), indicator_3 blue (chip 2),
    // indicator_2 red (chip 3).
    add("playEnviornment/indicator_1.png", sz::kSeatRing,
        [](Canvas& c, const Words&) { drawSeatRing(c, 1); });
    add("playEnviornment/indicator_3.png", sz::kSeatRing,
        [](Canvas& c, const Words&) { drawSeatRing(c, 2); });
    add("playEnviornment/indicator_2.png", sz::kSeatRing,
        [](Canvas& c, const Words&) { drawSeatRing(c, 3); });
    add("playEnviornment/player_unavailable.png", sz::kSeat,
        [](Canvas& c, const Words&) { frame(c, 0.3); });
    add("playEnviornment/counter_table.png", sz::kCounterPlate, plain(drawCounterPlate));
    // Three cards over 30 degrees stand at -15, 0 and 15, so the middle one is upright.
    add("playEnviornment/bundle4.png", sz::kBundleSeat,
        [](Canvas& c, const Words&) { drawBundleFan(c, 3, 30); });
    add("playEnviornment/computerDummy.png", sz::kAvatar, plain(drawAvatarComputer));
    add("playEnviornment/player_unavailable_StatusBar.png", sz::kStatusPhoto,
        plain(drawStatusPhoto));
    add("sir.png", sz::kAvatar, plain(drawAvatarDefault));
    add("golden_particle/particle_texture.png", sz::kParticle, plain(drawParticle));
    add("UI/hand_icon.png", sz::kHandIcon, plain(drawHandPointer));
    add("UI/exit_btm.png", sz::kTableButton, round(pal::kRed, Icon::Exit));
    add("UI/settings_btm.png", sz::kTableButton, round(pal::kSlate, Icon::Gear));
    add("UI/help_btm.png", sz::kTableButton, round(pal::kBlue, Icon::Question));
    add("UI/voice_btm.png", sz::kTableButton, round(pal::kTeal, Icon::Voice));
    add("UI/msg_btm.png", sz::kTableButton, round(pal::kPurple, Icon::Eye));
    add("UI/nextmove_btm.png", sz::kTableButton, round(pal::kGold, Icon::Bulb));
    // The replay viewer's step and play buttons.
    add("UI/replay_back.png", sz::kTableButton, round(pal::kGold, Icon::ArrowLeft));
    // Unlike the arrow in backButton, the replay arrows keep their direction in both languages.
    add("UI/replay_forward.png", sz::kTableButton, round(pal::kGold, Icon::ArrowRight));
    add("UI/replay_play.png", sz::kTableButton, round(pal::kGreen, Icon::Play));
    add("UI/replay_pause.png", sz::kTableButton, round(pal::kGreen, Icon::Pause));
    add("UI/profile_btm.png", sz::kProfileHotSpot, plain(drawProfileHotSpot));

    // --- full-screen pictures -------------------------------------------------------------
    add("main_bg.png", sz::kDesign, plain(drawMainBackground));
    add("brown_background.png", sz::kFullScreen, plain(drawBrownBackground));
    add("settings_background.png", sz::kFullScreen, plain(drawSettingsBackground));
    add("empty_overlay.png", sz::kFullScreen,
        [](Canvas& c, const Words&) { drawOverlay(c, 0.72); });
    add("ipad1.png", sz::kFullScreen, [](Canvas& c, const Words&) { drawOverlay(c, 0.5); });
    add("ipad.png", sz::kFullScreen, plain(drawTransparent));
    add("UI/disabledSprite.png", sz::kFullScreen, plain(drawTransparent));

    // --- main menu --------------------------------------------------------------------------
    addL("UI/play-now.png", sz::kMenuBox, [](Canvas& c, const Words& w) { drawMenuBox(c, 0, w); });
    // The four menu boxes share a size and a drawer; the index from 0 to 3 and the words are all
    // that tell them apart.
    addL("UI/private-room.png", sz::kMenuBox,
         [](Canvas& c, const Words& w) { drawMenuBox(c, 1, w); });
    addL("UI/prof-room.png", sz::kMenuBox, [](Canvas& c, const Words& w) { drawMenuBox(c, 2, w); });
    addL("UI/buy-coins.png", sz::kMenuBox, [](Canvas& c, const Words& w) { drawMenuBox(c, 3, w); });
    add("UI/modes_icon.png", sz::kTopIcon, round(pal::kTeal, Icon::Magnifier));
    add("UI/invtation_btm.png", sz::kTopIcon, round(pal::kGreen, Icon::EnvelopePlus));
    add("UI/email.png", sz::kTopIcon, round(pal::kBlue, Icon::Envelope));
    add("UI/achievements_icon.png", sz::kTopIcon, round(pal::kGold, Icon::Podium));
    addL("UI/championship.png", sz::kChampionship, drawChampionship);
    add("UI/inviteCounter.png", sz::kInviteCounter, plain(drawInviteBadge));
    addL("UI/statue_bar.png", sz::kStatusBar,
         [](Canvas& c, const Words& w) { drawStatusBar(c, w, false); });
    // The eight tip pictures share drawTip and one size, and no argument says which tip is meant.
    // Only the words differ.
    addL("UI/Help-UI/earned-coins.png", sz::kTip, drawTip);
    addL("UI/Help-UI/experiance.png", sz::kTip, drawTip);
    // drawPopUpPanel is also used for the new room and player list panels at their own sizes. It
    // gets nothing but the canvas, so its layout has to follow the canvas size, and a change to it
    // shows in all three.
    add("UI/popUpSprite.png", sz::kPopUp, plain(drawPopUpPanel));
    addL("UI/play-online.png", sz::kPopUpButton, pillIcon(pal::kGreen, Icon::Share));
    addL("UI/play-against-computer.png", sz::kPopUpButton, pillIcon(pal::kBlue, Icon::Robot));

    // --- common buttons -----------------------------------------------------------------------
    addL("UI/yes.png", sz::kSmallButton, pill(pal::kGreen));
    addL("UI/no.png", sz::kSmallButton, pill(pal::kRed));
    addL("UI/ok.png", sz::kSmallButton, pill(pal::kGreen));
    addL("UI/cancel.png", sz::kMediumButton, pill(pal::kRed));
    addL("UI/cancel_btm.png", sz::kMediumButton, pill(pal::kRed));
    addL("UI/back.png", sz::kBackButton, backButton);
    addL("UI/send.png", sz::kMediumButton, pillIcon(pal::kGreen, Icon::PaperPlane));
    addL("UI/buy.png", sz::kBuyButton, pill(pal::kGreen));

    // --- game over --------------------------------------------------------------------------
    addL("TextImages/gameOverWinText.png", sz::kGameOverText,
         [](Canvas& c, const Words& w) { drawGameOverText(c, w, true); });
    addL("TextImages/gameOverLoseText.png", sz::kGameOverText,
         [](Canvas& c, const Words& w) { drawGameOverText(c, w, false); });
    // A draw passes false just as a loss does, so the two pictures differ only in their words.
    addL("TextImages/gameOverDrawText.png", sz::kGameOverText,
         [](Canvas& c, const Words& w) { drawGameOverText(c, w, false); });

    // --- settings, zoom mode, rules, about, referrer ----------------------------------------
    add("settings_board.png", sz::kSettingsBoard, plain(drawBoardPanel));
    add("settings_board2.png", sz::kAboutBoard, plain(drawBoardPanel));
    addL("UI/game-rules.png", sz::kWideButton, pillIcon(pal::kBlue, Icon::Book));
    addL("UI/share.png", sz::kWideButton, pillIcon(pal::kBlue, Icon::Share));
    addL("UI/feedback.png", sz::kWideButton, pillIcon(pal::kBlue, Icon::Info));
    addL("UI/referrer.png", sz::kWideButton, pillIcon(pal::kBlue, Icon::Key));
    // One drawer makes the three switch pictures at one size: 0 for the mask, 1 for on and 2 for
    // off.
    add("UI/mask.png", sz::kSwitch, [](Canvas& c, const Words&) { drawSwitchTrack(c, 0); });
    add("UI/toggleON.png", sz::kSwitch, [](Canvas& c, const Words&) { drawSwitchTrack(c, 1); });
    add("UI/toggleOFF.png", sz::kSwitch, [](Canvas& c, const Words&) { drawSwitchTrack(c, 2); });
    add("UI/settings_sound_indcator.png", sz::kThumb, plain(drawThumb));
    add("UI/settings_sound_bar.png", sz::kSliderBar, plain(drawSliderBar));
    add("UI/sound.png", sz::kSmallIcon,
        [](Canvas& c, const Words&) { smallIcon(c, Icon::Speaker); });
    add("UI/mute.png", sz::kSmallIcon, [](Canvas& c, const Words&) { smallIcon(c, Icon::Mute); });
    add("UI/starSeparator.png", sz::kStarSeparator, plain(drawStarSeparator));
    add("UI/newRoomPopUp.png", sz::kNewRoomPopUp, plain(drawPopUpPanel));
    addL("UI/gameruletext.png", sz::kRulesText, drawRulesText);
    addL("UI/show_video_tutorial.png", sz::kVideoTutorial, pillIcon(pal::kPurple, Icon::Video));
    add("UI/about_close_icon.png", sz::kCloseIcon, round(pal::kRed, Icon::Cross));
    add("UI/about_pellar_logo.png", sz::kAboutLogo, plain(drawAboutLogo));
    add("UI/about_snapchat_icon.png", sz::kSocialIcon, [](Canvas& c, const Words&) {
        socialIcon(c, hex(0xf7e600), hex(0xfffc00), Icon::Ghost, hex(0xffffff));
    });
    add("UI/about_instagram_icon.png", sz::kSocialIcon, [](Canvas& c, const Words&) {
        socialIcon(c, hex(0xf58529), hex(0x8134af), Icon::Camera, hex(0xffffff));
    });
    add("UI/about_twitter_icon.png", sz::kSocialIcon, [](Canvas& c, const Words&) {
        socialIcon(c, hex(0x1da1f2), hex(0x5ec2ff), Icon::Bird, hex(0xffffff));
    });
    add("UI/about_facebook_icon.png", sz::kSocialIcon, [](Canvas& c, const Words&) {
        socialIcon(c, hex(0x1a4fa3), hex(0x3b82f0), Icon::LetterF, hex(0xffffff));
    });
    add("UI/titleBox.png", sz::kTitleBox, plain(drawTitleBox));
    add("UI/titleBox1.png", sz::kSearchBox, [](Canvas& c, const Words&) {
        drawTitleBox(c);
        // Painted after the box so that it lies on top. Everything is measured from the height: at
        // 40 points high the icon is 24 square, 8 from the top and bottom and 10 from the right
        // edge.
        drawIcon(c, Icon::Magnifier, {c.w - c.h * 0.85, c.h * 0.2, c.h * 0.6, c.h * 0.6},
                 hex(0x8a5226));
    });

    // --- loading, help ---------------------------------------------------------------------
    for (int i = 1; i <= sz::kSpinnerFrames; ++i)
        add("UI/loading/" + std::to_string(i) + ".png", sz::kSpinner,
            [i](Canvas& c, const Words&) { drawSpinnerFrame(c, i - 1, sz::kSpinnerFrames); });
    // These icons match the ones on the table's round buttons above, including the eye for
    // chatting. Change an icon in both places, or the help screen will show a different symbol
    // from the table.
    const std::pair<const char*, Icon> hotSpots[] = {
        {"exit", Icon::Exit},    {"setting", Icon::Gear}, {"help", Icon::Question},
        {"chatting", Icon::Eye}, {"hints", Icon::Bulb},   {"sound", Icon::Voice}};
    for (const auto& [name, icon] : hotSpots) {
        // drawHelpHotSpot takes the icon as an int. The copy also gives the lambda an ordinary
        // variable to capture, since structured bindings can't be captured before C++20.
        const int i = static_cast<int>(icon);
        add(std::string("UI/Help-UI/") + name + ".png", sz::kHelpHotSpot,
            [i](Canvas& c, const Words&) { drawHelpHotSpot(c, i); });
    }
    // Same drawer as UI/statue_bar.png with the last argument set to true, but added with the
    // language flag off.
    add("UI/Help-UI/shaded_status_bar.png", sz::kShadedStatusBar,
        [](Canvas& c, const Words& w) { drawStatusBar(c, w, true); });
    for (const char* tip : {"close-popup", "setting-popup", "cheat-popup", "hint-popup",
                            "voice-massage-popup", "profile_popup"})
        addL(std::string("UI/Help-UI/") + tip + ".png", sz::kTip, drawTip);

    // --- profile, achievements --------------------------------------------------------------
    addFixed("UI/popUpSprite1.png", sz::kProfilePanel, "en",
             [](Canvas& c, const Words& w) { drawProfilePanel(c, w, false); });
    // The profile panel has a separate path for each language, and the last argument is true for
    // the Arabic one.
    addFixed("UI/popUpSprite2.png", sz::kProfilePanel, "ar",
             [](Canvas& c, const Words& w) { drawProfilePanel(c, w, true); });
    // The dummies take the same false and true as the two panels above. They use no words, so they
    // are added without a language.
    add("UI/popUpSprite1-dummy.png", sz::kProfilePanel,
        [](Canvas& c, const Words&) { drawProfileDummy(c, false); });
    add("UI/popUpSprite2-dummy.png", sz::kProfilePanel,
        [](Canvas& c, const Words&) { drawProfileDummy(c, true); });
    add("UI/player_unavailable copy.png", sz::kProfilePhoto,
        [](Canvas& c, const Words&) { frame(c, 0.3); });
    add("UI/profile_icon.png", sz::kHeaderIcon, round(pal::kBlue, Icon::Person));
    addL("UI/achievements.png", sz::kAchievementsButton, pillIcon(pal::kGold, Icon::Trophy));
    add("UI/achievements_bar_background-1.png", sz::kAchievementRow,
        [](Canvas& c, const Words&) { drawRow(c, true); });
    add("UI/shield.png", sz::kShield, plain(drawShieldIcon));
    // The bar and its progress share a size and a drawer, so their outlines depend on the same
    // code; the flag selects the progress picture.
    add("UI/achievements_bar_background.png", sz::kProgressBar,
        [](Canvas& c, const Words&) { drawProgressBar(c, false); });
    add("UI/achievements_bar_progress.png", sz::kProgressBar,
        [](Canvas& c, const Words&) { drawProgressBar(c, true); });
    add("UI/coins_icon_gold.png", sz::kCoinIcon, plain(drawCoinIcon));

    // --- leaderboard -------------------------------------------------------------------------
    add("UI/heros_icon.png", sz::kHeaderIcon, round(pal::kGold, Icon::Podium));
    add("UI/heros_cell_empty.png", sz::kLeaderRow,
        [](Canvas& c, const Words&) { drawRow(c, true); });
    add("UI/cellSeparator.png", sz::kCellSeparator, plain(drawCellSeparator));
    add("UI/star.png", sz::kStar, plain(drawBigStar));
    add("UI/player_unavailable.png", sz::kPhotoFrame,
        [](Canvas& c, const Words&) { frame(c, 0.3); });

    // --- rooms, players, invitations ---------------------------------------------------------
    add("UI/roomCell.png", sz::kRoomCell, [](Canvas& c, const Words&) { drawRow(c, true); });
    addL("UI/startMatch.png", sz::kStartMatch, pillIcon(pal::kGreen, Icon::Play));
    add("UI/room_settings_btn.png", sz::kRoomSettingsIcon, round(pal::kSlate, Icon::Gear));
    add("UI/room_replays.png", sz::kRoomSettingsIcon, round(pal::kTeal, Icon::Eye));
    addL("UI/create-room.png", sz::kWideButton, pillIcon(pal::kGreen, Icon::Plus));
    addL("UI/save-room.png", sz::kWideButton, pill(pal::kGreen));
    addL("UI/delete-room.png", sz::kWideButton, pillIcon(pal::kRed, Icon::Cross));
    addL("UI/add_invites.png", sz::kWideButton, pillIcon(pal::kBlue, Icon::EnvelopePlus));
    add("UI/InviteCell.png", sz::kInviteCell, [](Canvas& c, const Words&) { drawRow(c, true); });
    addL("UI/accept.png", sz::kAcceptButton, pill(pal::kGreen));
    addL("UI/decline.png", sz::kAcceptButton, pill(pal::kRed));
    add("UI/playerListPopUp.png", sz::kPlayerListPanel, plain(drawPopUpPanel));
    // The only row drawn with false; the achievement, leaderboard, room and invitation rows pass
    // true.
    add("UI/selectionPlayerCell.png", sz::kPlayerCell,
        [](Canvas& c, const Words&) { drawRow(c, false); });
    addL("UI/invite_Btm.png", sz::kMediumButton, pillIcon(pal::kGreen, Icon::EnvelopePlus));

    // --- store and voice messages ----------------------------------------------------------
    add("UI/inapp_board.png", sz::kInAppBoard, plain(drawInAppBoard));
    add("UI/vedio_btm.png", sz::kHeaderIcon, round(pal::kPurple, Icon::Video));
    add("UI/next-button.png", sz::kNextArrow, round(pal::kGold, Icon::Chevron));
    add("UI/play-sound.png", sz::kRowIcon, round(pal::kGreen, Icon::Play));
    add("UI/send_btm.png", sz::kRowIcon, round(pal::kBlue, Icon::PaperPlane));
    add("UI/notification.png", sz::kNotification, plain(drawNotification));
    return v;
}

}  // namespace assetgen
