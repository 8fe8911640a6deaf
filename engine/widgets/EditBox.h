#pragma once
// A one-box text field. A tap on the box gives it the focus (editing begins); typed text goes
// to the box with the focus (the window's text input, or automation through typeIntoFocused);
// the return key, a tap elsewhere or another box taking the focus ends editing, which the
// delegate hears as editingDidEnd followed by a return.
#include <string>

#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "engine/widgets/Control.h"

namespace qe {

class DrawNode;
class EditBox;
class EventListenerTouchOneByOne;

class EditBoxDelegate {
  public:
    virtual ~EditBoxDelegate() = default;
    virtual void editBoxEditingDidBegin(EditBox* box) {}
    virtual void editBoxEditingDidEnd(EditBox* box) {}
    virtual void editBoxTextChanged(EditBox* box, const std::string& text) {}
    virtual void editBoxReturn(EditBox* box) = 0;
};

class EditBox : public Control {
  public:
    enum class InputMode { ANY, EMAIL_ADDRESS, NUMERIC, PHONE_NUMBER, URL, DECIMAL, SINGLE_LINE };
    enum class InputFlag {
        NONE,
        PASSWORD,
        SENSITIVE,
        INITIAL_CAPS_WORD,
        INITIAL_CAPS_SENTENCE,
        INITIAL_CAPS_ALL_CHARACTERS
    };
    enum class KeyboardReturnType { DEFAULT, DONE, SEND, SEARCH, GO, NEXT };

    // The background picture is stretched over the box; a missing file (or " ") draws none.
    static EditBox* create(const Size& size, const std::string& backgroundFile);
    static EditBox* create(const Size& size, Sprite* background);
    ~EditBox() override;

    void setText(const std::string& text);
    const std::string& getText() const { return text_; }
    // A font file (".ttf") gives a TrueType label, any other name the system font.
    void setFont(const std::string& name, float size);
    void setFontName(const std::string& name) { setFont(name, fontSize_); }
    void setFontSize(float size) { setFont(fontName_, size); }
    void setFontColor(const Color3B& c);
    void setFontColor(const Color4B& c);
    void setPlaceHolder(const std::string& text);
    const std::string& getPlaceHolder() const { return placeholder_; }
    void setPlaceholderFont(const std::string& name, float size);
    void setPlaceholderFontColor(const Color3B& c);
    // At most this many characters; 0 or less: no limit.
    void setMaxLength(int n) { maxLength_ = n; }
    int getMaxLength() const { return maxLength_; }
    void setInputMode(InputMode m) { inputMode_ = m; }
    InputMode getInputMode() const { return inputMode_; }
    void setInputFlag(InputFlag f);
    InputFlag getInputFlag() const { return inputFlag_; }
    void setReturnType(KeyboardReturnType t) { returnType_ = t; }
    KeyboardReturnType getReturnType() const { return returnType_; }
    void setDelegate(EditBoxDelegate* d) { delegate_ = d; }
    EditBoxDelegate* getDelegate() const { return delegate_; }

    bool isEditing() const { return focused() == this; }
    // Takes the focus (ending another box's editing) and begins editing.
    void openKeyboard();
    // Ends editing: editingDidEnd, then return.
    void closeKeyboard();

    // Text typed into the focused box: characters past the maximum length or refused by the
    // input mode are dropped; a line break returns in single-line modes. False without a focus.
    static bool typeIntoFocused(const std::string& text);
    // Deletes the last character of the focused box; false without a focus.
    static bool deleteBackwardFocused();
    // The return key on the focused box; false without a focus.
    static bool returnFocused();
    static EditBox* focused();

    std::string getDisplayText() const override { return text_; }
    const std::string& getPictureName() const override;
    void setContentSize(const Size& s) override;
    void onExit() override;

  protected:
    bool touchBegan(Touch* t) override;
    void touchEnded(Touch* t) override;

  private:
    bool init(const Size& size, Sprite* background);
    void insertText(const std::string& text);
    void deleteBackward();
    void rebuildLabel();
    void layoutText();
    void setCaretVisible(bool v);
    void endEditing(bool notify);

    Sprite* background_ = nullptr;
    Node* textHolder_ = nullptr;  // clips the label to the box
    Label* label_ = nullptr;
    DrawNode* caret_ = nullptr;
    EventListenerTouchOneByOne* outsideListener_ = nullptr;
    EditBoxDelegate* delegate_ = nullptr;
    std::string text_, placeholder_;
    std::string fontName_ = "Arial", placeholderFontName_;
    float fontSize_ = 12, placeholderFontSize_ = 0;
    Color3B fontColor_ = Color3B::WHITE, placeholderColor_ = Color3B::GRAY;
    uint8_t fontOpacity_ = 255;
    int maxLength_ = 0;
    InputMode inputMode_ = InputMode::ANY;
    InputFlag inputFlag_ = InputFlag::NONE;
    KeyboardReturnType returnType_ = KeyboardReturnType::DEFAULT;
};

}  // namespace qe
