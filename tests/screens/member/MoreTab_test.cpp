// The More tab's grid and the pages it opens: the six entries where they belong, each opening one
// page with the strip slid away and brought back by the page's back button; the member button's
// look following log-in and log-out; the version line; the about-us page's contact rows and the
// alliance page; the settings-row cell.
#include "platform/uikit/ProgressHUD.h"
#include "MemberFixture.h"

#include "platform/foundation/NSBundle.h"
#include "platform/services/MFMailComposeViewController.h"
#include "platform/services/Telephone.h"
#include "platform/uikit/UISwitch.h"
#include "ui/WebViewController.h"

namespace {

using More = MoreViewController_Shop;

// Adds nothing to the shared fixture but a suite name. It has no SetUp that launches the app: each
// test launches for itself, because one must change the screen size first and another must take
// the peers down first.
class MoreTabTest : public MemberTest { };

TEST_F(MoreTabTest, SixEntriesInTwoRowsOfThreeAndTheVersionLine)
{
    launchOnMoreTab();
    auto tab = more();
    EXPECT_EQ(tab->title(), "更多");
    // Row by row, in the order of the tags: 100-point buttons at a step of 105, so x = 5 + 105 ×
    // column and y = 5 + 105 × row. Entry 4 is row 1, column 1, hence {110, 110}.
    const CGPoint origins[] = {{5, 5}, {110, 5}, {215, 5}, {5, 110}, {110, 110}, {215, 110}};
    for (int i = 0; i < 6; ++i) {
        // The six tags run on from kMember without a gap, so i serves both as the offset of the
        // tag and as the index into origins. The cast gives null for a missing view as well as for
        // one that is not a button.
        auto button = std::dynamic_pointer_cast<UIButton>(tab->scrollView()->viewWithTag(More::kMember + i));
        ASSERT_TRUE(button) << i;
        EXPECT_EQ(button->frame(), CGRectMake(origins[i].x, origins[i].y, 100, 100)) << i;
        EXPECT_TRUE(button->backgroundImageForState(UIControlStateNormal)) << i;
    }
    // The expected text is built from the bundle's own version entry, so a new version number
    // needs no change here.
    auto version = driver.find(host::ViewQuery::withText(
        "version:" + NSBundle::mainBundle()->objectForInfoDictionaryKey("CFBundleVersion").get<std::string>()));
    ASSERT_TRUE(version);
    EXPECT_EQ(version->frame().origin.y, 340);
    // The menus came, so the tab's own overlay is not left over the grid (the tabs behind it may
    // still be loading their lists).
    for (const auto& subview : tab->view()->subviews()) {
        // The cast picks the overlays out of the other subviews. A faded overlay may still be in
        // the view tree, so hidden or fully transparent both count as gone, and having no overlay
        // at all passes too.
        if (std::dynamic_pointer_cast<ProgressHUD>(subview)) {
            EXPECT_TRUE(subview->isHidden() || subview->alpha() == 0);
        }
    }
    screenshot("more_tab.png");
}

TEST_F(MoreTabTest, EachEntryOpensOnePageAndItsBackBringsTheStripBack)
{
    launchOnMoreTab();
    // These four open a KXViewController whose delegate is the More tab. The other two entries go
    // through the second loop below, which checks the strip and the stack but not the delegate.
    const int tags[] = {More::kMember, More::kAboutUs, More::kMessages, More::kAlliance};
    for (int tag : tags) {
        SCOPED_TRACE(tag);
        openEntry(tag);
        // The tab's root plus one pushed page. This is an ASSERT because the steps after it
        // inspect that page and tap its back button.
        ASSERT_EQ(moreNav()->viewControllers().size(), 2u);
        // The strip's top edge: 480 puts it below a 480-point screen, 427 is its place when shown.
        EXPECT_EQ(stripY(), "480");
        auto page = std::dynamic_pointer_cast<KXViewController>(top());
        ASSERT_TRUE(page);
        EXPECT_EQ(page->delegate(), std::static_pointer_cast<KXViewControllerDelegate>(more()));
        tapBack();
        EXPECT_EQ(moreNav()->viewControllers().size(), 1u);
        EXPECT_EQ(stripY(), "427");
    }
    // About us and the alliance page are both a UsViewController, so the class alone cannot tell
    // which one opened; applicationary() does.
    openEntry(More::kAlliance);
    auto alliance = topAs<UsViewController>();
    ASSERT_TRUE(alliance);
    EXPECT_TRUE(alliance->applicationary());
    tapBack();
    // The Weibo settings and the feedback form hide the strip too; their back buttons bring it back.
    for (int tag : {More::kWeiboSettings, More::kFeedback}) {
        SCOPED_TRACE(tag);
        openEntry(tag);
        ASSERT_EQ(moreNav()->viewControllers().size(), 2u);
        EXPECT_EQ(stripY(), "480");
        tapBack();
        EXPECT_EQ(moreNav()->viewControllers().size(), 1u);
        EXPECT_EQ(stripY(), "427");
    }
}

TEST_F(MoreTabTest, OnATallScreenTheVersionLineSitsLower)
{
    // Set before the launch, so that the tab is laid out for the tall screen from the start.
    UIScreen::mainScreen().setSize({320, 568});
    launchOnMoreTab();
    auto label = driver.find(host::ViewQuery::withText(
        "version:" + NSBundle::mainBundle()->objectForInfoDictionaryKey("CFBundleVersion").get<std::string>()));
    ASSERT_TRUE(label);
    // 340 at the usual height plus the extra 568 − 480 = 88 points, so the line keeps its distance
    // from the bottom of the screen.
    EXPECT_EQ(label->frame().origin.y, 428);
}

TEST_F(MoreTabTest, WithoutMenusTheTitleStaysAndTheOverlayWaits)
{
    // Has to come before the launch: with the peers answering, the menus would arrive and the
    // waiting overlay could not be seen.
    peersDown();
    launch();
    driver.settle(1);
    tapTab(kMoreTab);
    EXPECT_EQ(more()->title(), "更多");
    EXPECT_TRUE(more()->isViewLoaded());
    EXPECT_TRUE(std::dynamic_pointer_cast<ProgressHUD>(more()->view()->viewWithTag(ProgressHUD::kSearchOverlayTag)));
    // The menus arrive (here: set and announced as the shell does) and the overlay goes.
    app->menus() = Value{{"more", {{"title", "会员与更多"}}}};
    // The new title is taken up through this call, so it has to follow the assignment to the
    // menus.
    more()->reloadMenus();
    driver.advance(2);
    EXPECT_EQ(more()->title(), "会员与更多");
    // Looked up afresh, since the overlay may have been removed or merely faded out; either is
    // accepted.
    auto hud = std::dynamic_pointer_cast<ProgressHUD>(more()->view()->viewWithTag(ProgressHUD::kSearchOverlayTag));
    EXPECT_TRUE(!hud || hud->alpha() == 0);
}

// ---- about us ------------------------------------------------------------------------------------

std::shared_ptr<UIView> rowTitled(host::ScriptedDriver& driver, const std::string& title)
{
    // Null when no view shows the text, so a caller can test the result directly.
    return driver.find(host::ViewQuery::withText(title));
}

TEST_F(MoreTabTest, AboutUsShowsTheMenusRecordAndItsRowsCallMailAndOpenTheWebsite)
{
    launchOnMoreTab();
    // A copy of the record the app received. The expected texts below come from it rather than
    // from literals, except for the dialled number.
    const Value about = app->menus()["aboutus"];
    openEntry(More::kAboutUs);
    auto page = topAs<UsViewController>();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->title(), "关于我们");
    EXPECT_EQ(page->tableView()->numberOfRowsInSection(0), 4);
    EXPECT_EQ(page->tableView()->tableHeaderView()->frame().size.height, 95);
    // Centred in the 320-point width (55 + 210 + 55) and in the 95-point header (12.5 + 70 +
    // 12.5).
    EXPECT_EQ(page->ivLogo()->frame(), CGRectMake(55, 12.5, 210, 70));
    EXPECT_EQ(page->lDescription()->text(), about["description"].get<std::string>());
    for (const char* key : {"name", "phone", "email", "officialWebsite"})
        EXPECT_TRUE(rowTitled(driver, about[key].get<std::string>())) << key;
    driver.settle(2);  // the logo
    driver.advance(1);
    screenshot("about_us.png");

    // Phone: an alert with the number; "取消" does nothing, "呼叫" dials.
    const std::string phone = about["phone"];
    ASSERT_TRUE(driver.tap(host::ViewQuery::withText(phone)));
    ASSERT_EQ(alertMessages(), std::vector<std::string>{phone});
    auto alert = UIAlertView::visibleAlertViews()[0];
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "取消");
    EXPECT_EQ(alert->buttonTitleAtIndex(1), "呼叫");
    alert->clickButtonAtIndex(0);
    driver.advance(1);
    // Still empty after the cancel button, which shows that the number dialled further down comes
    // from the second alert alone.
    EXPECT_EQ(telephone::lastDialledNumber(), "");
    ASSERT_TRUE(driver.tap(host::ViewQuery::withText(phone)));
    UIAlertView::visibleAlertViews()[0]->clickButtonAtIndex(1);
    driver.advance(1);
    EXPECT_EQ(telephone::lastDialledNumber(), "4008001234");  // the dialable characters
    dismissAlerts();
    driver.advance(1);

    // E-mail: the composer, to the portal's address.
    ASSERT_TRUE(driver.tap(host::ViewQuery::withText(about["email"].get<std::string>())));
    driver.advance(1);
    auto composer = std::dynamic_pointer_cast<MFMailComposeViewController>(page->presentedViewController());
    ASSERT_TRUE(composer);
    EXPECT_EQ(composer->message().to, std::vector<std::string>{about["email"].get<std::string>()});
    // The composer covers the page, so it has to go before the website row can be tapped.
    page->dismissViewControllerAnimated_completion(false, nullptr);
    driver.advance(1);

    // Website: the in-app web page titled "官方网址".
    ASSERT_TRUE(driver.tap(host::ViewQuery::withText(about["officialWebsite"].get<std::string>())));
    driver.advance(1);
    auto web = topAs<WebViewController>();
    ASSERT_TRUE(web);
    EXPECT_EQ(web->title(), "官方网址");
    EXPECT_EQ(web->website(), about["officialWebsite"].get<std::string>());
}

TEST_F(MoreTabTest, AboutUsWithoutARecordSaysWhatIsMissing)
{
    launchOnMoreTab();
    struct Case {
        Value aboutus;
    } cases[] = {{Value()}, {Value{{"phone", ""}, {"officialWebsite", ""}, {"name", "只有名字"}}}};
    // No record at all and a record with blank fields must end in the same alerts. The second case
    // also has no e-mail, which is not tapped here.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.aboutus.dump());
        app->menus()["aboutus"] = c.aboutus;
        openEntry(More::kAboutUs);
        auto page = topAs<UsViewController>();
        ASSERT_TRUE(page);
        // Rows are reached by number because an empty value leaves no text to search for: row 1 is
        // the phone, row 3 the website.
        auto cell = std::dynamic_pointer_cast<MoreCell>(page->tableView()->cellForRowAtIndexPath({0, 1}));
        ASSERT_TRUE(cell);
        driver.tap(host::ScriptedDriver::centerOnScreen(*cell->button()));
        EXPECT_EQ(alertMessages(), std::vector<std::string>{"我们还没来得及提供联系电话哦～"});
        dismissAlerts();
        cell = std::dynamic_pointer_cast<MoreCell>(page->tableView()->cellForRowAtIndexPath({0, 3}));
        driver.tap(host::ScriptedDriver::centerOnScreen(*cell->button()));
        EXPECT_EQ(alertMessages(), std::vector<std::string>{"我们还没来得及提供官网地址哦～"});
        dismissAlerts();
        // The alert is the whole answer: no web page was pushed over this one.
        EXPECT_EQ(top(), page);
        tapBack();
    }
    // An address without a scheme gets "http://"; https stays.
    for (const auto& [given, opened] :
         {std::pair<std::string, std::string>{"www.tea.example", "http://www.tea.example"},
          {"https://tea.example/a", "https://tea.example/a"}}) {
        // Replaced before the page is opened, so each turn gets a new page showing this address.
        app->menus()["aboutus"] = Value{{"officialWebsite", given}};
        openEntry(More::kAboutUs);
        auto page = topAs<UsViewController>();
        auto cell = std::dynamic_pointer_cast<MoreCell>(page->tableView()->cellForRowAtIndexPath({0, 3}));
        driver.tap(host::ScriptedDriver::centerOnScreen(*cell->button()));
        driver.advance(1);
        auto web = topAs<WebViewController>();
        ASSERT_TRUE(web) << given;
        EXPECT_EQ(web->website(), opened);
        // Two steps back, from the web page to about us and from there to the grid, where the next
        // turn's openEntry starts.
        tapBack();
        tapBack();
    }
}

TEST_F(MoreTabTest, TheAlliancePageShowsTheBundlesPictureAndTextWithoutRows)
{
    launchOnMoreTab();
    openEntry(More::kAlliance);
    auto page = topAs<UsViewController>();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->title(), "联盟认证");
    EXPECT_EQ(page->tableView()->numberOfRowsInSection(0), 0);
    EXPECT_EQ(page->tableView()->tableHeaderView()->frame().size.height, 110);
    // Centred across as on the about-us page but 15 points lower, in a header 15 points taller:
    // 27.5 + 70 leaves the same 12.5 below.
    EXPECT_EQ(page->ivLogo()->frame(), CGRectMake(55, 27.5, 210, 70));
    EXPECT_TRUE(page->ivLogo()->imageView()->image());
    EXPECT_NE(page->lDescription()->text().find("联盟认证说明"), std::string::npos);
    // The label has to grow with its text; a height fixed for a single line would fail here.
    EXPECT_GT(page->lDescription()->frame().size.height, 100);  // several lines
    screenshot("alliance.png");
}

// ---- the settings-row cell ----------------------------------------------------------------------

struct CellListener : MoreCellDelegate {
    // Plain pointers, kept only to count the taps and compare identity; the fixture owns the cell.
    std::vector<MoreCell*> taps;
    void buttonClickedInMoreCell(MoreCell* cell) override { taps.push_back(cell); }
};

// Puts a single cell in a window of its own, with no app launch and no table, so the tests set the
// row, mark and accessory directly and tap through the driver.
class MoreCellTest : public MemberTest {
protected:
    MoreCellTest()
    {
        window = alloc<UIWindow>();
        window->initWithFrame(CGRectMake(0, 0, 320, 480));
        window->makeKeyAndVisible();
        cell = alloc<MoreCell>();
        cell->initWithHeight_style_reuseIdentifier(54, UITableViewCellStyle::Default, "moreCell");
        // With its top at 100 and a height of 54, the cell's middle line is at y = 127, which the
        // switch test below taps.
        cell->setFrame(CGRectMake(0, 100, 320, 54));
        cell->setDelegate(listener);
        window->addSubview(cell);
    }
    void tapButton() { driver.tap(host::ScriptedDriver::centerOnScreen(*cell->button())); }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<MoreCell> cell;
    // Declared last, yet created before the constructor's body runs, so setDelegate there already
    // receives a live listener.
    std::shared_ptr<CellListener> listener = std::make_shared<CellListener>();
};

TEST_F(MoreCellTest, ATapReportsTheCellOnlyOnceItKnowsItsRow)
{
    // The cell has no index path yet, so this tap must go unreported.
    tapButton();
    EXPECT_TRUE(listener->taps.empty());
    cell->setIndexPath({0, 2});
    tapButton();
    ASSERT_EQ(listener->taps.size(), 1u);
    EXPECT_EQ(listener->taps[0], cell.get());
    EXPECT_EQ(cell->indexPath()->row, 2);
}

TEST_F(MoreCellTest, TheNewMarkShowsAndHides)
{
    EXPECT_EQ(cell->ivNew()->alpha(), 0);
    cell->setNewable(true);
    EXPECT_EQ(cell->ivNew()->alpha(), 1);
    // Setting the same value again must leave the mark showing rather than flip it.
    cell->setNewable(true);
    EXPECT_EQ(cell->ivNew()->alpha(), 1);
    cell->setNewable(false);
    EXPECT_EQ(cell->ivNew()->alpha(), 0);
}

TEST_F(MoreCellTest, AccessoriesByKind)
{
    // Without a row the cell reports no taps, and the counts below would stay at zero.
    cell->setIndexPath({0, 0});
    const CGRect button = cell->button()->frame();
    // A picture: centred 24 left of the button's right edge; a tap on it still reaches the delegate.
    auto picture = alloc<UIImageView>();
    picture->initWithFrame(CGRectMake(0, 0, 10, 16));
    cell->setAccessoryView(picture);
    // The 5 and 8 are half the picture's width and height, and 27 is half the cell's height of 54.
    // The picture's own origin is replaced and its size kept.
    EXPECT_EQ(picture->frame(), CGRectMake(CGRectGetMaxX(button) - 24 - 5, 27 - 8, 10, 16));
    driver.tap(host::ScriptedDriver::centerOnScreen(*picture));
    EXPECT_EQ(listener->taps.size(), 1u);

    // A switch: right-aligned 10 inside; the row surface reports nothing, the switch still toggles.
    auto toggle = alloc<UISwitch>();
    toggle->initWithFrame(CGRectMake(0, 0, 79, 27));
    cell->setAccessoryView(toggle);
    // The width is read back from the switch instead of taken as the 79 passed in, so the check
    // holds even if the control sets its own size.
    EXPECT_EQ(toggle->frame().origin.x, CGRectGetMaxX(button) - 10 - toggle->frame().size.width);
    EXPECT_EQ(picture->superview(), nullptr);  // only the second accessory is left
    // On the cell's middle line but far left of the switch, so it lands on the row surface. The
    // count stays at the 1 left by the picture's tap.
    driver.tap(CGPointMake(60, 127));
    EXPECT_EQ(listener->taps.size(), 1u);
    const bool was = toggle->isOn();
    driver.tap(host::ScriptedDriver::centerOnScreen(*toggle));
    EXPECT_NE(toggle->isOn(), was);

    // Any other view is not visible.
    auto other = alloc<UIView>();
    other->initWithFrame(CGRectMake(0, 0, 30, 30));
    cell->setAccessoryView(other);
    // It is hidden by an empty frame, not refused: accessoryView() still returns it.
    EXPECT_EQ(other->frame(), CGRectZero);
    EXPECT_EQ(cell->accessoryView(), other);
}

}  // namespace
