// A list screen drawn headless while a finger pulls its table down past the
// refresh threshold, with the screen's loading overlay up: the picture goes to
// <build>/screenshots/ui_table_mid_pull.png for people to look at.

#include "tests/ui/UiTestSupport.h"
#include "ui/KXTableView.h"
#include "ui/KXUIKit.h"
#include "ui/KXViewController.h"
#include "ui/ThemedImage.h"
#include "ui/UINavigationBarBackground.h"

#include "platform/host/HeadlessHost.h"
#include "platform/host/ScriptedDriver.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCell.h"

#include <filesystem>

namespace {

// A product list the way the list screens build theirs on the base screen.
class ProductListScreen : public KXViewController,
                          public UITableViewDataSource,
                          public UITableViewDelegate,
                          public KXTableViewDelegate {
public:
    // The base screen's own setup runs first, then the bar items, then the table. The table exists
    // only once this has run, so code that reads the table member must wait until the view has
    // loaded.
    void viewDidLoad() override
    {
        KXViewController::viewDidLoad();
        setNavigationItem();
        table = alloc<KXTableView>();
        table->initWithFrame(view()->bounds());
        table->setBackgroundColor(UIColor::clearColor());
        // One owning pointer to the screen is cast to three interfaces because the table takes its
        // data source, its scroll delegate and its refresh delegate through separate setters.
        auto self = selfAs<ProductListScreen>();
        table->setDataSource(std::static_pointer_cast<UITableViewDataSource>(self));
        table->setDelegate(std::static_pointer_cast<UITableViewDelegate>(self));
        table->setRefreshOrLoadMoreDelegate(std::static_pointer_cast<KXTableViewDelegate>(self));
        table->setPullDownToRefresh(true);
        table->setShouldLoadMore(true);
        view()->addSubview(table);
    }
    void setNavigationItem() override
    {
        navigationItem()->setTitle("产品列表");
        auto normal = themedImageNamed("返回2.0@2x");
        // A missing back picture falls back to 50 by 30 points. Without this check, reading the
        // size would go through a null pointer.
        const CGSize size = normal ? normal->size() : CGSizeMake(50, 30);
        auto back = KXUIKit::buttonWithFrame_type_tag_title_normalImage_highlightedImage_target_touchUpSelector(
            CGRectMake(0, 0, size.width, size.height), UIButtonType::Custom, 0, "", normal,
            themedImageNamed("返回-选中2.0@2x"), selfAs<KXViewController>(), &KXViewController::back);
        auto item = alloc<UIBarButtonItem>();
        item->initWithCustomView(back);
        navigationItem()->setLeftBarButtonItem(item);
    }

    long tableView_numberOfRowsInSection(UITableView*, long) override { return 12; }
    std::shared_ptr<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* tableView,
                                                                     const NSIndexPath& indexPath) override
    {
        // A recycled cell still carries another row's texts, so both labels are set after the
        // lookup, for new and reused cells alike. Row 0 reads number 1 at ¥30.00, and row 11, the
        // last, reads number 12 at ¥85.00.
        auto cell = tableView->dequeueReusableCellWithIdentifier("product");
        if (!cell) {
            cell = alloc<UITableViewCell>();
            cell->initWithStyle_reuseIdentifier(UITableViewCellStyle::Subtitle, "product");
        }
        cell->textLabel()->setText("不锈钢保温杯 " + std::to_string(indexPath.row + 1) + " 号");
        cell->detailTextLabel()->setText("批发价 ¥" + std::to_string(30 + indexPath.row * 5) + ".00");
        return cell;
    }
    std::optional<double> tableView_heightForRowAtIndexPath(UITableView*, const NSIndexPath&) override { return 60; }
    // The screen is the table's scroll delegate, so it passes each movement on to the refresh
    // machinery by hand. The sign of the offset picks the receiver: below zero the content is
    // pulled under its top edge and the header is told, otherwise the footer. One event never
    // reaches both.
    void scrollViewDidScroll(UIScrollView* scrollView) override
    {
        if (scrollView->contentOffset().y < 0 && table->pullDownToRefresh())
            table->refreshHeaderViewDidScroll();
        else if (scrollView->contentOffset().y >= 0 && table->pullUpToLoadMore())
            table->loadMoreFooterViewDidScroll();
    }
    // Lifting the finger uses the same split as scrolling. In the test the release comes with the
    // offset still negative, so the header handles it, and that is what leads to the refresh
    // callback below.
    void scrollViewDidEndDragging_willDecelerate(UIScrollView* scrollView, bool) override
    {
        if (scrollView->contentOffset().y < 0 && table->pullDownToRefresh())
            table->refreshHeaderViewDidEndDragging();
        else if (scrollView->contentOffset().y >= 0 && table->pullUpToLoadMore())
            table->loadMoreFooterViewDidEndDragging();
    }
    void kxTableViewWillRefresh(KXTableView*) override { ++refreshes; }
    void kxTableViewWillLoadMore(KXTableView*) override { }

    std::shared_ptr<KXTableView> table;
    int refreshes = 0;
};

class MidPullScreenshotTest : public UiTest {
protected:
    MidPullScreenshotTest()
    {
        NSBundle::setMainBundlePath("");  // the application's own bundle, <build>/resources
        // The PNG is written into this folder, so it has to exist beforehand. The call does no
        // harm when an earlier run already made it.
        std::filesystem::create_directories(TP_SCREENSHOT_DIR);
    }

    // The host must stay declared above the driver: members are built in declaration order, and
    // the driver is constructed from the host.
    host::HeadlessHost headless{{320, 480}};
    host::ScriptedDriver driver{headless};
};

TEST_F(MidPullScreenshotTest, TablePulledPastTheThresholdWithTheLoadingOverlay)
{
    UINavigationBarBackground::install();
    auto window = makeWindow();
    auto root = alloc<KXViewController>();
    root->init();
    auto nav = alloc<UINavigationController>();
    nav->initWithRootViewController(root);
    window->setRootViewController(nav);
    // The list is pushed on top of a plain root screen rather than being the root itself.
    auto screen = alloc<ProductListScreen>();
    screen->init();
    nav->pushViewController_animated(screen, false);
    driver.advance(1);
    // The table pointer is null until the pushed screen's view has loaded, so this line has to
    // follow the push and the time given to it.
    screen->table->reloadData();
    driver.advance(1);

    screen->showLoadingViewWithCenter_text_detailText(CGPointZero, "", "");
    // A finger pulls the list down and stays on it.
    CGPoint p = CGPointMake(160, 150);
    touch(UITouchPhase::Began, p);
    // Twenty steps of 10 points every 0.02 seconds take the finger from y 150 to y 350 in 0.4
    // seconds. No Ended touch follows yet, so the drag stays open through the next half second and
    // all the checks up to the screenshot.
    for (int i = 0; i < 20; ++i) {
        driver.advance(0.02);
        p.y += 10;
        touch(UITouchPhase::Moved, p);
    }
    driver.advance(0.5);

    auto header = screen->table->refreshHeaderView();
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->statusLabel()->text(), "松开即可刷新...");
    EXPECT_LT(screen->table->contentOffset().y, -65);
    EXPECT_TRUE(screen->loadingView()->isShowing());
    EXPECT_EQ(screen->loadingView()->labelText(), "正在加载...");
    EXPECT_EQ(screen->refreshes, 0) << "nothing is triggered while the finger stays";

    std::string error;
    ASSERT_TRUE(driver.screenshot(std::string(TP_SCREENSHOT_DIR) + "/ui_table_mid_pull.png", &error)) << error;
    // The overlay's dark box sits 15 points above the middle of the screen's view.
    auto shot = driver.screenshot();
    // Converting to a null view gives window coordinates, which match the picture's origin. The
    // factor 2 turns points into pixels, and the sample lies 40 points above the overlay's centre.
    // The limit of 270 for the three channels together means an average below 90 each, where white
    // would give 765.
    const CGPoint centre = screen->view()->convertPoint_toView(screen->loadingView()->center(), nullptr);
    auto box = shot.pixelAt(int(centre.x * 2), int((centre.y - 40) * 2));
    EXPECT_LT(int(box.r) + box.g + box.b, 3 * 90) << "dark overlay box";

    // The finger lifts where it stopped. The count was 0 until now, so exactly 1 afterwards shows
    // that the release triggers the refresh, and does so once.
    touch(UITouchPhase::Ended, p);
    driver.advance(1);
    EXPECT_EQ(screen->refreshes, 1);
}

}  // namespace
