/*
 * A text field that keeps its content as UTF-8 in text_ and shows it through a label rebuilt on
 * each change of text or style. gFocused names the box being edited, at most one at a time, and
 * the static functions send typed input to it. openKeyboard and endEditing bracket an edit: they
 * move the focus, the listener for outside touches and the caret together, then tell the delegate.
 * Typed text passes the filters of insertText, while setText applies just the length limit and
 * notifies nobody.
 */
#include "engine/widgets/EditBox.h"

#include <algorithm>
#include <cctype>

#include "engine/director/Director.h"
#include "engine/input/EventListener.h"
#include "engine/media/Fonts.h"
#include "engine/widgets/ClippingNode.h"
#include "engine/widgets/DrawNode.h"

namespace qe {
namespace {

EditBox* gFocused = nullptr;
constexpr float kPadding = 4;
constexpr float kBlinkSeconds = 0.5f;

size_t codePointCount(const std::string& s) {
    // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so "é", stored as C3 A9,
    // counts as one.
    return static_cast<size_t>(
        std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

bool isFontFile(const std::string& name) {
    if (name.size() < 4) return false;
    std::string ext = name.substr(name.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return ext == ".ttf" || ext == ".otf";
}

// The UTF-8 sequences of a text, one per character.
std::vector<std::string> characters(const std::string& s) {
    // Joining the pieces gives back the input byte for byte. A stray continuation byte at the
    // start simply begins a piece of its own.
    std::vector<std::string> out;
    for (size_t i = 0; i < s.size();) {
        size_t n = 1;
        while (i + n < s.size() && (static_cast<unsigned char>(s[i + n]) & 0xC0) == 0x80) ++n;
        out.push_back(s.substr(i, n));
        i += n;
    }
    return out;
}

}  // namespace

EditBox* EditBox::create(const Size& size, const std::string& backgroundFile) {
    return create(size, Sprite::create(backgroundFile));
}

EditBox* EditBox::create(const Size& size, Sprite* background) {
    auto* b = new EditBox();
    b->init(size, background);
    b->autorelease();
    return b;
}

EditBox::~EditBox() {
    // Neither the global pointer nor the listener, whose callback captures this, may outlive the
    // box.
    if (gFocused == this) gFocused = nullptr;
    if (outsideListener_)
        Director::getInstance().getEventDispatcher().removeEventListener(outsideListener_);
}

EditBox* EditBox::focused() {
    return gFocused;
}

bool EditBox::init(const Size& size, Sprite* background) {
    initControl();
    setAnchorPoint({0.5f, 0.5f});
    background_ = background;
    if (background_) {
        background_->setAnchorPoint({0, 0});
        addChild(background_, -1);
    }
    // The stencil starts empty; setContentSize gives it its rectangle.
    auto* holder = ClippingNode::create(DrawNode::create());
    textHolder_ = holder;
    addChild(textHolder_, 1);
    caret_ = DrawNode::create();
    caret_->setVisible(false);
    textHolder_->addChild(caret_, 2);
    // Comes last because setContentSize redraws the stencil and uses caret_ without testing it for
    // null.
    setContentSize(size);
    return true;
}

const std::string& EditBox::getPictureName() const {
    return background_ ? background_->getPictureName() : Node::getPictureName();
}

void EditBox::setContentSize(const Size& s) {
    Node::setContentSize(s);
    if (background_) {
        Size bs = background_->getContentSize();
        // The picture is stretched rather than resized: a 100 by 20 picture in a 200 by 40 box
        // gets a scale of 2 both ways. A picture without width or height keeps scale 1, avoiding a
        // division by zero.
        background_->setScale(bs.width > 0 ? s.width / bs.width : 1,
                              bs.height > 0 ? s.height / bs.height : 1);
    }
    if (auto* clip = dynamic_cast<ClippingNode*>(textHolder_)) {
        // The cast relies on init having made the stencil a DrawNode.
        auto* stencil = static_cast<DrawNode*>(clip->getStencil());
        stencil->clear();
        stencil->drawSolidRect({0, 0}, {s.width, s.height}, Color4F{1, 1, 1, 1});
    }
    caret_->clear();
    // Drawn around its own y = 0, since layoutText places the caret at half the height: in a box
    // 50 high it reaches 16 up and 16 down.
    caret_->drawSolidRect({0, -s.height * 0.32f}, {1, s.height * 0.32f}, Color4F{1, 1, 1, 1});
    rebuildLabel();
}

void EditBox::setText(const std::string& text) {
    auto chars = characters(text);
    // The limit counts characters, not bytes, so the cut cannot split a UTF-8 sequence. A limit of
    // 0 or less means none.
    if (maxLength_ > 0 && chars.size() > static_cast<size_t>(maxLength_))
        chars.resize(static_cast<size_t>(maxLength_));
    text_.clear();
    for (const auto& c : chars) text_ += c;
    rebuildLabel();
}

void EditBox::setFont(const std::string& name, float size) {
    fontName_ = name;
    fontSize_ = size;
    rebuildLabel();
}
void EditBox::setFontColor(const Color3B& c) {
    fontColor_ = c;
    rebuildLabel();
}
void EditBox::setFontColor(const Color4B& c) {
    fontColor_ = {c.r, c.g, c.b};
    fontOpacity_ = c.a;
    rebuildLabel();
}
void EditBox::setPlaceHolder(const std::string& text) {
    placeholder_ = text;
    rebuildLabel();
}
void EditBox::setPlaceholderFont(const std::string& name, float size) {
    placeholderFontName_ = name;
    placeholderFontSize_ = size;
    rebuildLabel();
}
void EditBox::setPlaceholderFontColor(const Color3B& c) {
    placeholderColor_ = c;
    rebuildLabel();
}
void EditBox::setInputFlag(InputFlag f) {
    inputFlag_ = f;
    rebuildLabel();
}

// Replaces the label instead of updating it, because text, font and the choice between text and
// placeholder can all change at once. With nothing to show, label_ stays null, which layoutText
// allows for.
void EditBox::rebuildLabel() {
    if (!textHolder_) return;
    if (label_) {
        label_->removeFromParent();
        label_ = nullptr;
    }
    bool placeholder = text_.empty();
    std::string shown = placeholder ? placeholder_ : text_;
    if (!placeholder && inputFlag_ == InputFlag::PASSWORD) {
        shown.clear();
        // One bullet per character keeps the length visible; the placeholder is shown as it is
        // even in a password box.
        for (size_t i = codePointCount(text_); i > 0; --i) shown += "\u2022";
    }
    std::string font =
        placeholder && !placeholderFontName_.empty() ? placeholderFontName_ : fontName_;
    float size = placeholder && placeholderFontSize_ > 0 ? placeholderFontSize_ : fontSize_;
    if (!shown.empty()) {
        label_ = isFontFile(font) ? Label::createWithTTF(shown, font, size)
                                  : Label::createWithSystemFont(shown, font, size);
        label_->setAnchorPoint({0, 0.5f});
        label_->setColor(placeholder ? placeholderColor_ : fontColor_);
        label_->setOpacity(fontOpacity_);
        textHolder_->addChild(label_, 1);
    }
    layoutText();
}

// Places label and caret according to text direction, fit and editing state, which is why
// openKeyboard and endEditing rerun it. In a box 200 wide, 192 are free. A left-to-right text 250
// wide starts at 4 when idle, but at -54 while editing, so that its end stands at 196.
// Right-to-left text swaps the two, as its end is on the left.
void EditBox::layoutText() {
    float w = contentSize_.width, h = contentSize_.height;
    float lw = label_ ? label_->getContentSize().width : 0;
    const std::string& shown = text_.empty() ? placeholder_ : text_;
    bool rtl = !shown.empty() && isRightToLeftText(shown);
    float room = w - 2 * kPadding;
    float x;
    if (!rtl)
        x = lw > room && isEditing() ? w - kPadding - lw : kPadding;  // keep the end in view
    else
        x = lw > room ? (isEditing() ? kPadding : w - kPadding - lw) : w - kPadding - lw;
    if (label_) label_->setPosition(x, h / 2);
    float caretX = text_.empty() ? kPadding : rtl ? x - 1 : x + lw + 1;
    // Holds the caret inside the box even when the text overflows; the inner max keeps the clamp
    // bounds in order for very narrow boxes.
    caret_->setPosition(std::clamp(caretX, 1.f, std::max(1.f, w - 2)), h / 2);
    caret_->setColor(fontColor_);
}

void EditBox::setCaretVisible(bool v) {
    // Dropping the old timer first restarts the blinking with the caret shown, and stops it from
    // bringing back a hidden caret.
    unschedule("qe.caret");
    caret_->setVisible(v);
    if (v)
        schedule([this](float) { caret_->setVisible(!caret_->isVisible()); }, kBlinkSeconds,
                 "qe.caret");
}

void EditBox::openKeyboard() {
    if (gFocused == this) return;
    // The other box must be closed while gFocused still names it, because its closeKeyboard does
    // nothing otherwise and would leave its listener and caret behind.
    if (gFocused) gFocused->closeKeyboard();
    gFocused = this;
    // A touch anywhere off the box ends editing; the touch still goes where it was meant to.
    outsideListener_ = EventListenerTouchOneByOne::create();
    outsideListener_->onTouchBegan = [this](Touch* t, Event*) {
        // closeKeyboard removes this very listener and lets the delegate act on the box, so
        // nothing here uses the box afterwards.
        if (!isTouchInside(t)) closeKeyboard();
        return false;
    };
    Director::getInstance().getEventDispatcher().addEventListenerWithFixedPriority(outsideListener_,
                                                                                   -100000);
    setCaretVisible(true);
    layoutText();
    if (delegate_) delegate_->editBoxEditingDidBegin(this);
}

void EditBox::closeKeyboard() {
    if (gFocused == this) endEditing(true);
}

void EditBox::endEditing(bool notify) {
    // The focus is given up before the delegate is told, so a closeKeyboard call from the delegate
    // does nothing and opening a box there starts a new edit.
    if (gFocused == this) gFocused = nullptr;
    if (outsideListener_) {
        Director::getInstance().getEventDispatcher().removeEventListener(outsideListener_);
        outsideListener_ = nullptr;
    }
    setCaretVisible(false);
    layoutText();
    if (!notify || !delegate_) return;
    retain();  // the delegate may remove the box
    delegate_->editBoxEditingDidEnd(this);
    // Tested again because the delegate may have been cleared during the first call.
    if (delegate_) delegate_->editBoxReturn(this);
    release();
}

// Filters the input character by character against the text built so far, then rebuilds the label
// and notifies once for the whole batch. In the switch below, continue drops the character and
// moves on to the next one.
void EditBox::insertText(const std::string& text) {
    bool changed = false, returned = false;
    for (const std::string& ch : characters(text)) {
        auto c = static_cast<unsigned char>(ch[0]);
        if (c == '\n' || c == '\r') {
            if (inputMode_ == InputMode::ANY) {
                if (maxLength_ <= 0 || codePointCount(text_) < static_cast<size_t>(maxLength_)) {
                    text_ += '\n';
                    changed = true;
                }
                continue;
            }
            // Outside ANY mode a line break ends the edit and discards the rest: "12\n34" in a
            // NUMERIC box adds 12 and closes.
            returned = true;
            break;
        }
        if (ch.size() == 1 && c < 0x20) continue;
        bool digit = ch.size() == 1 && std::isdigit(c);
        switch (inputMode_) {
            case InputMode::NUMERIC:
                if (!digit) continue;
                break;
            case InputMode::DECIMAL:
                // The point is looked up in the text so far, so typing "1.2.3" gives "1.23".
                if (!digit && !(c == '.' && text_.find('.') == std::string::npos)) continue;
                break;
            case InputMode::PHONE_NUMBER:
                // A multi-byte character is refused too, since its first byte is neither a digit
                // nor in this ASCII list.
                if (!digit && std::string("+-() ").find(static_cast<char>(c)) == std::string::npos)
                    continue;
                break;
            case InputMode::EMAIL_ADDRESS:
            case InputMode::URL:
                if (c == ' ') continue;
                break;
            default:
                break;
        }
        // Skips rather than stops, so a line break later in the input is still seen: with a limit
        // of 3, "abcd\n" leaves "abc" and ends the edit.
        if (maxLength_ > 0 && codePointCount(text_) >= static_cast<size_t>(maxLength_)) continue;
        std::string add = ch;
        // Capitals are applied to single-byte letters alone. Typing "hi. you" gives "Hi. You" with
        // the sentence flag, as y follows a full stop and a space.
        if (add.size() == 1 && std::islower(c)) {
            bool startOfWord = text_.empty() || text_.back() == ' ';
            bool startOfSentence = text_.empty() || (text_.size() >= 2 &&
                                                     text_.compare(text_.size() - 2, 2, ". ") == 0);
            if (inputFlag_ == InputFlag::INITIAL_CAPS_ALL_CHARACTERS ||
                (inputFlag_ == InputFlag::INITIAL_CAPS_WORD && startOfWord) ||
                (inputFlag_ == InputFlag::INITIAL_CAPS_SENTENCE && startOfSentence))
                add[0] = static_cast<char>(std::toupper(c));
        }
        text_ += add;
        changed = true;
    }
    if (changed) {
        rebuildLabel();
        if (delegate_) delegate_->editBoxTextChanged(this, text_);
    }
    // Comes after the change notice, so the delegate hears of the final text before the edit ends.
    if (returned) closeKeyboard();
}

void EditBox::deleteBackward() {
    if (text_.empty()) return;
    // Steps back over continuation bytes to the character's first byte: for "aé" (61 C3 A9), i
    // goes from 2 to 1 and "a" remains.
    size_t i = text_.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(text_[i]) & 0xC0) == 0x80) --i;
    text_.erase(i);
    rebuildLabel();
    if (delegate_) delegate_->editBoxTextChanged(this, text_);
}

bool EditBox::typeIntoFocused(const std::string& text) {
    if (!gFocused) return false;
    // The delegate may remove the box on the change notice, yet insertText may still have to close
    // the keyboard after it, so a reference is held throughout.
    RefPtr<EditBox> keep(gFocused);
    gFocused->insertText(text);
    return true;
}

bool EditBox::deleteBackwardFocused() {
    if (!gFocused) return false;
    gFocused->deleteBackward();
    return true;
}

bool EditBox::returnFocused() {
    if (!gFocused) return false;
    // In ANY mode return is ordinary input and is subject to the length limit; in other modes it
    // ends the edit, which also reports the return to the delegate.
    if (gFocused->inputMode_ == InputMode::ANY)
        gFocused->insertText("\n");
    else
        gFocused->closeKeyboard();
    return true;
}

bool EditBox::touchBegan(Touch* t) {
    return isTouchInside(t);
}

void EditBox::touchEnded(Touch* t) {
    // Editing starts on release, so a touch that slides off the box before lifting does not open
    // it.
    if (isTouchInside(t)) openKeyboard();
}

void EditBox::onExit() {
    // A box leaving the scene ends its edit without telling the delegate, but still drops the
    // focus, the listener and the caret timer.
    if (gFocused == this) endEditing(false);
    Control::onExit();
}

}  // namespace qe
