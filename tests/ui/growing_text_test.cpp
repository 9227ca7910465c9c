/*
 * Drives a text bar docked at the bottom of a 320 by 480 window and checks its height, whether
 * editing may begin and what its send button reports. The fixture makes a BarLog the bar's
 * delegate, so a test sets `answer` to steer the bar and reads the reported texts back from
 * `sent`. Text goes in through the shared keyboard, which types into the first responder, so a
 * test focuses the field before it types.
 */
#include "UiTestSupport.h"

#include "platform/uikit/Alloc.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIKeyboard.h"
#include "ui/KXGrowingTextView.h"

#include <algorithm>
#include <vector>

namespace {

struct BarLog : KXGrowingTextViewDelegate {
    std::optional<bool> answer;
    std::vector<std::string> sent;
    void kxGrowingTextView_didEndInputWithText(KXGrowingTextView*, const std::string& text) override
    {
        sent.push_back(text);
    }
    std::optional<bool> kxGrowingTextViewShouldBeginEditing(KXGrowingTextView*) override { return answer; }
};

class GrowingTextTest : public UiTest {
protected:
    GrowingTextTest()
    {
        window = makeWindow();
        // The bottom edge is 436 + 44 = 480, the value the growth test expects to stay put.
        bar = make<KXGrowingTextView>(CGRectMake(0, 436, 320, 44));
        bar->setDelegate(log);
        window->addSubview(bar);
    }
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<KXGrowingTextView> bar;
    // Initialised before the constructor body runs, so setDelegate(log) already gets a live
    // object.
    std::shared_ptr<BarLog> log = std::make_shared<BarLog>();
    UIKeyboard& keyboard = UIKeyboard::sharedKeyboard();
};

TEST_F(GrowingTextTest, GrowsUpwardsFromOneToThreeLinesKeepingItsBottomEdge)
{
    auto field = bar->textView();
    const double one = field->heightForLines(1);
    ASSERT_DOUBLE_EQ(field->frame().size.height, one);
    ASSERT_TRUE(bar->textView()->becomeFirstResponder());
    for (int lines = 1; lines <= 5; ++lines) {
        SCOPED_TRACE(lines);
        // The return goes before each line but the first, so pass n ends with n lines of text.
        if (lines > 1)
            keyboard.pressReturn();
        keyboard.typeText("第" + std::to_string(lines) + "行");
        // Growth stops at three lines: passes 4 and 5 expect the same height as pass 3, 44 +
        // heightForLines(3) - one.
        const double expected = 44 + field->heightForLines(std::min(lines, 3)) - one;
        EXPECT_DOUBLE_EQ(bar->frame().size.height, expected);
        EXPECT_DOUBLE_EQ(bar->frame().origin.y + bar->frame().size.height, 480);
    }
    bar->setText("");
    EXPECT_DOUBLE_EQ(bar->frame().size.height, 44);
    EXPECT_DOUBLE_EQ(bar->frame().origin.y, 436);
}

TEST_F(GrowingTextTest, DelegateDecidesWhetherEditingBegins)
{
    log->answer = false;
    EXPECT_FALSE(bar->textView()->becomeFirstResponder());
    log->answer = std::nullopt;  // a delegate that does not answer lets editing begin
    EXPECT_TRUE(bar->textView()->becomeFirstResponder());
    bar->resignFirstResponder();
    // Editing was ended just above, so the next check sees a fresh start of editing, this time
    // with no delegate to ask.
    bar->setDelegate({});
    EXPECT_TRUE(bar->textView()->becomeFirstResponder());
}

TEST_F(GrowingTextTest, SendReportsTheTextAndLeavesItInTheField)
{
    auto send = std::dynamic_pointer_cast<UIButton>(bar->viewWithTag(KXGrowingTextView::kSendButtonTag));
    ASSERT_TRUE(send);
    EXPECT_EQ(send->currentTitle(), "发 送");
    // A bar not asked for share and favourite buttons has none and shows send at rest; switching
    // the favourite one changes nothing.
    EXPECT_EQ(send->alpha(), 1);
    EXPECT_EQ(bar->viewWithTag(KXGrowingTextView::kShareButtonTag), nullptr);
    EXPECT_EQ(bar->viewWithTag(KXGrowingTextView::kFavorateButtonTag), nullptr);
    bar->setFavorateButtonEnabled(false);
    bar->setFavorateButtonEnabled(true);

    bar->buttonClicked(send.get());  // an empty field still reports; the screen decides
    ASSERT_TRUE(bar->textView()->becomeFirstResponder());
    EXPECT_EQ(bar->subviews().back(), send);
    keyboard.typeText("好茶");
    send->sendActionsForControlEvents(UIControlEventTouchUpInside);
    // The empty text comes from the direct buttonClicked call and the second from the touch event:
    // each route reports once.
    EXPECT_EQ(log->sent, (std::vector<std::string>{"", "好茶"}));
    EXPECT_FALSE(bar->textView()->isFirstResponder());
    EXPECT_EQ(bar->text(), "好茶");
}

}  // namespace
