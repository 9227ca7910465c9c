/*
 * Drives the progress overlay on the test loop's manual clock and checks where it lands, when it
 * leaves its superview and how its box is sized. Show and hide calls start fades that end only
 * when `advance` moves the clock, so a check made before an `advance` sees the state in mid-fade.
 * A delegate writes each finished hide into a call log, which lets a test assert that nothing was
 * reported yet as well as what was reported.
 */
#include "UIKitTestSupport.h"

#include "platform/uikit/ProgressHUD.h"
#include "platform/uikit/UIStringDrawing.h"

namespace {

class HUDTest : public UIKitTest {
protected:
    void SetUp() override
    {
        window = makeWindow();
        // The view covers what is left of a 480-point screen below 64 points of status and
        // navigation bar: 480 - 64 = 416.
        view = make(CGRectMake(0, 64, 320, 416));
        window->addSubview(view);
    }
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UIView> view;
};

struct HUDLog : ProgressHUDDelegate {
    // Not owned and without a default, so a test must set it before the first hide can finish, and
    // the log must outlive every callback.
    CallLog* log;
    void hudWasHidden(ProgressHUD* hud) override { log->add("hidden:" + std::to_string(hud->tag())); }
};

TEST_F(HUDTest, ShowOnViewPlacesTheSearchOverlay)
{
    struct Case {
        CGSize viewSize;
        CGRect expected;
    } cases[] = {
        {{320, 416}, {{66, 93}, {188, 150}}},
        {{320, 480}, {{66, 125}, {188, 150}}},
        {{320, 504}, {{66, 137}, {188, 150}}},
        {{200, 100}, {{6, -65}, {188, 150}}},
    };
    // The overlay is centred in its host and then raised by 40. For 320x416 that gives x = (320 -
    // 188) / 2 = 66 and y = (416 - 150) / 2 - 40 = 93. The size never shrinks to fit, so a 200x100
    // host gets a negative y of -65.
    for (const auto& c : cases) {
        auto host = make(CGRect{{0, 0}, c.viewSize});
        auto hud = ProgressHUD::showHUDAddedTo_animated(host, true);
        EXPECT_TRUE(RectNear(hud->frame(), c.expected));
        EXPECT_EQ(hud->superview(), host);
        EXPECT_EQ(hud->tag(), 99699);
        EXPECT_EQ(hud->labelText(), "正在加载...");
        EXPECT_EQ(hud->mode(), ProgressHUDMode::Indeterminate);
        EXPECT_TRUE(hud->indicator()->isAnimating());
        EXPECT_TRUE(hud->isShowing());
    }
    // Without a host the same sum runs on a zero size: x = -188 / 2 = -94 and y = -150 / 2 - 40 =
    // -115.
    auto orphan = ProgressHUD::showHUDAddedTo_animated(nullptr, false);
    EXPECT_TRUE(RectNear(orphan->frame(), CGRectMake(-94, -115, 188, 150)));
}

TEST_F(HUDTest, HideForViewTakesOnlyTheLastSearchOverlay)
{
    CallLog log;
    auto delegate = std::make_shared<HUDLog>();
    delegate->log = &log;

    // This overlay is built by hand and is not given the tag 99699, so the class-level hide must
    // pass over it even though it sits in the same view.
    auto loading = alloc<ProgressHUD>();
    loading->initWithFrame(CGRectMake(0, 0, 250, 150));
    loading->setDelegate(delegate);
    view->addSubview(loading);
    loading->show(true);

    auto first = ProgressHUD::showHUDAddedTo_animated(view, true);
    auto second = ProgressHUD::showHUDAddedTo_animated(view, true);
    first->setDelegate(delegate);
    second->setDelegate(delegate);
    // Lets both fade-ins finish, so that the hide below starts from a settled state.
    advance(ProgressHUD::kAnimationDuration);

    EXPECT_TRUE(ProgressHUD::hideHUDForView_animated(view, true));
    // The callback comes when the fade ends, on the loop.
    EXPECT_EQ(log.joined(), "");
    EXPECT_EQ(second->superview(), view);
    advance(ProgressHUD::kAnimationDuration);
    EXPECT_EQ(log.joined(), "hidden:99699");
    EXPECT_EQ(second->superview(), nullptr);
    EXPECT_EQ(first->superview(), view);
    EXPECT_TRUE(first->isShowing());
    EXPECT_TRUE(loading->isShowing());

    // Without animation the overlay leaves its superview inside the call, so no `advance` is
    // needed before the next check.
    EXPECT_TRUE(ProgressHUD::hideHUDForView_animated(view, false));
    EXPECT_EQ(first->superview(), nullptr);
    // The hand-made overlay is still there, yet the answer is false: it reports whether a search
    // overlay was found, not whether the view holds any overlay.
    EXPECT_FALSE(ProgressHUD::hideHUDForView_animated(view, true));
    EXPECT_EQ(loading->superview(), view);
    EXPECT_TRUE(loading->isShowing());
    EXPECT_DOUBLE_EQ(loading->alpha(), 1);
}

TEST_F(HUDTest, ShowDuringAFadeOutKeepsTheOverlay)
{
    CallLog log;
    auto delegate = std::make_shared<HUDLog>();
    delegate->log = &log;
    auto hud = alloc<ProgressHUD>();
    hud->initWithFrame(CGRectMake(0, 0, 250, 150));
    hud->setDelegate(delegate);
    // Needed for the last check of this test, where the overlay must have left its superview by
    // itself.
    hud->setRemoveFromSuperViewOnHide(true);
    view->addSubview(hud);
    hud->show(true);
    hud->hide(true);
    advance(0.1);
    // Showing again must cancel the pending end of the fade. Otherwise the callback would arrive
    // during the next second, and the overlay would be removed while it is meant to be visible.
    hud->show(true);
    advance(1);
    EXPECT_EQ(log.joined(), "");
    EXPECT_EQ(hud->superview(), view);
    EXPECT_DOUBLE_EQ(hud->alpha(), 1);

    // A delayed hide runs on the loop when due.
    hud->hide_afterDelay(true, 2);
    advance(1.9);
    EXPECT_TRUE(hud->isShowing());
    // Reaches 2.0 seconds, when the delayed hide starts, plus the length of the fade it starts.
    // The callback logs tag 0 because this overlay was never given one.
    advance(0.1 + ProgressHUD::kAnimationDuration);
    EXPECT_EQ(log.joined(), "hidden:0");
    EXPECT_EQ(hud->superview(), nullptr);
}

TEST_F(HUDTest, BoxFitsSpinnerAndTextsWithinTheMargin)
{
    auto hud = alloc<ProgressHUD>();
    hud->initWithFrame(CGRectMake(0, 0, 250, 150));
    EXPECT_EQ(hud->labelFont(), UIFont::boldSystemFontOfSize(16));
    EXPECT_EQ(hud->detailsLabelFont(), UIFont::boldSystemFontOfSize(12));
    EXPECT_DOUBLE_EQ(hud->margin(), 20);
    EXPECT_DOUBLE_EQ(hud->opacity(), 0.8);
    EXPECT_FALSE(hud->dimBackground());
    EXPECT_DOUBLE_EQ(hud->graceTime(), 0);
    EXPECT_DOUBLE_EQ(hud->minShowTime(), 0);

    hud->setLabelText("登录成功");
    hud->layoutIfNeeded();
    CGSize label = UIStringDrawing::sizeWithFont("登录成功", hud->labelFont());
    CGRect box = hud->boxFrame();
    // The width is the wider of the 37-point spinner and the text, plus the 20-point margin on
    // both sides. The height stacks spinner, padding and text inside the same margins.
    EXPECT_DOUBLE_EQ(box.size.width, std::max(37.0, label.width) + 40);
    EXPECT_DOUBLE_EQ(box.size.height, 37 + ProgressHUD::kPadding + label.height + 40);
    // The centre of the 250x150 frame is (125, 75). The half point of tolerance leaves room for a
    // box placed on whole points.
    EXPECT_NEAR(CGRectGetMidX(box), 125, 0.5);
    EXPECT_NEAR(CGRectGetMidY(box), 75, 0.5);
    EXPECT_DOUBLE_EQ(hud->indicator()->frame().origin.y, box.origin.y + 20);

    // A custom view takes the spinner's place.
    auto custom = make(CGRectMake(0, 0, 60, 50));
    // Setting the view is followed by switching the mode. After layout the custom view's height of
    // 50 replaces the spinner's 37 in the box height.
    hud->setCustomView(custom);
    hud->setMode(ProgressHUDMode::CustomView);
    hud->layoutIfNeeded();
    EXPECT_EQ(custom->superview(), hud);
    EXPECT_FALSE(hud->indicator()->isAnimating());
    EXPECT_TRUE(hud->indicator()->isHidden());
    EXPECT_DOUBLE_EQ(hud->boxFrame().size.height, 50 + ProgressHUD::kPadding + label.height + 40);
}

}  // namespace
