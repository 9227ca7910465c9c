// The picker sheet, the alert with user information and the shared loading
// board: frames on both screen heights, the slide, Done giving the key window
// back and letting the sheet go, and the board's fades and auto-hide on the clock.

#include "tests/ui/UiTestSupport.h"
#include "ui/KXAlertView.h"
#include "ui/KXPickerView.h"
#include "ui/QLoadingView.h"

#include "data/NSObjectAdditions.h"
#include "platform/uikit/UIBarButtonItem.h"

#include <cmath>
#include <numbers>

namespace {

// Two wheels: provinces and the cities of the selected province.
struct AddressForm : KXPickerViewDataSource, KXPickerViewDelegate {
    long numberOfComponentsInKXPickerView(KXPickerView*) override { return 2; }
    long kxPickerView_numberOfRowsInComponent(KXPickerView*, long component) override
    {
        // The city wheel has three rows whatever the province, even when there are no provinces.
        return component == 0 ? long(provinces.size()) : 3;
    }
    std::optional<std::string> kxPickerView_titleForRow_forComponent(KXPickerView*, long row, long component) override
    {
        if (component == 0)
            return provinces.at(std::size_t(row));
        // City titles are made from the province remembered in `province`, not from the row the
        // first wheel stands on. For province 2 and row 2 this gives "江苏3市".
        return provinces.at(std::size_t(province)) + std::to_string(row + 1) + "市";
    }
    void kxPickerView_didSelectRow_inComponent(KXPickerView* sheet, long row, long component) override
    {
        if (component == 0) {
            // Has to be set before the reload, because the city titles asked for then are built
            // from it. A choice on the city wheel changes no other wheel and needs nothing.
            province = row;
            sheet->reloadComponent(1);
        }
    }
    void kxPickerViewDidFinishSelection(KXPickerView* sheet) override
    {
        // The rows are read from the sheet inside the callback, which works only while the sheet
        // still has its wheels; an empty wheel gives -1.
        finished =
            std::to_string(sheet->selectedRowInComponent(0)) + "/" + std::to_string(sheet->selectedRowInComponent(1));
        // Remembers whether the sheet still had the key window when the delegate was told, which
        // fixes the order: first the report, then the handing back.
        keyWhenTold = sheet->isKeyWindow();
    }
    std::vector<std::string> provinces{"广东", "浙江", "江苏"};
    long province = 0;
    std::string finished;
    bool keyWhenTold = false;
};

class PickerTest : public UiTest {
protected:
    // Returns a weak reference, so after this the sheet lives only by what show() keeps. A test
    // that wants to work with it locks the reference, and has to drop that again before it can see
    // the sheet freed. With no form, the sheet gets neither delegate nor data source.
    std::weak_ptr<KXPickerView> showSheet(const std::shared_ptr<AddressForm>& form)
    {
        auto sheet = alloc<KXPickerView>();
        sheet->initWithFrame(UIScreen::mainScreen().bounds());
        if (form) {
            sheet->setDelegate(form);
            sheet->setDataSource(form);
        }
        sheet->show();
        return sheet;  // the creator's reference goes here, as callers do
    }
};

TEST_F(PickerTest, FramesFollowTheScreenAndTheSheetSlidesUpFlushWithItsBottom)
{
    for (double height : {480.0, 568.0}) {
        SCOPED_TRACE(height);
        UIScreen::mainScreen().setSize({320, height});
        auto appWindow = makeWindow();
        auto sheet = alloc<KXPickerView>();
        sheet->initWithFrame(UIScreen::mainScreen().bounds());
        EXPECT_EQ(sheet->windowLevel(), UIWindowLevelAlert);
        // The background is as tall as bar and wheels together, 44 + 216 = 260, but starts 250
        // above the bottom, so its last 10 points lie below the screen.
        EXPECT_TRUE(RectNear(sheet->ivBackground()->frame(), CGRectMake(0, height - 250, 320, 260)));
        EXPECT_EQ(sheet->ivBackground()->alpha(), 0);
        EXPECT_EQ(sheet->viewWithTag(1), sheet->ivBackground());
        EXPECT_EQ(sheet->viewWithTag(2), sheet->toolbar());
        // Before show() the bar starts exactly at the bottom edge and the wheels 44 below it, so
        // both are out of sight. Showing moves them up by 260.
        EXPECT_TRUE(RectNear(sheet->toolbar()->frame(), CGRectMake(0, height, 320, 44)));
        EXPECT_EQ(sheet->toolbar()->barStyle(), UIBarStyle::BlackTranslucent);
        ASSERT_EQ(sheet->toolbar()->items().size(), 2u);
        // The flexible space comes first and pushes the button to the right end, where the other
        // tests tap it.
        EXPECT_TRUE(UIToolbar::isFlexibleSpace(*sheet->toolbar()->items()[0]));
        EXPECT_TRUE(RectNear(sheet->pickerView()->frame(), CGRectMake(0, height + 44, 320, 216)));
        EXPECT_TRUE(sheet->pickerView()->showsSelectionIndicator());

        sheet->show();
        EXPECT_TRUE(sheet->isKeyWindow());
        EXPECT_FALSE(sheet->isHidden());
        advance(0.1);
        // After 0.1 seconds the bar must be on its way, neither at its start nor at its end; the
        // presentation frame gives the place shown at that moment.
        EXPECT_LT(sheet->toolbar()->presentationFrame().origin.y, height);
        EXPECT_GT(sheet->toolbar()->presentationFrame().origin.y, height - 260);
        advance(0.2);
        EXPECT_TRUE(RectNear(sheet->toolbar()->presentationFrame(), CGRectMake(0, height - 260, 320, 44)));
        // 260 up from the bottom, then 44 of bar and 216 of wheels, ends exactly at the screen's
        // edge.
        EXPECT_DOUBLE_EQ(CGRectGetMaxY(sheet->pickerView()->presentationFrame()), height);
        EXPECT_DOUBLE_EQ(sheet->ivBackground()->presentationAlpha(), 1);
        // Closes the sheet before the next height is tried, and shows that the key window goes
        // back to the window that had it.
        sheet->done(nullptr);
        EXPECT_TRUE(appWindow->isKeyWindow());
    }
}

TEST_F(PickerTest, DoneTellsTheDelegateGivesTheKeyWindowBackAndLetsTheSheetGo)
{
    auto appWindow = makeWindow();
    auto form = std::make_shared<AddressForm>();
    auto weak = showSheet(form);
    ASSERT_FALSE(weak.expired()) << "the sheet keeps itself until Done";
    auto sheet = weak.lock();
    sheet->selectRow_inComponent_animated(1, 0, false);
    EXPECT_EQ(sheet->pickerView()->selectedTitleInComponent(0), "浙江");
    // A finger on the province wheel: the form reloads the city wheel.
    sheet->pickerView()->delegate()->pickerView_didSelectRow_inComponent(sheet->pickerView().get(), 2, 0);
    EXPECT_EQ(form->province, 2);
    sheet->selectRow_inComponent_animated(2, 1, false);
    EXPECT_EQ(sheet->pickerView()->selectedTitleInComponent(1), "江苏3市");
    // Lets the slide end, so that the bar is where the tap expects it.
    advance(1);

    // Tap Done on the bar: the delegate reads the wheels while the sheet is still up.
    sheet.reset();
    // The bar's top lies at 480 − 260 = 220 and half its height of 44 is 22, so the tap is at y
    // 242, near the right end where Done sits.
    tap(CGPointMake(300, 480 - 260 + 22));
    EXPECT_EQ(form->finished, "1/2");
    EXPECT_TRUE(form->keyWhenTold);
    EXPECT_TRUE(appWindow->isKeyWindow());
    advance(1);
    EXPECT_TRUE(weak.expired());
}

TEST_F(PickerTest, WithoutDataSourceNoWheelsAndDoneStillCloses)
{
    auto appWindow = makeWindow();
    auto weak = showSheet(nullptr);
    auto sheet = weak.lock();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->pickerView()->numberOfComponents(), 0);
    // Reloading with nobody to ask must leave the sheet without wheels, not fail.
    sheet->reloadData();
    EXPECT_EQ(sheet->pickerView()->numberOfComponents(), 0);
    advance(1);
    sheet.reset();
    tap(CGPointMake(300, 480 - 260 + 22));
    EXPECT_TRUE(appWindow->isKeyWindow());
    EXPECT_TRUE(weak.expired());

    // A data source whose wheels have no rows: no selection, and Done still reports.
    auto form = std::make_shared<AddressForm>();
    form->provinces.clear();
    auto second = showSheet(form).lock();
    EXPECT_EQ(second->pickerView()->numberOfRowsInComponent(0), 0);
    // An empty wheel has no selected row and says -1.
    EXPECT_EQ(second->selectedRowInComponent(0), -1);
    second->done(nullptr);
    // Only the part for the first wheel is compared: the city wheel still has its three rows, so
    // its own number is not what is tested here.
    EXPECT_EQ(form->finished.substr(0, 3), "-1/");
}

TEST_F(PickerTest, SheetTurnsWithTheStatusBar)
{
    // The angles are compared as written, so a half turn must be −π and not π, though both give
    // the same picture.
    struct Case {
        UIInterfaceOrientation orientation;
        double angle;
    } cases[] = {{UIInterfaceOrientation::Portrait, 0},
                 {UIInterfaceOrientation::PortraitUpsideDown, -std::numbers::pi},
                 {UIInterfaceOrientation::LandscapeRight, std::numbers::pi / 2},
                 {UIInterfaceOrientation::LandscapeLeft, 3 * std::numbers::pi / 2}};
    makeWindow();
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.orientation));
        EXPECT_DOUBLE_EQ(KXPickerView::rotationForOrientation(c.orientation), c.angle);
        // Set before the sheet is made, since the sheet is expected to come up already turned.
        UIApplication::sharedApplication()->setStatusBarOrientation(c.orientation);
        auto sheet = showSheet(nullptr).lock();
        const CGAffineTransform t = sheet->transform();
        // A rotation's matrix holds the cosine in a and the sine in b. The tolerance is needed
        // because the cosine of a rounded π / 2 is not exactly 0.
        EXPECT_NEAR(t.a, std::cos(c.angle), 1e-9);
        EXPECT_NEAR(t.b, std::sin(c.angle), 1e-9);
        sheet->done(nullptr);
    }
}

// One delegate for two alerts, told apart by their user information.
struct PayPage : UIAlertViewDelegate {
    void alertView_clickedButtonAtIndex(UIAlertView* alert, long buttonIndex) override
    {
        // The cast gives null for a plain UIAlertView, which has no user information to ask for.
        auto kx = dynamic_cast<KXAlertView*>(alert);
        std::string type =
            kx ? NSObjectAdditions::objectForKey_inDictionary("type", kx->userInfo()).get<std::string>() : "plain";
        clicks.push_back(type + ":" + std::to_string(buttonIndex));
    }
    std::vector<std::string> clicks;
};

TEST_F(PickerTest, AlertsAreToldApartByTheirUserInfo)
{
    makeWindow();
    auto page = std::make_shared<PayPage>();
    auto install = alloc<KXAlertView>();
    install->initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles("提示", "是否安装支付宝?", page, "取消",
                                                                                {"安装"});
    install->setUserInfo(Value{{"type", "installAlipay"}});
    auto untyped = alloc<KXAlertView>();
    untyped->initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles("提示", "", page, "确定", {});
    // The key is there but its value is null; the type then reads as an empty string, which gives
    // the click ":0".
    untyped->setUserInfo(Value{{"type", nullptr}});
    auto plain = alloc<UIAlertView>();
    plain->initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles("提示", "", page, "确定", {});
    // The three are shown before the first is answered, so each click must reach the delegate with
    // its own alert. The casts give the list's elements one common type.
    for (auto& alert :
         {std::static_pointer_cast<UIAlertView>(install), std::static_pointer_cast<UIAlertView>(untyped), plain})
        alert->show();
    install->clickButtonAtIndex(1);
    untyped->clickButtonAtIndex(0);
    plain->clickButtonAtIndex(0);
    advance(1);
    EXPECT_EQ(page->clicks, (std::vector<std::string>{"installAlipay:1", ":0", "plain:0"}));
}

// The board is one shared object, so it is reset before and after each test; otherwise its view,
// text or timers would carry over. The picture behind it is written into the test's bundle folder
// at 160 × 160, and the resolver makes lookups by name find it there.
class LoadingBoardTest : public UiTest {
protected:
    LoadingBoardTest()
    {
        SharedInstance<QLoadingView>::reset();
        writeBundleFile("info_bkg.png", uitest::pngBytes(160, 160));
        UIImage::setImageNamedResolver(
            [folder = bundlePath()](const std::string& name) { return folder + "/" + name; });
    }
    ~LoadingBoardTest() override
    {
        // Runs before the UiTest destructor, so board and resolver are gone before the bundle
        // folder is removed.
        SharedInstance<QLoadingView>::reset();
        UIImage::setImageNamedResolver(nullptr);
    }
    std::shared_ptr<UIImage> picture()
    {
        auto png = uitest::pngBytes(60, 60);
        return UIImage::imageWithData(std::vector<std::uint8_t>(png.begin(), png.end()));
    }
    std::shared_ptr<QLoadingView> board() { return QLoadingView::shareInstance(); }
};

TEST_F(LoadingBoardTest, DefaultBoardIsModalFadesInAndStaysUntilHidden)
{
    auto window = makeWindow();
    // The frame of a board not yet shown; showing it over a window replaces this with the window's
    // bounds.
    EXPECT_TRUE(RectNear(board()->frame(), CGRectMake(200, 200, 200, 200)));
    QLoadingView::showDefaultLoadingViewInView(window);
    auto b = board();
    EXPECT_EQ(b->superview(), window);
    EXPECT_TRUE(RectNear(b->frame(), window->bounds()));
    EXPECT_FALSE(b->backgroundView()->isHidden());
    EXPECT_EQ(b->labelInfo()->text(), "Loading...");
    EXPECT_TRUE(b->activityView()->isAnimating());
    EXPECT_FALSE(b->activityView()->isHidden());
    EXPECT_TRUE(b->imageView()->isHidden());
    EXPECT_EQ(b->boardView()->center(), CGPointMake(160, 240));
    advance(0.5);
    // The fade in takes one second, so half of it gives half the alpha.
    EXPECT_NEAR(b->presentationAlpha(), 0.5, 0.01);
    advance(10);
    EXPECT_EQ(b->superview(), window) << "no auto-hide";

    QLoadingView::hideWithAnimated(true);
    advance(0.5);
    EXPECT_NEAR(b->presentationAlpha(), 0.5, 0.01);
    // During the fade out the board stays in its view; it is taken out when the full second has
    // passed.
    EXPECT_EQ(b->superview(), window);
    advance(0.5);
    EXPECT_EQ(b->superview(), nullptr);

    QLoadingView::hideWithAnimated(true);  // in no view: nothing happens
    advance(2);
    EXPECT_EQ(b->superview(), nullptr);
}

TEST_F(LoadingBoardTest, PictureMessageAutoHidesOnTheClock)
{
    auto window = makeWindow();
    QLoadingView::showImage_info_autoHide_inView(picture(), "提交成功", true, window);
    auto b = board();
    EXPECT_EQ(b->alpha(), 1);
    EXPECT_TRUE(b->backgroundView()->isHidden());
    // Without the modal background the board shrinks to its image: (320 − 160) / 2 = 80 and (480 −
    // 160) / 2 = 160. The view around it stays free for touches.
    EXPECT_TRUE(RectNear(b->frame(), CGRectMake(80, 160, 160, 160))) << "only the board image, centred";
    EXPECT_FALSE(b->imageView()->isHidden());
    EXPECT_FALSE(b->activityView()->isAnimating());
    EXPECT_TRUE(b->activityView()->isHidden());
    EXPECT_EQ(b->labelInfo()->text(), "提交成功");
    // The message stands for two seconds and then fades for one: still full at 1.99, half gone at
    // 2.5, out of the view at 3.
    advance(1.99);
    EXPECT_DOUBLE_EQ(b->presentationAlpha(), 1);
    advance(0.51);
    EXPECT_NEAR(b->presentationAlpha(), 0.5, 0.01);
    advance(0.5);
    EXPECT_EQ(b->superview(), nullptr);
}

TEST_F(LoadingBoardTest, OneBoardMovesBetweenViewsAndALaterShowOutlivesEarlierHides)
{
    auto window = makeWindow();
    auto first = make<UIView>(CGRectMake(0, 0, 320, 200));
    auto second = make<UIView>(CGRectMake(0, 0, 300, 400));
    window->addSubview(first);
    window->addSubview(second);

    QLoadingView::showImage_info_autoHide_inView(nullptr, "保存成功", true, first);
    // The message's hide would be due half a second from here, with the board by then in the other
    // view.
    advance(1.5);
    QLoadingView::showDefaultLoadingViewInView(second);
    EXPECT_EQ(board()->superview(), second);
    EXPECT_TRUE(first->subviews().empty());
    advance(5);
    EXPECT_EQ(board()->superview(), second) << "the first message's auto-hide went with it";

    QLoadingView::hideWithAnimated(true);
    // Stops halfway through the fade, so the fade's end, which takes the board out of its view,
    // would fall after the next show.
    advance(0.5);
    QLoadingView::showImage_info_autoHide_inView(nullptr, "上传中", false, first);
    advance(2);
    EXPECT_EQ(board()->superview(), first) << "a fade that ends after a new show leaves the board";
    EXPECT_DOUBLE_EQ(board()->presentationAlpha(), 1);

    // Without animation the board is out of its view at once, with no step of the clock.
    QLoadingView::hideWithAnimated(false);
    EXPECT_EQ(board()->superview(), nullptr);
}

}  // namespace
