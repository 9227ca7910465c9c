/*
 * Checks alert views and action sheets from the order of their buttons to the calls their
 * delegates receive. The index tests build an alert or sheet without showing it and compare titles
 * and indices with a table. The others show it and tap a button through the application, so the
 * touch passes through window order and hit testing before it reaches the delegate. A shared call
 * log then proves both which index was reported and in what order the calls came.
 */
#include "UIKitTestSupport.h"

#include "platform/foundation/Value.h"
#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIAlertWindow.h"

namespace {

// Supplies an ordinary key window beneath the alerts, so that tests can see the key status leave
// it and come back.
class AlertsTest : public UIKitTest {
protected:
    void SetUp() override { window = makeWindow(); }
    // Takes down whatever a test left on screen. This runs before the base class's destructor,
    // which then drains the loop and resets the application.
    void TearDown() override
    {
        for (auto& w : UIAlertWindow::presented())
            w->dismiss();
    }
    // A tap in the middle of a button, through the application, as a finger does.
    void tapButton(const std::shared_ptr<UIButton>& button)
    {
        CGRect b = button->bounds();
        // The middle is found in the button's own coordinates and converted with a null target
        // view, because tap expects a point in the window's coordinates.
        tap(button->convertPoint_toView({CGRectGetMidX(b), CGRectGetMidY(b)}, nullptr));
    }
    std::shared_ptr<UIWindow> window;
};

// One recorder serves both kinds of delegate; the sheet prefix tells their calls apart in the same
// log.
struct Recorder : UIAlertViewDelegate, UIActionSheetDelegate {
    // Not owned and not set by default. A test must point it at a log before showing anything, and
    // declares that log first so that it outlives the recorder.
    CallLog* log;
    void alertView_clickedButtonAtIndex(UIAlertView*, long i) override { log->add("clicked:" + std::to_string(i)); }
    void alertView_willDismissWithButtonIndex(UIAlertView*, long i) override { log->add("will:" + std::to_string(i)); }
    void alertView_didDismissWithButtonIndex(UIAlertView*, long i) override { log->add("did:" + std::to_string(i)); }
    void actionSheet_clickedButtonAtIndex(UIActionSheet*, long i) override { log->add("sheet:" + std::to_string(i)); }
    void actionSheet_didDismissWithButtonIndex(UIActionSheet*, long i) override
    {
        log->add("sheetDid:" + std::to_string(i));
    }
};

// Collects the titles by asking for each index from 0 to count - 1, so a comparison covers the
// number of buttons and their order at once.
std::vector<std::string> titles(long count, const std::function<std::string(long)>& at)
{
    std::vector<std::string> out;
    for (long i = 0; i < count; ++i)
        out.push_back(at(i));
    return out;
}

TEST_F(AlertsTest, ActionSheetIndicesPutDestructiveFirstAndCancelLast)
{
    const std::vector<std::string> five{"微信好友", "新浪微博", "腾讯微博", "邮件分享", "短信分享"};
    struct Case {
        const char* label;
        std::string cancel, destructive;
        std::vector<std::string> others;
        std::vector<std::string> expected;
        // An index of -1 stands for a button that is not there.
        long cancelIndex, destructiveIndex, firstOther;
    } cases[] = {
        {"destructive and cancel",
         "取消",
         "分享到微信朋友圈",
         five,
         {"分享到微信朋友圈", "微信好友", "新浪微博", "腾讯微博", "邮件分享", "短信分享", "取消"},
         6,
         0,
         1},
        {"six others and cancel",
         "取消",
         "",
         {"a", "b", "c", "d", "e", "f"},
         {"a", "b", "c", "d", "e", "f", "取消"},
         6,
         -1,
         0},
        {"no cancel", "", "删除", {"a"}, {"删除", "a"}, -1, 0, 1},
        {"cancel only", "取消", "", {}, {"取消"}, 0, -1, -1},
    };
    // An empty cancel or destructive title adds no button. In the first case the destructive title
    // takes 0, the five others take 1 to 5 and cancel takes 6, seven buttons in all.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto sheet = alloc<UIActionSheet>();
        sheet->initWithTitle_delegate_cancelButtonTitle_destructiveButtonTitle_otherButtonTitles(
            "", {}, c.cancel, c.destructive, c.others);
        EXPECT_EQ(titles(sheet->numberOfButtons(), [&](long i) { return sheet->buttonTitleAtIndex(i); }), c.expected);
        EXPECT_EQ(sheet->cancelButtonIndex(), c.cancelIndex);
        EXPECT_EQ(sheet->destructiveButtonIndex(), c.destructiveIndex);
        EXPECT_EQ(sheet->firstOtherButtonIndex(), c.firstOther);
    }
}

TEST_F(AlertsTest, AlertIndicesPutCancelFirst)
{
    // An alert keeps cancel at index 0 and the others after it, where a sheet puts cancel last.
    // Without a cancel title the others start at 0, and without others their first index is -1.
    struct Case {
        std::string cancel;
        std::vector<std::string> others;
        std::vector<std::string> expected;
        long cancelIndex, firstOther;
    } cases[] = {
        {"我知道了", {}, {"我知道了"}, 0, -1},
        {"取消", {"确定"}, {"取消", "确定"}, 0, 1},
        {"", {"确定", "重试"}, {"确定", "重试"}, -1, 0},
        {"关闭", {"a", "b"}, {"关闭", "a", "b"}, 0, 1},
    };
    for (const auto& c : cases) {
        auto alert = alloc<UIAlertView>();
        alert->initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles("", "手机号11位哦", {}, c.cancel,
                                                                                  c.others);
        EXPECT_EQ(titles(alert->numberOfButtons(), [&](long i) { return alert->buttonTitleAtIndex(i); }), c.expected);
        EXPECT_EQ(alert->cancelButtonIndex(), c.cancelIndex);
        EXPECT_EQ(alert->firstOtherButtonIndex(), c.firstOther);
    }
}

// A screen's alert that carries its own data, as KXAlertView does.
class TaggedAlert : public UIAlertView {
public:
    // Belongs to the subclass alone, so a delegate that is handed a UIAlertView must cast down to
    // reach it.
    Value userInfo;
};

// Records the kind of alert together with the tapped index, so one delegate can serve alerts of
// different classes.
struct TypeReader : UIAlertViewDelegate {
    std::vector<std::string> seen;
    void alertView_clickedButtonAtIndex(UIAlertView* alert, long index) override
    {
        // The cast gives null for an alert of the base class, which is then recorded as plain. It
        // works only if the delegate receives the very object that was shown.
        auto* tagged = dynamic_cast<TaggedAlert*>(alert);
        seen.push_back((tagged ? tagged->userInfo["type"].get<std::string>() : "plain") + ":" + std::to_string(index));
    }
};

TEST_F(AlertsTest, TappedButtonReachesTheDelegateThenTheAlertGoes)
{
    CallLog log;
    auto recorder = std::make_shared<Recorder>();
    recorder->log = &log;
    {
        // The caller lets go at once; the alert stays up until a button is tapped.
        auto alert = alloc<UIAlertView>();
        alert->initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles("提示", "确定要退出吗？", recorder,
                                                                                  "取消", {"确定"});
        alert->show();
    }
    // With the caller's pointer gone, the visible list is the way back to the alert.
    auto shown = UIAlertView::visibleAlertViews();
    ASSERT_EQ(shown.size(), 1u);
    // Showing the alert took the key status from the test's window; it must return once the alert
    // is gone, as checked at the end.
    EXPECT_FALSE(window->isKeyWindow());

    // A tap outside the box is swallowed by the veil.
    tap({5, 5});
    EXPECT_EQ(log.joined(), "");

    // Index 1 is the confirming button, since cancel holds 0.
    tapButton(shown[0]->buttons()[1]);
    // The log is read without advancing the clock after the tap, so all three calls have been made
    // by the time the finger's release returns.
    EXPECT_EQ(log.joined(), "clicked:1 will:1 did:1");
    EXPECT_TRUE(UIAlertView::visibleAlertViews().empty());
    EXPECT_TRUE(window->isKeyWindow());
}

TEST_F(AlertsTest, SubclassCarriesUserInfoToTheDelegate)
{
    auto reader = std::make_shared<TypeReader>();
    auto tagged = alloc<TaggedAlert>();
    tagged->initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles("", "有新版本", reader, "取消",
                                                                               {"升级"});
    // Set after the initialiser and before any tap; the delegate reads its type only when a button
    // is clicked.
    tagged->userInfo = Value{{"type", "upgrade"}};
    tagged->show();
    auto plain = alloc<UIAlertView>();
    plain->initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles("", "网络错误", reader, "我知道了", {});
    plain->show();
    EXPECT_EQ(UIAlertView::visibleAlertViews().size(), 2u);

    // The plain alert was shown last and lies on top, so it is tapped first. Only after it has
    // gone can a touch reach the tagged one.
    tapButton(plain->buttons()[0]);
    tapButton(tagged->buttons()[1]);
    EXPECT_EQ(reader->seen, (std::vector<std::string>{"plain:0", "upgrade:1"}));
}

TEST_F(AlertsTest, ActionSheetRisesAndReportsTheTappedIndex)
{
    CallLog log;
    auto recorder = std::make_shared<Recorder>();
    recorder->log = &log;
    auto sheet = alloc<UIActionSheet>();
    sheet->initWithTitle_delegate_cancelButtonTitle_destructiveButtonTitle_otherButtonTitles(
        "", recorder, "取消", "分享到微信朋友圈", {"微信好友", "新浪微博"});
    sheet->showInView(window);
    EXPECT_TRUE(sheet->isVisible());
    // The sheet slides in, so its frame is checked, and its buttons are tapped, only after the
    // full animation time.
    advance(UIActionSheet::kAnimationDuration);
    // At rest the bottom edge of the sheet meets the bottom of the 480 high screen.
    EXPECT_DOUBLE_EQ(CGRectGetMaxY(sheet->frame()), 480);

    // The destructive button is 0 and the two others are 1 and 2, so 3 is cancel. Cancel is
    // reported through the same clicked call as any other button.
    tapButton(sheet->buttons()[3]);
    EXPECT_EQ(log.joined(), "sheet:3 sheetDid:3");
    EXPECT_FALSE(sheet->isVisible());
}

}  // namespace
