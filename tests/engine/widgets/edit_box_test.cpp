// Edit boxes: focus by tap, typing into the focused box, limits, and the delegate's events.
#include "engine/media/Fonts.h"
#include "engine/widgets/EditBox.h"
#include "tests/engine/widgets/WidgetFixture.h"

namespace qe::test {
namespace {

// Writes each delegate call as one line, so tests can compare the order of events and their text
// together. Begin logs the tag, which tells boxes apart before they hold text.
struct Events : EditBoxDelegate {
    std::vector<std::string> log;
    void editBoxEditingDidBegin(EditBox* b) override {
        log.push_back("begin " + std::to_string(b->getTag()));
    }
    void editBoxEditingDidEnd(EditBox* b) override { log.push_back("end " + b->getText()); }
    void editBoxTextChanged(EditBox*, const std::string& t) override {
        log.push_back("changed " + t);
    }
    void editBoxReturn(EditBox* b) override { log.push_back("return " + b->getText()); }
};

class EditBoxTest : public WidgetTest {
  protected:
    // 120 x 24 points, centred at (240, 160), like the room title box.
    EditBox* makeBox(int maxLength = 14, Vec2 at = {240, 160}, int tag = 999) {
        auto* b = EditBox::create({120, 24}, " ");
        b->setFont("Arial", 10);
        b->setMaxLength(maxLength);
        b->setInputMode(EditBox::InputMode::SINGLE_LINE);
        b->setReturnType(EditBox::KeyboardReturnType::DONE);
        b->setDelegate(&events);
        b->setTag(tag);
        b->setPosition(at);
        scene->addChild(b);
        // The box keeps a pointer to the fixture's events, which live until after TearDown has
        // reset the scene.
        return b;
    }
    Events events;
};

TEST_F(EditBoxTest, TypingNeedsAFocusGivenByATap) {
    EditBox* b = makeBox();
    EXPECT_FALSE(EditBox::typeIntoFocused("abc"));
    tap({240, 160});
    EXPECT_TRUE(b->isEditing());
    EXPECT_TRUE(EditBox::typeIntoFocused("Room"));
    EXPECT_TRUE(EditBox::typeIntoFocused(" 1"));
    EXPECT_EQ(b->getText(), "Room 1");
    // Each change event carries the whole text, not just the piece that was typed.
    EXPECT_EQ(events.log,
              (std::vector<std::string>{"begin 999", "changed Room", "changed Room 1"}));
}

TEST_F(EditBoxTest, MaximumLengthCountsCharacters) {
    EditBox* b = makeBox(14);
    // Gives the box the focus directly, without a tap.
    b->openKeyboard();
    EditBox::typeIntoFocused("abcdefghijklmn");  // 14
    EXPECT_EQ(b->getText(), "abcdefghijklmn");
    events.log.clear();
    EditBox::typeIntoFocused("o");  // the fifteenth is refused
    EXPECT_EQ(b->getText(), "abcdefghijklmn");
    // Refused input changes nothing, so no change event is sent.
    EXPECT_TRUE(events.log.empty());
    // Arabic letters are one character each, two bytes in UTF-8.
    EditBox* ar = makeBox(3, {240, 60}, 1);
    ar->openKeyboard();
    // Four letters, eight bytes. The limit of 3 keeps the first three letters, six bytes; counting
    // bytes would have stopped after one.
    EditBox::typeIntoFocused("\u0628\u064a\u062a\u0643");
    EXPECT_EQ(ar->getText(), "\u0628\u064a\u062a");
}

TEST_F(EditBoxTest, LineBreakReturnsAndEndsEditing) {
    EditBox* b = makeBox();
    b->openKeyboard();
    // Text before the break is entered first, then the break ends the editing, and the rest is
    // dropped. The events follow that order: changed, end, return.
    EditBox::typeIntoFocused("code42\nignored");
    EXPECT_FALSE(b->isEditing());
    EXPECT_EQ(b->getText(), "code42");
    EXPECT_EQ(events.log, (std::vector<std::string>{"begin 999", "changed code42", "end code42",
                                                    "return code42"}));
    // The focus went with the line break, so there is no box left to return from.
    EXPECT_FALSE(EditBox::returnFocused());
}

TEST_F(EditBoxTest, TapElsewhereOrAnotherBoxEndsEditing) {
    EditBox* first = makeBox(14, {240, 160}, 1);
    EditBox* second = makeBox(14, {240, 60}, 2);
    tap({240, 160});
    EditBox::typeIntoFocused("a");
    // One tap does both jobs: the first box sends its end and return before the second sends its
    // begin.
    tap({240, 60});
    EXPECT_FALSE(first->isEditing());
    EXPECT_TRUE(second->isEditing());
    // An empty spot, well away from both boxes. The second box never got any text, so its last two
    // events end in nothing.
    tap({20, 300});
    EXPECT_EQ(EditBox::focused(), nullptr);
    EXPECT_EQ(events.log, (std::vector<std::string>{"begin 1", "changed a", "end a", "return a",
                                                    "begin 2", "end ", "return "}));
}

TEST_F(EditBoxTest, InputModesFilterCharacters) {
    struct Case {
        EditBox::InputMode mode;
        std::string typed, kept;
    } cases[] = {
        {EditBox::InputMode::NUMERIC, "a1b2.3", "123"},
        {EditBox::InputMode::DECIMAL, "1.2.3", "1.23"},
        {EditBox::InputMode::PHONE_NUMBER, "+1 (555) x", "+1 (555) "},
        {EditBox::InputMode::EMAIL_ADDRESS, "a b@c", "ab@c"},
        {EditBox::InputMode::ANY, "two\nlines", "two\nlines"},
    };
    for (const Case& c : cases) {
        scene->removeAllChildren();
        // A maximum of 0 sets no limit; the kept texts are up to nine characters long.
        EditBox* b = makeBox(0);
        // Replaces the single-line mode from makeBox. That is why the break in the ANY row stays
        // in the text instead of ending the editing, and DECIMAL keeps only the first point.
        b->setInputMode(c.mode);
        b->openKeyboard();
        EditBox::typeIntoFocused(c.typed);
        EXPECT_EQ(b->getText(), c.kept) << c.typed;
        b->closeKeyboard();
    }
}

TEST_F(EditBoxTest, BackspaceAndPasswords) {
    installFontRenderer();
    EditBox* b = makeBox();
    b->setInputFlag(EditBox::InputFlag::PASSWORD);
    b->openKeyboard();
    // One plain letter and one that takes two bytes. Deleting must remove both bytes together, or
    // half a character would stay behind.
    EditBox::typeIntoFocused("s\u0633");
    EXPECT_TRUE(EditBox::deleteBackwardFocused());
    EXPECT_EQ(b->getText(), "s");
    EditBox::typeIntoFocused("ecret");
    // The label shows one bullet a character, never the text.
    bool bullets = false;
    // The label lies two levels below the box, so the search goes from the scene's children
    // through their children to the nodes under those.
    for (Node* n : scene->getChildren())
        for (Node* c : n->getChildren())
            for (Node* l : c->getChildren())
                if (l->getDisplayText() == "\u2022\u2022\u2022\u2022\u2022\u2022") bullets = true;
    EXPECT_TRUE(bullets);
    // The box itself still answers with the real text; only the label inside is masked.
    EXPECT_EQ(b->getDisplayText(), "secret");
}

TEST_F(EditBoxTest, RemovingTheFocusedBoxDropsTheFocusQuietly) {
    EditBox* b = makeBox();
    b->openKeyboard();
    events.log.clear();
    // Taking the box away while it is being edited clears the focus, so typing has no target, and
    // the delegate hears neither an end nor a return.
    b->removeFromParent();
    EXPECT_EQ(EditBox::focused(), nullptr);
    EXPECT_FALSE(EditBox::typeIntoFocused("x"));
    EXPECT_TRUE(events.log.empty());
}

}  // namespace
}  // namespace qe::test
