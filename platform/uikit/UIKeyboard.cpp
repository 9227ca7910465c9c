#include "platform/uikit/UIKeyboard.h"

#include "platform/foundation/MainThread.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/Text.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIDrawingSupport.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"

#include <algorithm>

CGRect UIKeyboardFrameFromUserInfo(const Value& userInfo, const char* key)
{
    if (!userInfo.is_object())
        return CGRectZero;
    auto it = userInfo.find(key);
    if (it == userInfo.end() || !it->is_string())
        return CGRectZero;
    return CGRectFromString(it->get<std::string>());
}

// --- the keys ---------------------------------------------------------------------------

void UIKeyboardView::initWithFrame(CGRect frame)
{
    UIView::initWithFrame(frame);
    setBackgroundColor(UIColor::colorWithRed_green_blue_alpha(209 / 255.0, 213 / 255.0, 219 / 255.0, 1));
}

std::string UIKeyboardView::returnKeyTitle(UIReturnKeyType type)
{
    switch (type) {
    case UIReturnKeyType::Go: return "前往";
    case UIReturnKeyType::Google:
    case UIReturnKeyType::Yahoo:
    case UIReturnKeyType::Search: return "搜索";
    case UIReturnKeyType::Join: return "加入";
    case UIReturnKeyType::Next: return "下一项";
    case UIReturnKeyType::Route: return "路线";
    case UIReturnKeyType::Send: return "发送";
    case UIReturnKeyType::Done: return "完成";
    case UIReturnKeyType::EmergencyCall: return "紧急呼叫";
    case UIReturnKeyType::Default: break;
    }
    return "换行";
}

void UIKeyboardView::drawRect(CGRect)
{
    auto* ctx = UIGraphicsGetCurrentContext();
    if (!ctx)
        return;
    CGRect b = bounds();
    double top = 0;
    if (m_candidates) {
        ctx->fillRect({{0, 0}, {b.size.width, 36}}, gfx::Color::white(0.97));
        top = 36;
    }
    bool pad = m_type == UIKeyboardType::NumberPad || m_type == UIKeyboardType::PhonePad ||
               m_type == UIKeyboardType::DecimalPad;
    const int rows = 4;
    double rowHeight = (b.size.height - top) / rows;
    auto key = [&](double x, double y, double w, const std::string& label, bool dark) {
        CGRect r{{x + 3, y + 6}, {w - 6, rowHeight - 12}};
        ctx->fillRoundedRect(toGfx(r), 5, dark ? gfx::Color::white(0.68) : gfx::Color::white(1));
        drawTextLine(*ctx, label, r, UIFont::systemFontOfSize(pad ? 22 : 16), UIColor::blackColor());
    };
    if (pad) {
        static const char* labels[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "", "0", "⌫"};
        double w = b.size.width / 3;
        for (int i = 0; i < 12; ++i)
            key(w * (i % 3), top + rowHeight * (i / 3), w, labels[i], i == 9 || i == 11);
        return;
    }
    static const char* letters[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
    double w = b.size.width / 10;
    for (int row = 0; row < 3; ++row) {
        std::string keys = letters[row];
        double x = (b.size.width - w * double(keys.size())) / 2;
        for (size_t i = 0; i < keys.size(); ++i)
            key(x + w * double(i), top + rowHeight * row, w, std::string(1, keys[i]), false);
    }
    double y = top + rowHeight * 3;
    key(0, y, w * 2.5, "123", true);
    key(w * 2.5, y, w * 5, "空格", false);
    key(w * 7.5, y, w * 2.5, returnKeyTitle(m_returnKey), true);
}

// --- the keyboard -----------------------------------------------------------------------

UIKeyboard& UIKeyboard::sharedKeyboard()
{
    static UIKeyboard keyboard;
    return keyboard;
}

double UIKeyboard::totalHeight() const
{
    return keyboardHeight() + (m_accessory ? m_accessory->frame().size.height : 0);
}

CGRect UIKeyboard::restingFrame(double height) const
{
    CGRect screen = UIScreen::mainScreen().bounds();
    return {{0, screen.size.height - height}, {screen.size.width, height}};
}

CGRect UIKeyboard::hiddenFrame(double height) const
{
    CGRect screen = UIScreen::mainScreen().bounds();
    return {{0, screen.size.height}, {screen.size.width, height}};
}

CGRect UIKeyboard::frame() const
{
    return m_visible ? restingFrame(totalHeight()) : hiddenFrame(totalHeight());
}

void UIKeyboard::ensureWindow()
{
    // The application forgets its windows when a test resets it; a keyboard
    // window it no longer knows would never take a touch, so make a new one.
    auto windows = UIApplication::sharedApplication()->windows();
    if (m_window && std::find(windows.begin(), windows.end(), m_window) != windows.end())
        return;
    m_window = alloc<UIWindow>();
    m_window->initWithFrame(hiddenFrame(totalHeight()));
    m_window->setWindowLevel(kWindowLevel);
    m_keys = alloc<UIKeyboardView>();
    m_keys->initWithFrame({{0, 0}, {m_window->bounds().size.width, keyboardHeight()}});
    m_window->addSubview(m_keys);
}

void UIKeyboard::layoutContents()
{
    double width = UIScreen::mainScreen().bounds().size.width;
    double accessoryHeight = 0;
    for (auto& v : std::vector<std::shared_ptr<UIView>>(m_window->subviews()))
        if (v != m_keys && v != m_accessory)
            v->removeFromSuperview();
    if (m_accessory) {
        accessoryHeight = m_accessory->frame().size.height;
        m_accessory->setFrame({{0, 0}, {width, accessoryHeight}});
        if (m_accessory->superview() != m_window)
            m_window->addSubview(m_accessory);
    }
    m_keys->setFrame({{0, accessoryHeight}, {width, keyboardHeight()}});
    m_keys->setShowsCandidateBar(m_candidateBar);
}

void UIKeyboard::moveTo(const char* notification, CGRect begin, CGRect end, bool hideAfter)
{
    Value info = Value::object();
    info[UIKeyboardFrameBeginUserInfoKey] = NSStringFromCGRect(begin);
    info[UIKeyboardFrameEndUserInfoKey] = NSStringFromCGRect(end);
    info[UIKeyboardAnimationDurationUserInfoKey] = kAnimationDuration;
    info[UIKeyboardAnimationCurveUserInfoKey] = static_cast<int>(kAnimationCurve);
    unsigned generation = ++m_generation;
    auto window = m_window;
    window->setFrame(begin);
    if (!hideAfter) {
        window->setHidden(false);
        UIApplication::sharedApplication()->bringWindowToFront(window);
    }
    unsigned options = static_cast<unsigned>(kAnimationCurve) << 16 | UIViewAnimationOptionBeginFromCurrentState;
    UIView::animateWithDuration_delay_options_animations_completion(
        kAnimationDuration, 0, options, [&] { window->setFrame(end); },
        // The animation lives on the window's own layer: hold the window weakly so an
        // animation that never completes does not keep it alive.
        [this, weakWindow = std::weak_ptr<UIWindow>(window), generation, hideAfter](bool) {
            auto window = weakWindow.lock();
            // A later move (the keyboard came back up) owns the window now.
            if (window && hideAfter && generation == m_generation && !m_visible && window == m_window)
                window->setHidden(true);
        });
    NSNotificationCenter::defaultCenter().postNotificationName_object_userInfo(notification, nullptr, std::move(info));
}

void UIKeyboard::inputDidBeginEditing(UIKeyInput& input)
{
    assertMainThread();
    ensureWindow();
    CGRect before = frame();
    m_accessory = input.inputAccessoryView();
    m_keys->setReturnKeyType(input.returnKeyType());
    m_keys->setKeyboardType(input.keyboardType());
    layoutContents();
    bool wasVisible = m_visible;
    m_visible = true;
    CGRect after = frame();
    if (wasVisible && before == after)
        return;
    moveTo(UIKeyboardWillShowNotification, wasVisible ? before : hiddenFrame(after.size.height), after, false);
}

void UIKeyboard::inputDidEndEditing()
{
    if (m_transfer > 0)
        return;
    settle();
}

void UIKeyboard::settle()
{
    if (!m_visible || dynamic_cast<UIKeyInput*>(UIResponder::currentFirstResponder().get()))
        return;
    CGRect before = frame();
    m_visible = false;
    ensureWindow();
    moveTo(UIKeyboardWillHideNotification, before, hiddenFrame(before.size.height), true);
}

bool UIKeyboard::takeFirstResponder(const std::function<bool()>& base)
{
    ++m_transfer;
    bool ok = base();
    --m_transfer;
    if (!ok)
        settle();
    return ok;
}

void UIKeyboard::setShowsCandidateBar(bool shows)
{
    if (shows == m_candidateBar)
        return;
    CGRect before = frame();
    m_candidateBar = shows;
    if (!m_visible || !m_window)
        return;
    ensureWindow();
    layoutContents();
    moveTo(UIKeyboardWillShowNotification, before, frame(), false);
}

bool UIKeyboard::keyboardTypeCanType(UIKeyboardType type, char32_t c)
{
    if (c == U'\n')
        return type != UIKeyboardType::NumberPad && type != UIKeyboardType::PhonePad &&
               type != UIKeyboardType::DecimalPad;
    switch (type) {
    case UIKeyboardType::NumberPad: return c >= U'0' && c <= U'9';
    case UIKeyboardType::DecimalPad: return (c >= U'0' && c <= U'9') || c == U'.';
    case UIKeyboardType::PhonePad: return (c >= U'0' && c <= U'9') || c == U'+' || c == U'*' || c == U'#';
    case UIKeyboardType::ASCIICapable: return c < 0x80;
    default: return true;
    }
}

namespace {
UIKeyInput* firstInput()
{
    return dynamic_cast<UIKeyInput*>(UIResponder::currentFirstResponder().get());
}
}  // namespace

bool UIKeyboard::typeText(const std::string& typed)
{
    assertMainThread();
    auto holder = UIResponder::currentFirstResponder();
    auto* input = dynamic_cast<UIKeyInput*>(holder.get());
    if (!input)
        return false;
    std::string allowed;
    for (char32_t c : text::toCodePoints(typed))
        if (keyboardTypeCanType(input->keyboardType(), c))
            text::appendUtf8(allowed, c);
    if (!allowed.empty())
        input->insertText(allowed);
    return true;
}

bool UIKeyboard::deleteBackward()
{
    assertMainThread();
    auto holder = UIResponder::currentFirstResponder();
    if (auto* input = firstInput()) {
        input->deleteBackward();
        return true;
    }
    return false;
}

bool UIKeyboard::pressReturn()
{
    assertMainThread();
    auto holder = UIResponder::currentFirstResponder();
    if (auto* input = firstInput()) {
        input->insertText("\n");
        return true;
    }
    return false;
}

void UIKeyboard::tearDown()
{
    m_visible = false;
    m_candidateBar = false;
    m_transfer = 0;
    m_accessory.reset();
    m_keys.reset();
    m_window.reset();
    ++m_generation;
}
