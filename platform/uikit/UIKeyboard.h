#pragma once
// The on-screen keyboard. It rises for the text input that becomes first
// responder and goes down when the last one resigns, in a window of its own
// above the application's windows (so touches on it never reach the screen
// below). Before it moves it posts UIKeyboardWillShowNotification or
// UIKeyboardWillHideNotification with its begin and end frames (screen
// coordinates, in the "{{x, y}, {w, h}}" text form), the animation duration and
// the curve; observers animate alongside with those values.
//
// It is 216 points high, 252 with the candidate bar of Chinese input; an input
// accessory view (a toolbar with Done) sits on top and counts in the frame.
// Moving the first responder from one input to another keeps the keyboard up:
// it posts will-show again only when its frame changes.
//
// The host's key presses and the scripted driver type through typeText,
// deleteBackward and pressReturn. Main loop only.

#include "platform/foundation/Value.h"
#include "platform/uikit/Geometry.h"
#include "platform/uikit/UITextInputTraits.h"
#include "platform/uikit/UIView.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class UIWindow;

inline constexpr const char* UIKeyboardFrameBeginUserInfoKey = "UIKeyboardFrameBeginUserInfoKey";

// The rectangle stored under `key` of a keyboard notification's userInfo (zero when absent).
CGRect UIKeyboardFrameFromUserInfo(const Value& userInfo, const char* key);

// The keys drawn at the bottom of the screen, laid out for the input's keyboard type: letters
// (with "@" and "." for e-mail, "." "/" ".com" for web addresses, an English space bar for
// ASCII), numbers and punctuation, the number pad, the decimal pad and the phone pad (digits
// with their letters, "+*#"). Shift and delete are drawn as shapes, so no key depends on a
// font having a symbol.
class UIKeyboardView : public UIView {
public:
    // A drawn key: what it shows, how wide it is (in letter keys, a tenth of the keyboard; on a
    // pad in thirds), whether it is one of the darker function keys.
    enum class KeyShape { Text, Shift, Delete };
    struct Key {
        std::string label;
        std::string letters;  // the phone pad's letters under a digit
        double width = 1;
        bool dark = false;
        KeyShape shape = KeyShape::Text;
    };
    using Rows = std::vector<std::vector<Key>>;
    // The rows of keys of a keyboard type, top to bottom, with its return key.
    static Rows rowsFor(UIKeyboardType type, UIReturnKeyType returnKey);
    // The number, decimal and phone pads: three wide keys a row.
    static bool isPad(UIKeyboardType type);

    void initWithFrame(CGRect frame) override;
    void setReturnKeyType(UIReturnKeyType type)
    {
        m_returnKey = type;
        setNeedsDisplay();
    }
    void setKeyboardType(UIKeyboardType type)
    {
        m_type = type;
        setNeedsDisplay();
    }
    UIKeyboardType keyboardType() const { return m_type; }
    void setShowsCandidateBar(bool shows)
    {
        m_candidates = shows;
        setNeedsDisplay();
    }
    void drawRect(CGRect rect) override;
    bool addDrawingState(DrawingState& state) const override;
    // The text on the return key ("完成", "下一项", "搜索" ...).
    static std::string returnKeyTitle(UIReturnKeyType type);

private:
    UIReturnKeyType m_returnKey = UIReturnKeyType::Default;
    UIKeyboardType m_type = UIKeyboardType::Default;
    bool m_candidates = false;
};

class UIKeyboard {
public:
    static UIKeyboard& sharedKeyboard();

    static constexpr double kHeight = 216;
    static constexpr double kHeightWithCandidateBar = 252;
    static constexpr double kAnimationDuration = 0.25;
    static constexpr UIViewAnimationCurve kAnimationCurve = UIViewAnimationCurve::EaseInOut;
    // Above the application's windows and the status bar, below alerts.
    static constexpr double kWindowLevel = 1500;

    bool isVisible() const { return m_visible; }
    // Where the keyboard (with its accessory view) rests, in screen coordinates;
    // just below the screen while it is down.
    CGRect frame() const;
    double keyboardHeight() const { return m_candidateBar ? kHeightWithCandidateBar : kHeight; }
    // Chinese input: the candidate bar makes the keyboard 252 points high. While
    // the keyboard is up, switching posts will-show with the new frame.
    bool showsCandidateBar() const { return m_candidateBar; }
    void setShowsCandidateBar(bool shows);
    std::shared_ptr<UIWindow> window() const { return m_window; }
    std::shared_ptr<UIKeyboardView> keyboardView() const { return m_keys; }

    // Typing into the first responder. Characters the keys of its keyboard type
    // cannot produce (letters on the number pad) are dropped. Each call is one
    // insertion, as a key press or a committed phrase of Chinese input. False when
    // no text input is first responder.
    bool typeText(const std::string& text);
    bool deleteBackward();
    bool pressReturn();
    static bool keyboardTypeCanType(UIKeyboardType type, char32_t c);

    // For text inputs: runs `base` (UIResponder::becomeFirstResponder) so that the
    // input it takes over from does not send the keyboard down in between.
    bool takeFirstResponder(const std::function<bool()>& base);
    // The input became first responder (after its did-begin callbacks): rise or update.
    void inputDidBeginEditing(UIKeyInput& input);
    // An input resigned: go down unless another input took over.
    void inputDidEndEditing();

    // Down at once, without notifications, letting go of its window and of the input's accessory
    // view: the application's end.
    void tearDown();
    // The same between tests.
    void resetForTesting() { tearDown(); }

private:
    UIKeyboard() = default;
    void ensureWindow();
    CGRect restingFrame(double height) const;
    CGRect hiddenFrame(double height) const;
    double totalHeight() const;
    void moveTo(const char* notification, CGRect begin, CGRect end, bool hideAfter);
    void layoutContents();
    void settle();

    bool m_visible = false;
    bool m_candidateBar = false;
    int m_transfer = 0;
    std::shared_ptr<UIWindow> m_window;
    std::shared_ptr<UIKeyboardView> m_keys;
    std::shared_ptr<UIView> m_accessory;
    unsigned m_generation = 0;
};
