#pragma once
// What a text input tells the keyboard (its kind of keys, its return key,
// correction and capitals, secure entry), and the protocol through which the
// keyboard types into the first responder. The host's key presses and the
// scripted driver's typing both arrive through UIKeyInput.

#include <memory>
#include <string>

class UIView;

enum class UIKeyboardType {
    Default = 0,
    ASCIICapable = 1,
    NumbersAndPunctuation = 2,
    URL = 3,
    NumberPad = 4,
    PhonePad = 5,
    NamePhonePad = 6,
    EmailAddress = 7,
    DecimalPad = 8,
};
enum class UIReturnKeyType { Default = 0, Go, Google, Join, Next, Route, Search, Send, Yahoo, Done, EmergencyCall };
enum class UITextAutocorrectionType { Default = 0, No = 1, Yes = 2 };
enum class UITextAutocapitalizationType { None = 0, Words = 1, Sentences = 2, AllCharacters = 3 };
enum class UIKeyboardAppearance { Default = 0, Alert = 1 };

class UITextInputTraits {
public:
    virtual ~UITextInputTraits() = default;

    UIKeyboardType keyboardType() const { return m_keyboardType; }
    void setKeyboardType(UIKeyboardType type) { m_keyboardType = type; }
    UIReturnKeyType returnKeyType() const { return m_returnKeyType; }
    void setReturnKeyType(UIReturnKeyType type) { m_returnKeyType = type; }
    UITextAutocorrectionType autocorrectionType() const { return m_autocorrection; }
    void setAutocorrectionType(UITextAutocorrectionType type) { m_autocorrection = type; }
    UITextAutocapitalizationType autocapitalizationType() const { return m_autocapitalization; }
    void setAutocapitalizationType(UITextAutocapitalizationType type) { m_autocapitalization = type; }
    UIKeyboardAppearance keyboardAppearance() const { return m_appearance; }
    void setKeyboardAppearance(UIKeyboardAppearance appearance) { m_appearance = appearance; }
    bool isSecureTextEntry() const { return m_secure; }
    virtual void setSecureTextEntry(bool secure) { m_secure = secure; }
    bool enablesReturnKeyAutomatically() const { return m_enablesReturnKey; }
    void setEnablesReturnKeyAutomatically(bool enables) { m_enablesReturnKey = enables; }

private:
    UIKeyboardType m_keyboardType = UIKeyboardType::Default;
    UIReturnKeyType m_returnKeyType = UIReturnKeyType::Default;
    UITextAutocorrectionType m_autocorrection = UITextAutocorrectionType::Default;
    UITextAutocapitalizationType m_autocapitalization = UITextAutocapitalizationType::Sentences;
    UIKeyboardAppearance m_appearance = UIKeyboardAppearance::Default;
    bool m_secure = false;
    bool m_enablesReturnKey = false;
};

// A responder the keyboard can type into.
class UIKeyInput : public UITextInputTraits {
public:
    virtual bool hasText() const = 0;
    // Replaces the selection with `text` ("\n" is the return key).
    virtual void insertText(const std::string& text) = 0;
    // Removes the selection, or the character before the caret.
    virtual void deleteBackward() = 0;

    // A view shown on top of the keyboard while this input is first responder (a toolbar with Done).
    std::shared_ptr<UIView> inputAccessoryView() const { return m_accessory; }
    void setInputAccessoryView(std::shared_ptr<UIView> view) { m_accessory = std::move(view); }

private:
    std::shared_ptr<UIView> m_accessory;
};
