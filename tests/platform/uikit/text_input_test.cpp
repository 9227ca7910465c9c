/*
 * Types into text fields and text views through the shared keyboard and checks the delegate's
 * calls, the keyboard notifications and the resulting text. Keys go to the view that is first
 * responder, so a test has to give a view focus before typing has any effect. Delegates and a
 * notification observer add tagged entries to logs owned by the test, and the expected strings fix
 * their order. Two tests draw into bitmaps, one to save pictures of keyboards and one to measure
 * the dots of a secret field. The keyboard keeps its state between tests, so the fixture resets it
 * before and after each one.
 */
#include "UIKitTestSupport.h"

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/Text.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/Text.h"
#include "platform/uikit/GrowingTextView.h"
#include "platform/uikit/UIDrawingSupport.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UITextView.h"
#include "platform/uikit/UIToolbar.h"

#include <filesystem>

namespace {

class TextInputTest : public UIKitTest {
protected:
    void SetUp() override
    {
        UIKeyboard::sharedKeyboard().resetForTesting();
        window = makeWindow();
    }
    void TearDown() override { UIKeyboard::sharedKeyboard().resetForTesting(); }

    // Puts the new field into the window straight away, because a field outside a window cannot
    // take focus.
    std::shared_ptr<UITextField> field(CGRect frame = CGRectMake(10, 10, 200, 30))
    {
        auto f = make<UITextField>(frame);
        window->addSubview(f);
        return f;
    }

    std::shared_ptr<UIWindow> window;
    UIKeyboard& keyboard = UIKeyboard::sharedKeyboard();
};

// Logs every delegate call; answers from its settings.
struct FieldDelegate : UITextFieldDelegate {
    // Has no default value and must be set before the first call, which fieldDelegate takes care
    // of.
    CallLog* log;
    bool allowBegin = true, allowChange = true, allowReturn = true;
    std::string name;
    bool textFieldShouldBeginEditing(UITextField*) override
    {
        log->add(name + ".shouldBegin");
        return allowBegin;
    }
    void textFieldDidBeginEditing(UITextField*) override { log->add(name + ".didBegin"); }
    void textFieldDidEndEditing(UITextField*) override { log->add(name + ".didEnd"); }
    // Logs the range as {location,length}, then the replacement text, which is empty for a
    // deletion. Deleting the emoji from "a😀" gives change{1,2}''.
    bool textField_shouldChangeCharactersInRange_replacementString(UITextField*, NSRange r,
                                                                   const std::string& s) override
    {
        log->add(name + ".change{" + std::to_string(r.location) + "," + std::to_string(r.length) + "}'" + s + "'");
        return allowChange;
    }
    bool textFieldShouldReturn(UITextField*) override
    {
        log->add(name + ".return");
        return allowReturn;
    }
};

// Stores the address of the caller's log, so the log must live for as long as the delegate may be
// called.
std::shared_ptr<FieldDelegate> fieldDelegate(CallLog& log, std::string name)
{
    auto d = std::make_shared<FieldDelegate>();
    d->log = &log;
    d->name = std::move(name);
    return d;
}

// Records keyboard notifications as "show {{…}} 0.25" / "hide …".
struct KeyboardObserver {
    CallLog* log;
    void willShow(const NSNotification& n)
    {
        log->add("willShow " +
                 NSStringFromCGRect(UIKeyboardFrameFromUserInfo(n.userInfo, UIKeyboardFrameEndUserInfoKey)));
        // Duration and curve stay out of the log so that the test can compare them as numbers.
        duration = n.userInfo[UIKeyboardAnimationDurationUserInfoKey].get<double>();
        curve = n.userInfo[UIKeyboardAnimationCurveUserInfoKey].get<int>();
    }
    void willHide(const NSNotification& n)
    {
        log->add("willHide " +
                 NSStringFromCGRect(UIKeyboardFrameFromUserInfo(n.userInfo, UIKeyboardFrameEndUserInfoKey)));
    }
    double duration = 0;
    // Starts at -1 because the test expects curve 0; a default of 0 would pass even if no
    // notification came.
    int curve = -1;
};

std::shared_ptr<KeyboardObserver> observeKeyboard(CallLog& log)
{
    // The braces fill in log alone; duration and curve keep their defaults.
    auto observer = std::make_shared<KeyboardObserver>(KeyboardObserver{&log});
    auto& center = NSNotificationCenter::defaultCenter();
    center.addObserver_selector_name_object(observer, &KeyboardObserver::willShow, UIKeyboardWillShowNotification);
    center.addObserver_selector_name_object(observer, &KeyboardObserver::willHide, UIKeyboardWillHideNotification);
    return observer;
}

// A single edit: the text and selection before it, one key action, and the delegate call and text
// that must result.
struct EditCase {
    const char* label;
    std::string text;
    // Counted in UTF-16 units. A length of 0 means a caret with nothing selected.
    NSRange selection;
    enum { Type, Delete } op;
    std::string typed;
    std::string expectedCall;  // the should-change call
    std::string expectedText;
};

// An emoji here takes two UTF-16 units and a Chinese character one. With the caret at 3 in "a😀",
// deleting must take the whole emoji, so the range starts at 3 - 2 = 1 and has length 2; a length
// of 1 would leave half a character.
TEST_F(TextInputTest, ShouldChangeCharactersGetsUtf16Ranges)
{
    const EditCase cases[] = {
        {"append after Chinese", "中文", {2, 0}, EditCase::Type, "a", "f.change{2,0}'a'", "中文a"},
        {"delete an emoji takes two units", "a😀", {3, 0}, EditCase::Delete, "", "f.change{1,2}''", "a"},
        {"delete a Chinese character", "中文", {2, 0}, EditCase::Delete, "", "f.change{1,1}''", "中"},
        {"replace after an emoji", "😀中", {2, 1}, EditCase::Type, "文", "f.change{2,1}'文'", "😀文"},
        {"delete a selected emoji", "中😀文", {1, 2}, EditCase::Delete, "", "f.change{1,2}''", "中文"},
        {"insert a committed phrase", "买", {0, 0}, EditCase::Type, "我要", "f.change{0,0}'我要'", "我要买"},
        {"type an emoji", "", {0, 0}, EditCase::Type, "👍", "f.change{0,0}'👍'", "👍"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        CallLog log;
        auto delegate = fieldDelegate(log, "f");
        auto f = field();
        f->setDelegate(delegate);
        f->setText(c.text);
        ASSERT_TRUE(f->becomeFirstResponder());
        f->setSelectedRange(c.selection);
        // Cleared after focus and selection are set, so that the begin calls drop out and only the
        // edit is compared.
        log.clear();
        if (c.op == EditCase::Type)
            EXPECT_TRUE(keyboard.typeText(c.typed));
        else
            EXPECT_TRUE(keyboard.deleteBackward());
        EXPECT_EQ(log.joined(), c.expectedCall);
        EXPECT_EQ(f->text(), c.expectedText);
        // The cases share one window and one keyboard, so the field gives up focus and leaves
        // before the next is added.
        f->resignFirstResponder();
        f->removeFromSuperview();
    }
}

TEST_F(TextInputTest, RefusedEditLeavesTextAndSendsNoEvent)
{
    CallLog log;
    auto delegate = fieldDelegate(log, "f");
    delegate->allowChange = false;
    auto f = field();
    f->setDelegate(delegate);
    f->setText("手机");
    int changed = 0;
    f->addHandler_forControlEvents([&](UIControl*) { ++changed; }, UIControlEventEditingChanged);
    f->becomeFirstResponder();
    keyboard.typeText("1");
    EXPECT_EQ(f->text(), "手机");
    EXPECT_EQ(changed, 0);

    // The same key with permission given shows that the refusal, and not the setup, held back the
    // first edit.
    delegate->allowChange = true;
    keyboard.typeText("1");
    EXPECT_EQ(f->text(), "手机1");
    EXPECT_EQ(changed, 1);
}

TEST_F(TextInputTest, KeyboardTypeLimitsWhatCanBeTyped)
{
    auto f = field();
    f->setKeyboardType(UIKeyboardType::NumberPad);
    f->becomeFirstResponder();
    // The number pad drops what it has no key for, character by character, and still takes the
    // digits around it.
    keyboard.typeText("1a2-中3");
    EXPECT_EQ(f->text(), "123");
    f->setKeyboardType(UIKeyboardType::PhonePad);
    // The change of type takes effect while the field is being edited, and the new characters are
    // appended to 123.
    keyboard.typeText("+86#");
    EXPECT_EQ(f->text(), "123+86#");
}

// Every key of a keyboard, its text as one line (shapes as "<shift>" and "<delete>").
std::string keysOf(const UIKeyboardView::Rows& rows)
{
    std::string out;
    for (const auto& row : rows) {
        for (const auto& key : row) {
            // Label and small letters are joined without a gap, as in 2ABC. A key with neither
            // leaves just its space, which is why the last row expected of the number pad starts
            // with two spaces.
            out += key.shape == UIKeyboardView::KeyShape::Delete ? "<delete>"
                : key.shape == UIKeyboardView::KeyShape::Shift   ? "<shift>"
                                                                 : key.label + key.letters;
            out += " ";
        }
        out += "| ";
    }
    return out;
}

TEST_F(TextInputTest, EachKeyboardTypeDrawsItsOwnKeysWithEveryLabelInTheFont)
{
    const struct {
        UIKeyboardType type;
        const char* name;
        const char* keys;  // what this keyboard shows, in order
    } keyboards[] = {
        {UIKeyboardType::Default, "default",
         "Q W E R T Y U I O P | A S D F G H J K L | <shift> Z X C V B N M <delete> | 123 空格 完成 | "},
        {UIKeyboardType::ASCIICapable, "ascii",
         "Q W E R T Y U I O P | A S D F G H J K L | <shift> Z X C V B N M <delete> | 123 space 完成 | "},
        {UIKeyboardType::EmailAddress, "email", "<shift> Z X C V B N M <delete> | 123 space @ . 完成 | "},
        {UIKeyboardType::URL, "url", "| 123 . / .com 完成 | "},
        {UIKeyboardType::NumbersAndPunctuation, "numbers_punctuation",
         "1 2 3 4 5 6 7 8 9 0 | - / : ; ( ) ¥ & @ \" | #+= . , ? ! ' <delete> | ABC 空格 完成 | "},
        {UIKeyboardType::NumberPad, "number_pad", "1 2 3 | 4 5 6 | 7 8 9 |  0 <delete> | "},
        {UIKeyboardType::DecimalPad, "decimal_pad", "1 2 3 | 4 5 6 | 7 8 9 | . 0 <delete> | "},
        {UIKeyboardType::PhonePad, "phone_pad", "1 2ABC 3DEF | 4GHI 5JKL 6MNO | 7PQRS 8TUV 9WXYZ | +*# 0+ <delete> | "},
    };
    // The folder has to be there before a picture is written to it; if it already exists, this
    // call does nothing.
    std::filesystem::create_directories(TP_SCREENSHOT_DIR);
    for (const auto& k : keyboards) {
        SCOPED_TRACE(k.name);
        const auto rows = UIKeyboardView::rowsFor(k.type, UIReturnKeyType::Done);
        // A substring search, so a case may list only the end of a keyboard: the email one starts
        // at its shift row. On failure the full list is printed.
        EXPECT_NE(keysOf(rows).find(k.keys), std::string::npos) << keysOf(rows);
        // No label falls back to a missing-glyph box.
        for (const auto& row : rows)
            for (const auto& key : row) {
                // The main label and the small letters are drawn in different fonts, so each is
                // checked against its own.
                EXPECT_EQ(gfx::missingGlyphCount(key.label, UIFont::systemFontOfSize(22).fontSpec()), 0) << key.label;
                EXPECT_EQ(gfx::missingGlyphCount(key.letters, UIFont::boldSystemFontOfSize(9).fontSpec()), 0)
                    << key.letters;
            }

        // The field's keyboard type reaches the keys drawn; the picture is left for people to see.
        auto f = field();
        f->setKeyboardType(k.type);
        f->setReturnKeyType(UIReturnKeyType::Done);
        ASSERT_TRUE(f->becomeFirstResponder());
        auto keys = keyboard.keyboardView();
        ASSERT_TRUE(keys);
        EXPECT_EQ(keys->keyboardType(), k.type);
        gfx::BitmapContext bitmap({keys->bounds().size.width, keys->bounds().size.height});
        // Calling drawRect directly leaves out the view's background colour, so it is filled in
        // first.
        bitmap.context().fillRect({{0, 0}, bitmap.size()}, toGfx(keys->backgroundColor()));
        // Push and pop must stay paired around the drawing. The bitmap ends with this pass of the
        // loop, and a context left on the stack would then point to a destroyed object.
        UIGraphicsPushContext(&bitmap.context());
        keys->drawRect(keys->bounds());
        UIGraphicsPopContext();
        std::string error;
        EXPECT_TRUE(bitmap.writePNG(std::string(TP_SCREENSHOT_DIR) + "/keyboard_" + k.name + ".png", &error)) << error;
        f->resignFirstResponder();
        f->removeFromSuperview();
    }
    // The phone pads of the address form and the log-in's number pad are not the letter keyboard.
    EXPECT_NE(keysOf(UIKeyboardView::rowsFor(UIKeyboardType::PhonePad, UIReturnKeyType::Done)),
              keysOf(UIKeyboardView::rowsFor(UIKeyboardType::NumberPad, UIReturnKeyType::Done)));
}

// A secret is drawn as a phone draws it: one round dot a character, about 6 points across, with
// space between them (not a text of large bullets that touch).
TEST_F(TextInputTest, ASecretShowsSmallRoundDotsWithSpaceBetween)
{
    auto f = field(CGRectMake(0, 0, 200, 30));
    f->setSecureTextEntry(true);
    f->setText("cha-2026");
    gfx::BitmapContext bitmap({200, 30});
    bitmap.context().fillRect({{0, 0}, bitmap.size()}, gfx::Color::white(1));
    UIGraphicsPushContext(&bitmap.context());
    f->drawRect(f->bounds());
    UIGraphicsPopContext();
    // Runs of dark pixels across the middle row of the line, and the tallest column of ink.
    std::vector<std::pair<int, int>> runs;  // (start, length) in pixels
    // The bitmap has two pixels to a point, hence the divisions by 2.0 below.
    const int middle = bitmap.pixelHeight() / 2;
    for (int x = 0; x < bitmap.pixelWidth(); ++x) {
        // The drawing is dark on white, so the red channel alone is enough to tell ink from
        // background.
        const bool ink = bitmap.pixelAt(x, middle).r < 128;
        // Opens a new run unless this pixel directly follows the last one. After a run (10, 3), a
        // dark pixel at 13 extends it, while one at 20 opens (20, 0), which the next statement
        // raises to a length of 1.
        if (ink && (runs.empty() || runs.back().first + runs.back().second != x))
            runs.push_back({x, 0});
        if (ink)
            ++runs.back().second;
    }
    // Stops the test on a wrong count, because the code below reads runs[0], which does not exist
    // if nothing was drawn.
    ASSERT_EQ(runs.size(), 8u) << "one dot a character";
    for (std::size_t i = 0; i < runs.size(); ++i) {
        // The tolerance allows 4.5 to 7.5 points, which is 9 to 15 pixels.
        EXPECT_NEAR(runs[i].second / 2.0, 6, 1.5) << "dot " << i << " is not about 6 points across";
        if (i > 0) {
            // The gap is this start less the previous start and the previous length. Starts at 10
            // and 30 with a length of 12 leave 8 pixels, or 4 points.
            EXPECT_GE((runs[i].first - runs[i - 1].first - runs[i - 1].second) / 2.0, 2)
                << "dots " << i - 1 << " and " << i << " touch";
        }
    }
    // The loop scans the column through the middle of the first dot. These start values make the
    // first dark pixel set both ends, and a column without ink gives a negative height that fails
    // the check.
    int top = bitmap.pixelHeight(), bottom = -1;
    for (int y = 0; y < bitmap.pixelHeight(); ++y)
        if (bitmap.pixelAt(runs[0].first + runs[0].second / 2, y).r < 128) {
            top = std::min(top, y);
            bottom = y;
        }
    EXPECT_NEAR((bottom - top + 1) / 2.0, 6, 1.5) << "the dots are not round";
    // Only the drawing hides the secret; the field still returns the plain text.
    EXPECT_EQ(f->text(), "cha-2026");
}

TEST_F(TextInputTest, FirstResponderChangesAndKeyboardNotifications)
{
    CallLog log;
    auto observer = observeKeyboard(log);
    auto da = fieldDelegate(log, "a");
    auto db = fieldDelegate(log, "b");
    auto a = field(CGRectMake(10, 10, 200, 30));
    auto b = field(CGRectMake(10, 50, 200, 30));
    a->setDelegate(da);
    b->setDelegate(db);

    EXPECT_FALSE(keyboard.typeText("x"));  // nobody to type into

    tap({50, 25});
    EXPECT_TRUE(a->isFirstResponder());
    EXPECT_TRUE(a->isEditing());
    // The keyboard is announced after editing has begun. Its 216 points end at the bottom of the
    // screen, so its top is at 480 - 216 = 264.
    EXPECT_EQ(log.joined(), "a.shouldBegin a.didBegin willShow {{0, 264}, {320, 216}}");
    EXPECT_DOUBLE_EQ(observer->duration, UIKeyboard::kAnimationDuration);
    EXPECT_EQ(observer->curve, 0);
    EXPECT_TRUE(keyboard.isVisible());

    // Moving to another field keeps the keyboard up: no hide, no second show.
    log.clear();
    EXPECT_TRUE(b->becomeFirstResponder());
    // The new field is asked before the old one ends, so a refusal can leave the old one editing,
    // as happens further down.
    EXPECT_EQ(log.joined(), "b.shouldBegin a.didEnd b.didBegin");
    EXPECT_FALSE(a->isEditing());

    // Chinese input: the candidate bar raises the keyboard to 252.
    log.clear();
    keyboard.setShowsCandidateBar(true);
    // A change of height is announced by another show notification: 480 - 252 = 228.
    EXPECT_EQ(log.joined(), "willShow {{0, 228}, {320, 252}}");

    // A field that refuses to begin does not take the keyboard over.
    log.clear();
    da->allowBegin = false;
    EXPECT_FALSE(a->becomeFirstResponder());
    EXPECT_TRUE(b->isFirstResponder());
    EXPECT_EQ(log.joined(), "a.shouldBegin");

    // Ending editing in the window sends the keyboard down.
    log.clear();
    EXPECT_TRUE(window->endEditing(true));
    // The end frame lies just below the screen and keeps the height of 252, since the candidate
    // bar is still on.
    EXPECT_EQ(log.joined(), "b.didEnd willHide {{0, 480}, {320, 252}}");
    EXPECT_FALSE(keyboard.isVisible());
    // isVisible turns false at once, but the keyboard's window is hidden only when the slide down
    // is over.
    advance(UIKeyboard::kAnimationDuration);
    EXPECT_TRUE(keyboard.window()->isHidden());
    // Nobody is editing any more, so there is nothing to end and the answer is false.
    EXPECT_FALSE(window->endEditing(true));
}

TEST_F(TextInputTest, AccessoryToolbarRidesOnTheKeyboardAndItsDoneResigns)
{
    CallLog log;
    auto observer = observeKeyboard(log);
    auto f = field();
    f->setKeyboardType(UIKeyboardType::PhonePad);
    auto bar = make<UIToolbar>(CGRectMake(0, 0, 320, 30));
    // The target of the Done item. It never touches the keyboard: the field giving up focus is
    // what sends it down.
    struct Owner {
        std::shared_ptr<UITextField> field;
        void hideKeyboard(UIBarButtonItem*) { field->resignFirstResponder(); }
    };
    auto owner = std::make_shared<Owner>(Owner{f});
    auto done = alloc<UIBarButtonItem>();
    done->initWithBarButtonSystemItem_target_action(UIBarButtonSystemItem::Done, owner, &Owner::hideKeyboard);
    bar->setItems({UIToolbar::flexibleSpaceItem(), done});
    f->setInputAccessoryView(bar);

    f->becomeFirstResponder();
    // The toolbar's 30 points are part of the announced frame: 216 + 30 = 246, and 480 - 246 =
    // 234.
    EXPECT_EQ(log.joined(), "willShow {{0, 234}, {320, 246}}");
    advance(UIKeyboard::kAnimationDuration);
    EXPECT_EQ(bar->superview(), keyboard.window());
    // The Done item sits at the right end; the flexible space took the rest.
    CGRect doneFrame = done->view()->frame();
    EXPECT_NEAR(CGRectGetMaxX(doneFrame), 320 - UIToolbar::kMargin, 1e-9);

    // A tap on Done, through the keyboard's window.
    CGPoint p = done->view()->convertPoint_toView({doneFrame.size.width / 2, doneFrame.size.height / 2}, nullptr);
    // The converted point is relative to the keyboard's own window, which does not start at the
    // screen's origin, so the origin of its frame is added.
    CGRect kf = keyboard.window()->frame();
    tap({p.x + kf.origin.x, p.y + kf.origin.y});
    EXPECT_FALSE(f->isFirstResponder());
    EXPECT_EQ(log.calls.back(), "willHide {{0, 480}, {320, 246}}");
}

TEST_F(TextInputTest, ReturnKeyAsksTheDelegateAndSendsDidEndOnExit)
{
    CallLog log;
    auto delegate = fieldDelegate(log, "f");
    auto f = field();
    f->setDelegate(delegate);
    f->setReturnKeyType(UIReturnKeyType::Next);
    f->addHandler_forControlEvents([&](UIControl*) { log.add("exit"); }, UIControlEventEditingDidEndOnExit);
    f->becomeFirstResponder();
    log.clear();
    keyboard.pressReturn();
    delegate->allowReturn = false;
    keyboard.pressReturn();
    // Only the accepted return sends the exit event. Neither press adds a line break or takes
    // focus away.
    EXPECT_EQ(log.joined(), "f.return exit f.return");
    EXPECT_EQ(f->text(), "");
    EXPECT_TRUE(f->isFirstResponder());
}

TEST_F(TextInputTest, FieldOutsideAWindowCannotEdit)
{
    auto f = make<UITextField>(CGRectMake(0, 0, 100, 30));
    EXPECT_FALSE(f->becomeFirstResponder());
    EXPECT_FALSE(keyboard.isVisible());
}

// The limit of the Weibo composer: 140 UTF-16 units, an over-long edit cut to fit.
struct LimitedTextViewDelegate : UITextViewDelegate {
    CallLog* log;
    // Lets an edit through if the result fits. Otherwise it writes the shortened text itself and
    // answers false, so that the view does not insert the full text as well.
    bool textView_shouldChangeTextInRange_replacementText(UITextView* view, NSRange r, const std::string& s) override
    {
        log->add("change{" + std::to_string(r.location) + "," + std::to_string(r.length) + "}");
        std::size_t length = text::utf16Length(view->text());
        std::size_t added = text::utf16Length(s);
        if (length + added - r.length <= 140)
            return true;
        // The room left is 140 - length + r.length. At 139 units with a caret that is 1: "中文" is
        // cut to "中", while an emoji needs two units and adds nothing.
        view->setText(stringByReplacingCharactersInRange_withString(view->text(), r,
                                                                    text::utf16Prefix(s, 140 - length + r.length)));
        return false;
    }
    void textViewDidChange(UITextView*) override { log->add("didChange"); }
};

TEST_F(TextInputTest, TextViewEditsWithPlaceholderAndLimit)
{
    CallLog log;
    auto delegate = std::make_shared<LimitedTextViewDelegate>();
    delegate->log = &log;
    auto view = make<UIPlaceHolderTextView>(CGRectMake(10, 10, 300, 170));
    view->setPlaceholder("请留下您的宝贵意见,我们将持续改进产品！");
    view->setDelegate(delegate);
    window->addSubview(view);
    EXPECT_TRUE(view->showsPlaceholder());

    // A second log keeps the keyboard notifications out of the string of edit calls.
    CallLog notes;
    auto observer = observeKeyboard(notes);
    ASSERT_TRUE(view->becomeFirstResponder());
    EXPECT_EQ(notes.joined(), "willShow {{0, 264}, {320, 216}}");

    keyboard.typeText(std::string(138, 'x'));
    keyboard.pressReturn();  // a line break counts one
    EXPECT_FALSE(view->showsPlaceholder());
    // The 138 characters arrive as one edit with a single change call, and the line break then
    // goes in at 138.
    EXPECT_EQ(log.joined(), "change{0,0} didChange change{138,0} didChange");
    log.clear();
    keyboard.typeText("😀");  // two units do not fit in one
    EXPECT_EQ(text::utf16Length(view->text()), 139u);
    keyboard.typeText("中文");
    EXPECT_EQ(text::utf16Length(view->text()), 140u);
    EXPECT_TRUE(text::hasSuffix(view->text(), "\n中"));
    // Both edits were answered with false, so no didChange follows, even though the second one did
    // alter the text through setText.
    EXPECT_EQ(log.joined(), "change{139,0} change{139,0}");

    // Content grows with the text: several lines now.
    double oneLine = UIStringDrawing::sizeWithFont("x", view->font()).height;
    EXPECT_GT(view->contentSize().height, 3 * oneLine + 2 * UITextView::kTextMargin);
}

struct GrowLog : GrowingTextViewDelegate {
    std::vector<double> heights;
    bool allowBegin = true;
    bool growingTextViewShouldBeginEditing(GrowingTextView*) override { return allowBegin; }
    void growingTextView_willChangeHeight(GrowingTextView* view, double height) override
    {
        // Told before the change: the old height still holds.
        EXPECT_NE(view->frame().size.height, height);
        heights.push_back(height);
    }
};

TEST_F(TextInputTest, GrowingTextViewGrowsFromOneToThreeLines)
{
    auto log = std::make_shared<GrowLog>();
    auto grow = make<GrowingTextView>(CGRectMake(6, 4, 220, 40));
    grow->setContentInset(UIEdgeInsetsMake(0, 5, 0, 5));
    grow->setMinNumberOfLines(1);
    grow->setMaxNumberOfLines(3);
    grow->setFont(UIFont::systemFontOfSize(15));
    grow->setPlaceholder("说点什么吧");
    grow->setDelegate(log);
    window->addSubview(grow);
    // The heights come from the view itself, so the checks do not depend on the metrics of a
    // particular font.
    double one = grow->heightForLines(1), two = grow->heightForLines(2), three = grow->heightForLines(3);
    // The height of 40 given at creation no longer holds; the view has already fitted itself to
    // one line.
    EXPECT_DOUBLE_EQ(grow->frame().size.height, one);
    // Insets of 5 on the left and right move the inner view to x 5 and leave it 220 - 10 = 210
    // wide.
    EXPECT_TRUE(RectNear(grow->internalTextView()->frame(), CGRectMake(5, 0, 210, one)));

    log->allowBegin = false;
    EXPECT_FALSE(grow->becomeFirstResponder());
    log->allowBegin = true;
    ASSERT_TRUE(grow->becomeFirstResponder());
    keyboard.typeText("第一行");
    keyboard.pressReturn();
    keyboard.typeText("第二行");
    EXPECT_DOUBLE_EQ(grow->frame().size.height, two);
    keyboard.pressReturn();
    keyboard.typeText("第三行");
    keyboard.pressReturn();
    keyboard.typeText("第四行");  // past the maximum: the inner view scrolls instead
    EXPECT_DOUBLE_EQ(grow->frame().size.height, three);
    EXPECT_TRUE(grow->internalTextView()->isScrollEnabled());
    grow->setText("");
    EXPECT_DOUBLE_EQ(grow->frame().size.height, one);
    // The fourth line brings no entry because the height stays at three lines, and clearing the
    // text goes from three to one in a single step.
    EXPECT_EQ(log->heights, (std::vector<double>{two, three, one}));
    // The view grows at its bottom edge: its top stays where it was, and moving it up is left to
    // others.
    EXPECT_DOUBLE_EQ(grow->frame().origin.y, 4);
}

}  // namespace
