/*
 * Draws an on-screen keyboard and slides its window in and out as text inputs gain and lose focus.
 * The key rows are worked out from the keyboard type and return key at each drawing; the shared
 * keyboard owns the window that holds them, with the input's accessory view above. Focus changes
 * and the candidate bar switch compute a start and an end frame and pass them to moveTo, which
 * animates and posts the notification. Typed text goes another way, straight to the first
 * responder. ensureWindow has to run before code that uses the window or the keys.
 */
#include "platform/uikit/UIKeyboard.h"

#include "platform/foundation/MainThread.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/Text.h"
#include "platform/uikit/DrawingState.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIDrawingSupport.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"

#include <algorithm>

// A payload that is no object, a missing key and a value that is no string all give the zero
// rectangle.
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

namespace {

using Key = UIKeyboardView::Key;
using KeyShape = UIKeyboardView::KeyShape;

// The width is in key units, not points: drawRect makes a unit a tenth of the view's width, or a
// third on a pad.
std::vector<Key> keysOf(std::initializer_list<const char*> labels, double width = 1)
{
    std::vector<Key> keys;
    for (const char* label : labels)
        keys.push_back({label, "", width, false, KeyShape::Text});
    return keys;
}

Key darkKey(std::string label, double width) { return {std::move(label), "", width, true, KeyShape::Text}; }
Key deleteKey(double width) { return {"", "", width, true, KeyShape::Delete}; }

// Three rows of letters (shift and delete beside the last), then the keyboard's own bottom row.
UIKeyboardView::Rows letterRows(std::vector<Key> bottom)
{
    // Shift, seven letters and delete come to 1.5 + 7 + 1.5 = 10 units, a full row.
    std::vector<Key> third{{"", "", 1.5, true, KeyShape::Shift}};
    for (auto& key : keysOf({"Z", "X", "C", "V", "B", "N", "M"}))
        third.push_back(key);
    third.push_back(deleteKey(1.5));
    return {keysOf({"Q", "W", "E", "R", "T", "Y", "U", "I", "O", "P"}),
            keysOf({"A", "S", "D", "F", "G", "H", "J", "K", "L"}), std::move(third), std::move(bottom)};
}

// Digits 1 to 9 in three rows, then the pad's last row.
UIKeyboardView::Rows padRows(std::vector<Key> digits, std::vector<Key> last)
{
    UIKeyboardView::Rows rows;
    // Each step takes three keys, so the number of digits must be a multiple of three or the range
    // would run past the end. Nine keys give rows starting at 0, 3 and 6.
    for (std::size_t i = 0; i < digits.size(); i += 3)
        rows.emplace_back(digits.begin() + long(i), digits.begin() + long(i + 3));
    rows.push_back(std::move(last));
    return rows;
}

// The delete key's face: a tag pointing left with a cross in it.
void drawDeleteShape(gfx::GraphicsContext& ctx, CGPoint c, const gfx::Color& ink)
{
    // Points are offsets from the key's centre: the tag spans 22 by 16 points. The cross is
    // centred 2.5 points right of it, since the pointed end takes up the left side.
    ctx.beginPath();
    ctx.moveTo({c.x - 11, c.y});
    ctx.lineTo({c.x - 5, c.y - 8});
    ctx.lineTo({c.x + 11, c.y - 8});
    ctx.lineTo({c.x + 11, c.y + 8});
    ctx.lineTo({c.x - 5, c.y + 8});
    ctx.closePath();
    ctx.strokePath(ink, 1.5);
    ctx.strokeLine({c.x - 1.5, c.y - 4}, {c.x + 6.5, c.y + 4}, ink, 1.5);
    ctx.strokeLine({c.x + 6.5, c.y - 4}, {c.x - 1.5, c.y + 4}, ink, 1.5);
}

// The shift key's face: a hollow arrow pointing up.
void drawShiftShape(gfx::GraphicsContext& ctx, CGPoint c, const gfx::Color& ink)
{
    ctx.beginPath();
    ctx.moveTo({c.x, c.y - 9});
    ctx.lineTo({c.x + 9, c.y});
    ctx.lineTo({c.x + 4, c.y});
    ctx.lineTo({c.x + 4, c.y + 8});
    ctx.lineTo({c.x - 4, c.y + 8});
    ctx.lineTo({c.x - 4, c.y});
    ctx.lineTo({c.x - 9, c.y});
    ctx.closePath();
    ctx.strokePath(ink, 1.5);
}

}  // namespace

// Decides more than the layout: drawRect also takes the unit width and the label size from it.
bool UIKeyboardView::isPad(UIKeyboardType type)
{
    return type == UIKeyboardType::NumberPad || type == UIKeyboardType::PhonePad || type == UIKeyboardType::DecimalPad;
}

// The widths in a row should add up to at most 10 units, or 3 on a pad, because drawRect neither
// shrinks nor wraps a row. The e-mail bottom row, for instance, is 2.5 + 3 + 1.25 + 1.25 + 2 = 10.
UIKeyboardView::Rows UIKeyboardView::rowsFor(UIKeyboardType type, UIReturnKeyType returnKey)
{
    const std::string enter = returnKeyTitle(returnKey);
    const auto digits = keysOf({"1", "2", "3", "4", "5", "6", "7", "8", "9"});
    switch (type) {
    case UIKeyboardType::NumberPad:
        return padRows(digits, {darkKey("", 1), {"0", "", 1, false, KeyShape::Text}, deleteKey(1)});
    case UIKeyboardType::DecimalPad:
        return padRows(digits, {darkKey(".", 1), {"0", "", 1, false, KeyShape::Text}, deleteKey(1)});
    case UIKeyboardType::PhonePad: {
        static const char* letters[] = {"", "ABC", "DEF", "GHI", "JKL", "MNO", "PQRS", "TUV", "WXYZ"};
        auto keys = digits;
        // Index i belongs to digit i + 1, so "2" gets "ABC". "1" gets an empty string and is then
        // drawn as a plain key, its digit in the middle.
        for (std::size_t i = 0; i < keys.size(); ++i)
            keys[i].letters = letters[i];
        return padRows(keys, {darkKey("+*#", 1), {"0", "+", 1, false, KeyShape::Text}, deleteKey(1)});
    }
    case UIKeyboardType::NumbersAndPunctuation: {
        std::vector<Key> third{darkKey("#+=", 1.5)};
        // Five marks at 1.4 make 7 units, which with the two 1.5 keys beside them fill the row of
        // 10.
        for (auto& key : keysOf({".", ",", "?", "!", "'"}, 1.4))
            third.push_back(key);
        third.push_back(deleteKey(1.5));
        return {keysOf({"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"}),
                keysOf({"-", "/", ":", ";", "(", ")", "¥", "&", "@", "\""}),
                std::move(third),
                {darkKey("ABC", 2.5), {"空格", "", 5, false, KeyShape::Text}, darkKey(enter, 2.5)}};
    }
    case UIKeyboardType::EmailAddress:
        return letterRows({darkKey("123", 2.5),
                           {"space", "", 3, false, KeyShape::Text},
                           {"@", "", 1.25, false, KeyShape::Text},
                           {".", "", 1.25, false, KeyShape::Text},
                           darkKey(enter, 2)});
    case UIKeyboardType::URL:
        return letterRows({darkKey("123", 2.5),
                           {".", "", 1.25, false, KeyShape::Text},
                           {"/", "", 1.25, false, KeyShape::Text},
                           {".com", "", 2.5, false, KeyShape::Text},
                           darkKey(enter, 2.5)});
    case UIKeyboardType::ASCIICapable:
        return letterRows({darkKey("123", 2.5), {"space", "", 5, false, KeyShape::Text}, darkKey(enter, 2.5)});
    case UIKeyboardType::Default:
    case UIKeyboardType::NamePhonePad: break;
    }
    // The system's own keyboard: Chinese input on the letter keys.
    return letterRows({darkKey("123", 2.5), {"空格", "", 5, false, KeyShape::Text}, darkKey(enter, 2.5)});
}

void UIKeyboardView::drawRect(CGRect)
{
    auto* ctx = UIGraphicsGetCurrentContext();
    if (!ctx)
        return;
    CGRect b = bounds();
    double top = 0;
    // The candidate bar takes the top 36 points, and the rows share what is left.
    if (m_candidates) {
        ctx->fillRect({{0, 0}, {b.size.width, 36}}, gfx::Color::white(0.97));
        top = 36;
    }
    const bool pad = isPad(m_type);
    const Rows rows = rowsFor(m_type, m_returnKey);
    if (rows.empty())
        return;
    const double rowHeight = (b.size.height - top) / double(rows.size());
    // At a width of 320 a unit is 32 points. The nine-letter row is then 288 wide and starts at x
    // = 16.
    const double unit = b.size.width / (pad ? 3 : 10);
    const gfx::Color ink = gfx::Color::white(0);
    for (std::size_t row = 0; row < rows.size(); ++row) {
        double rowWidth = 0;
        for (const auto& key : rows[row])
            rowWidth += key.width * unit;
        // A row narrower than the keyboard (the second row of letters) is centred.
        double x = (b.size.width - rowWidth) / 2;
        const double y = top + rowHeight * double(row);
        for (const auto& key : rows[row]) {
            const double w = key.width * unit;
            // The face is inset by 3 points at the sides and 6 above and below, leaving gaps of 6
            // between keys and 12 between rows. x moves on by the full width, so the insets do not
            // add up along the row.
            CGRect r{{x + 3, y + 6}, {w - 6, rowHeight - 12}};
            x += w;
            ctx->fillRoundedRect(toGfx(r), 5, key.dark ? gfx::Color::white(0.68) : gfx::Color::white(1));
            const CGPoint centre{CGRectGetMidX(r), CGRectGetMidY(r)};
            switch (key.shape) {
            case KeyShape::Delete: drawDeleteShape(*ctx, centre, ink); continue;
            case KeyShape::Shift: drawShiftShape(*ctx, centre, ink); continue;
            case KeyShape::Text: break;
            }
            // size() counts bytes: "123" has three and "空格" six in UTF-8, so both take the 15
            // point font, while a single letter takes 17. Pad labels are 22 whatever their length.
            const bool function = key.label.size() > 1 && !pad;
            const UIFont font = UIFont::systemFontOfSize(pad ? 22 : function ? 15 : 17);
            if (key.letters.empty()) {
                drawTextLine(*ctx, key.label, r, font, UIColor::blackColor());
                continue;
            }
            // A phone pad digit with its letters under it.
            CGRect upper = r, lower = r;
            // The two boxes overlap by 4 points to bring the letters closer to the digit. On a
            // face 50 high the digit gets the top 31, and the letters a box of 19 that starts 27
            // down.
            upper.size.height = r.size.height * 0.62;
            lower.origin.y = r.origin.y + upper.size.height - 4;
            lower.size.height = r.size.height - upper.size.height;
            drawTextLine(*ctx, key.label, upper, font, UIColor::blackColor());
            drawTextLine(*ctx, key.letters, lower, UIFont::boldSystemFontOfSize(9), UIColor::blackColor());
        }
    }
}

// These are the values drawRect reads; anything new that it comes to depend on has to be added
// here as well.
bool UIKeyboardView::addDrawingState(DrawingState& state) const
{
    // The keys follow from the keyboard type and return key alone.
    state.add(bounds()).add(m_candidates).add(m_type).add(m_returnKey);
    return true;
}

// --- the keyboard -----------------------------------------------------------------------

UIKeyboard& UIKeyboard::sharedKeyboard()
{
    static UIKeyboard keyboard;
    return keyboard;
}

// The accessory's height comes from its own frame, so an input has to size its accessory view
// before editing begins.
double UIKeyboard::totalHeight() const
{
    return keyboardHeight() + (m_accessory ? m_accessory->frame().size.height : 0);
}

// On a screen 480 high, a total height of 260 rests at y = 220. hiddenFrame puts the same size at
// y = 480, just below the edge, so moving between the two is a pure slide.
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

// Worked out from the state, not read from the window, so during a slide it already gives the
// place where the slide will end.
CGRect UIKeyboard::frame() const { return m_visible ? restingFrame(totalHeight()) : hiddenFrame(totalHeight()); }

void UIKeyboard::ensureWindow()
{
    // The application forgets its windows when a test resets it; a keyboard
    // window it no longer knows would never take a touch, so make a new one.
    auto windows = UIApplication::sharedApplication()->windows();
    if (m_window && std::find(windows.begin(), windows.end(), m_window) != windows.end())
        return;
    m_window = alloc<UIWindow>();
    // Starts below the screen, so nothing shows until moveTo brings it up. The keys are made anew
    // with the window; the accessory joins it in layoutContents.
    m_window->initWithFrame(hiddenFrame(totalHeight()));
    m_window->setWindowLevel(kWindowLevel);
    m_keys = alloc<UIKeyboardView>();
    m_keys->initWithFrame({{0, 0}, {m_window->bounds().size.width, keyboardHeight()}});
    m_window->addSubview(m_keys);
}

// Needs ensureWindow first. m_accessory must already be the new input's view, since the views that
// are neither it nor the keys are removed, which is how the previous input's accessory goes.
void UIKeyboard::layoutContents()
{
    double width = UIScreen::mainScreen().bounds().size.width;
    double accessoryHeight = 0;
    // Loops over a copy, because removeFromSuperview changes the window's own list.
    for (auto& v : std::vector<std::shared_ptr<UIView>>(m_window->subviews()))
        if (v != m_keys && v != m_accessory)
            v->removeFromSuperview();
    if (m_accessory) {
        accessoryHeight = m_accessory->frame().size.height;
        m_accessory->setFrame({{0, 0}, {width, accessoryHeight}});
        if (m_accessory->superview() != m_window)
            m_window->addSubview(m_accessory);
    }
    // The keys sit directly under the accessory, or at the top of the window when there is none.
    m_keys->setFrame({{0, accessoryHeight}, {width, keyboardHeight()}});
    m_keys->setShowsCandidateBar(m_candidateBar);
}

// Callers update m_visible before calling, because the completion reads it and observers of the
// notification may ask for frame().
void UIKeyboard::moveTo(const char* notification, CGRect begin, CGRect end, bool hideAfter)
{
    Value info = Value::object();
    info[UIKeyboardFrameBeginUserInfoKey] = NSStringFromCGRect(begin);
    info[UIKeyboardFrameEndUserInfoKey] = NSStringFromCGRect(end);
    info[UIKeyboardAnimationDurationUserInfoKey] = kAnimationDuration;
    info[UIKeyboardAnimationCurveUserInfoKey] = static_cast<int>(kAnimationCurve);
    // Numbers this move so that its completion can tell whether a later one has started. If a hide
    // is move 4 and the keyboard comes back as move 5, the hide's completion finds 5 and leaves
    // the window showing.
    unsigned generation = ++m_generation;
    auto window = m_window;
    // Set outside the animation, so the window jumps to the start frame and slides from there.
    window->setFrame(begin);
    if (!hideAfter) {
        window->setHidden(false);
        UIApplication::sharedApplication()->bringWindowToFront(window);
    }
    // The curve travels in the option bits from 16 upwards, beside the flag in the low bits.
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
    // Sent after the animation has been set up, with the end frame, so observers can lay out for
    // the final position without waiting for the slide.
    NSNotificationCenter::defaultCenter().postNotificationName_object_userInfo(notification, nullptr, std::move(info));
}

void UIKeyboard::inputDidBeginEditing(UIKeyInput& input)
{
    assertMainThread();
    ensureWindow();
    // Taken before the accessory is replaced, since the old accessory's height is part of the old
    // frame.
    CGRect before = frame();
    m_accessory = input.inputAccessoryView();
    m_keys->setReturnKeyType(input.returnKeyType());
    m_keys->setKeyboardType(input.keyboardType());
    layoutContents();
    bool wasVisible = m_visible;
    m_visible = true;
    CGRect after = frame();
    // Moving to another input with the same total height changes the keys and accessory in place,
    // with no slide and no notification.
    if (wasVisible && before == after)
        return;
    // Coming up from hidden, the start frame already has the new height, so the keyboard slides
    // without growing.
    moveTo(UIKeyboardWillShowNotification, wasVisible ? before : hiddenFrame(after.size.height), after, false);
}

// During takeFirstResponder the old input's end of editing is ignored; otherwise moving from one
// field to another would hide the keyboard and show it again.
void UIKeyboard::inputDidEndEditing()
{
    if (m_transfer > 0)
        return;
    settle();
}

// Hides the keyboard only if it is up and the first responder takes no key input, so calling it
// again does nothing.
void UIKeyboard::settle()
{
    if (!m_visible || dynamic_cast<UIKeyInput*>(UIResponder::currentFirstResponder().get()))
        return;
    CGRect before = frame();
    m_visible = false;
    // moveTo uses m_window without a check, and the application may have dropped the old window
    // since the keyboard came up.
    ensureWindow();
    moveTo(UIKeyboardWillHideNotification, before, hiddenFrame(before.size.height), true);
}

bool UIKeyboard::takeFirstResponder(const std::function<bool()>& base)
{
    // A counter rather than a flag, so a nested call that returns does not end the outer call's
    // transfer.
    ++m_transfer;
    bool ok = base();
    --m_transfer;
    // The old input may have stopped editing while its report was ignored, so a refused transfer
    // has to check again whether the keyboard should go.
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
    // While hidden only the flag is stored; layoutContents passes it to the keys at the next
    // showing.
    if (!m_visible || !m_window)
        return;
    ensureWindow();
    layoutContents();
    // Observers get the will-show notification here too, with the old and new frames, although the
    // keyboard was already up.
    moveTo(UIKeyboardWillShowNotification, before, frame(), false);
}

bool UIKeyboard::keyboardTypeCanType(UIKeyboardType type, char32_t c)
{
    // The three pads have no return key, so they refuse a line break. It is settled before the
    // switch, which would otherwise let it through for ASCIICapable, as 10 is below 0x80.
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
// The pointer does not keep the responder alive, so callers hold the shared pointer in a local of
// their own while they use it.
UIKeyInput* firstInput() { return dynamic_cast<UIKeyInput*>(UIResponder::currentFirstResponder().get()); }
}  // namespace

// Returns whether an input had the focus, not whether something was typed: "abc" on a number pad
// inserts nothing and still returns true. Characters the keyboard cannot type are dropped one by
// one, so "1a2" arrives there as "12".
bool UIKeyboard::typeText(const std::string& typed)
{
    assertMainThread();
    // Keeps the responder alive through insertText, even if handling the text makes it give up the
    // focus.
    auto holder = UIResponder::currentFirstResponder();
    auto* input = dynamic_cast<UIKeyInput*>(holder.get());
    if (!input)
        return false;
    std::string allowed;
    for (char32_t c : text::toCodePoints(typed))
        if (keyboardTypeCanType(input->keyboardType(), c))
            text::appendUtf8(allowed, c);
    // The text goes in as one call, not one per character.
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

// The line break goes to the input as ordinary text, without asking keyboardTypeCanType; what
// return means is left to the input.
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

// Drops everything at once, with no slide and no will-hide notification. The next input to begin
// editing gets a new window and new keys from ensureWindow.
void UIKeyboard::tearDown()
{
    m_visible = false;
    m_candidateBar = false;
    m_transfer = 0;
    m_accessory.reset();
    m_keys.reset();
    m_window.reset();
    // Moves still under way now carry an old number, so their completions leave windows alone. The
    // count goes on rather than restarting at zero, where a new move could repeat an old number.
    ++m_generation;
}
