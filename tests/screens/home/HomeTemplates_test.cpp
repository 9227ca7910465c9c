// The home templates that the setting home_template puts in tab 0, with the client launched
// against peers/: the template without section labels (picture-and-caption tiles, news rows at
// rest), template 1 (icon tiles, small shop tiles, hot products before the recommended shops) and
// the professional template (the topic carousel and the special-topic page).
#include "HomeTabFixture.h"
#include "data/KXCache.h"
#include "screens/home/HomepageViewControllerDetail_Professional.h"
#include "screens/home/HomepageViewController_Professional.h"
#include "screens/home/HomepageViewController_Shop.h"
#include "screens/home/HomepageViewController_Shop_Template1.h"
#include "screens/pages/DetailViewController_Shop.h"
#include "screens/pages/ShopViewController_Shop.h"
#include "tests/app/ScreenPixels.h"
#include "tests/ui/UiTestSupport.h"

#include <gmock/gmock.h>

namespace {

using ::testing::ElementsAre;

class HomeTemplateTest : public HomeTabTest {
protected:
    ~HomeTemplateTest() override { ::unsetenv("TRADEPORTAL_HOME_TEMPLATE"); }
    void useTemplate(const char* name) { ::setenv("TRADEPORTAL_HOME_TEMPLATE", name, 1); }

    template <class T> std::shared_ptr<T> screen() const
    {
        return std::dynamic_pointer_cast<T>(root<UIViewController>(0));
    }

    // Taps the bar's back button of the page on top of tab 0 and lets the pop finish.
    void tapBack()
    {
        auto backButton = navtest::barLeftView(*home());
        ASSERT_TRUE(backButton);
        driver.tap(host::ScriptedDriver::centerOnScreen(*backButton));
        driver.advance(1);
    }

    // Pushes the home table up, a finger's drag at a time, until `view` lies above the strip.
    void bringAboveStrip(const UIView& view)
    {
        host::ScriptedDriver::DragOptions still;
        still.fling = false;
        for (int i = 0; i < 6 && host::ScriptedDriver::centerOnScreen(view).y > 400; ++i) {
            driver.drag(host::ScriptedDriver::centerOnScreen(*home()->tableView()), 0, -120, still);
            driver.advance(1);
        }
        ASSERT_LE(host::ScriptedDriver::centerOnScreen(view).y, 400);
    }

    // The portal requests of one operation received since the last call.
    std::vector<peers::RecordedRequest> requestsOf(const std::string& operate)
    {
        std::vector<peers::RecordedRequest> out;
        for (auto& r : portalRequests())
            if (r.operate == operate)
                out.push_back(r);
        return out;
    }
};

std::vector<CGRect> framesOf(const std::vector<std::shared_ptr<LinkerView>>& tiles)
{
    std::vector<CGRect> out;
    for (const auto& t : tiles)
        out.push_back(t->frame());
    return out;
}

// ---- the template without section labels ----------------------------------------------------------

TEST_F(HomeTemplateTest, NoLabelsListsTheNewsAndTilesWithoutCaptions)
{
    useTemplate("no_labels");
    startPeers();
    launch();
    ASSERT_TRUE(waitForMenus());
    fadeCover();
    auto h = screen<HomepageViewController_Shop>();
    ASSERT_TRUE(h);
    ASSERT_TRUE(driver.waitFor([&] { return !h->shopLinkers().empty() && !h->dataSourceForTable().empty(); }));

    // Four shortcuts from peers: two rows under the top pager; no captions or lines.
    EXPECT_EQ(h->tableHeadView()->frame().size.height, 2 * 61 + 131);
    EXPECT_THAT(framesOf(h->shortcutLinkers()),
                ElementsAre(CGRectMake(4, 135, 154, 57), CGRectMake(4, 196, 154, 57), CGRectMake(162, 135, 154, 57),
                            CGRectMake(162, 196, 154, 57)));
    EXPECT_EQ(h->shortcutLinkers()[0]->label()->text(), "今日头条");
    EXPECT_TRUE(driver.findAll(host::ViewQuery::withText("今日热门")).empty());
    EXPECT_TRUE(driver.findAll(host::ViewQuery::withText("商铺推荐")).empty());
    // Every recommended shop gets a tile; the bottom pager stays at the top of the footer.
    const std::size_t shops = h->dataSourceForRecommendedShops().size();
    EXPECT_EQ(h->shopLinkers().size(), shops);
    EXPECT_EQ(h->tableFootView()->frame().size.height, double((shops + 1) / 2) * 61 + 53);
    EXPECT_EQ(h->flowView()->frame(), CGRectMake(4, 4, 312, 49));
    EXPECT_EQ(h->tableView()->frame(), CGRectMake(0, 0, 320, 480 - 44 - 49 - 20 - 4));
    // At rest the news of the first news menu item are the rows.
    EXPECT_EQ(h->tableView()->numberOfRowsInSection(0), long(h->dataSourceForTable().size()));
    headless.renderFrame();
    driver.settle(10, 0.5);
    screenshot("home_no_labels.png");

    // A news row opens its item's page with the strip slid away; the bar's back button comes back.
    auto cell = h->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow_inSection(0, 0));
    ASSERT_TRUE(cell);
    driver.tap(host::ScriptedDriver::centerOnScreen(*cell));
    driver.advance(1);
    auto stack = navtest::stackOf(*h);
    ASSERT_EQ(stack.size(), 2u);
    auto page = std::dynamic_pointer_cast<DetailViewController_Shop>(stack.back());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->type(), DetailTypeNews);
    EXPECT_EQ(page->detail(), h->dataSourceForTable()[0]);
    EXPECT_EQ(stripFrameY(), "480");
    tapBack();
    EXPECT_EQ(navtest::stackOf(*h).size(), 1u);
    EXPECT_EQ(stripFrameY(), "427");

    // The news tile follows its mapping to the news tab.
    driver.tap(host::ScriptedDriver::centerOnScreen(*h->shortcutLinkers()[0]));
    driver.advance(1);
    EXPECT_EQ(app->splashMenu()->frontTab(), 4);
}

TEST_F(HomeTemplateTest, NoLabelsTilesFollowTheirPositionsColoursAndLevels)
{
    useTemplate("no_labels");
    struct Case {
        int shortcuts;
        std::initializer_list<const char*> levels;
        double header, footer;
    } cases[] = {
        {0, {}, 131, 53},
        {3, {"4", "3", "1"}, 2 * 61 + 131, 2 * 61 + 53},
        {6, {"0", "2"}, 3 * 61 + 131, 61 + 53},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shortcuts);
        writeCopy("recommended_shops", shops(c.levels));
        launchOffline(menusWithShortcuts(shortcuts(c.shortcuts)));
        ASSERT_TRUE(settleHome());
        auto h = screen<HomepageViewController_Shop>();
        ASSERT_TRUE(h);
        EXPECT_EQ(h->tableHeadView()->frame().size.height, c.header);
        EXPECT_EQ(h->tableFootView()->frame().size.height, c.footer);
        ASSERT_EQ(h->shortcutLinkers().size(), std::size_t(c.shortcuts));
        ASSERT_EQ(h->shopLinkers().size(), c.levels.size());
        for (std::size_t i = 0; i < h->shortcutLinkers().size(); ++i) {
            auto tile = h->shortcutLinkers()[i];
            // Entries from the fifth on lie on the tiles of entries 0 and 1, with their indices.
            EXPECT_EQ(tile->index(), long(i % 4));
            EXPECT_EQ(tile->type(), HomepageViewController_Shop::kShortcutTile);
            // wSide: the picture left on even positions, right on odd ones.
            EXPECT_EQ(tile->imageView()->frame().origin.x, i % 2 == 0 ? 0 : 77);
            EXPECT_EQ(tile->label()->text(), "捷径" + std::to_string(i));
        }
        if (c.shortcuts == 6) {
            EXPECT_EQ(h->shortcutLinkers()[4]->frame(), h->shortcutLinkers()[0]->frame());
        }
        if (c.levels.size() == 3) {
            EXPECT_THAT(
                framesOf(h->shopLinkers()),
                ElementsAre(CGRectMake(4, 57, 154, 57), CGRectMake(162, 57, 154, 57), CGRectMake(4, 118, 154, 57)));
            // The third tile starts the second row: picture on the right.
            EXPECT_EQ(h->shopLinkers()[2]->imageView()->frame().origin.x, 77);
            // Diamond, gold, and level 1 hides the mark.
            EXPECT_EQ(h->shopLinkers()[0]->ivAuthenticated()->image(),
                      UIImage::imageNamed("商铺-会员等级-钻石-2-0@2x"));
            EXPECT_EQ(h->shopLinkers()[1]->ivAuthenticated()->image(),
                      UIImage::imageNamed("商铺-会员等级-黄金-2-0@2x"));
            EXPECT_EQ(h->shopLinkers()[2]->ivAuthenticated()->alpha(), 0);
            EXPECT_EQ(h->shopLinkers()[0]->ivAuthenticated()->alpha(), 1);
            EXPECT_EQ(h->shopLinkers()[0]->backgroundColor(),
                      UIColor::colorWithRed_green_blue_alpha(98.0 / 255, 125.0 / 255, 190.0 / 255, 1));
        }
        if (c.levels.size() == 2) {
            // Levels 0 and 2: the silver mark, shown.
            EXPECT_EQ(h->shopLinkers()[0]->ivAuthenticated()->image(),
                      UIImage::imageNamed("商铺-会员等级-白银-2-0@2x"));
            EXPECT_EQ(h->shopLinkers()[0]->ivAuthenticated()->alpha(), 1);
        }
        // A shortcut without a mapping does nothing; a shop tile opens the shop.
        fadeCover();
        if (!h->shortcutLinkers().empty()) {
            driver.tap(host::ScriptedDriver::centerOnScreen(*h->shortcutLinkers()[0]));
            driver.advance(1);
            EXPECT_EQ(app->splashMenu()->frontTab(), 0);
            EXPECT_EQ(navtest::stackOf(*h).size(), 1u);
        }
        if (!h->shopLinkers().empty()) {
            // The footer's tiles come out from under the strip.
            bringAboveStrip(*h->shopLinkers().back());
            driver.tap(host::ScriptedDriver::centerOnScreen(*h->shopLinkers().back()));
            driver.advance(1);
            auto page = std::dynamic_pointer_cast<ShopViewController_Shop>(navtest::stackOf(*h).back());
            ASSERT_TRUE(page);
            EXPECT_EQ(page->shop()["name"], "离线商铺" + std::to_string(c.levels.size() - 1));
            tapBack();
            EXPECT_EQ(navtest::stackOf(*h).size(), 1u);
        }
    }
}

TEST_F(HomeTemplateTest, NoLabelsSearchReplacesTheNewsRowsUntilCancelled)
{
    useTemplate("no_labels");
    const Value news = Value::array({{{"id", "n1"}, {"title", "离线资讯一"}}, {{"id", "n2"}, {"title", "离线资讯二"}}});
    writeCopy("news/首页", news);
    launchOffline(menusWithShortcuts(shortcuts(0)));
    auto h = screen<HomepageViewController_Shop>();
    ASSERT_TRUE(h);
    // Without a connection the stored news are the rows.
    ASSERT_TRUE(driver.waitFor([&] { return h->dataSourceForTable() == news; }));
    EXPECT_EQ(h->tableView()->numberOfRowsInSection(0), 2);
    fadeCover();
    h->willSearch(nullptr);
    driver.advance(1);
    EXPECT_EQ(h->searchState(), HomepageViewController_Shop_Template2::kHistory);
    EXPECT_EQ(h->tableView_numberOfRowsInSection(h->tableView().get(), 0), long(h->dataSourceForHistory().size()));
    ASSERT_TRUE(driver.tap(host::ViewQuery::withText("取消")));
    driver.advance(1);
    EXPECT_EQ(h->searchState(), HomepageViewController_Shop_Template2::kResting);
    EXPECT_EQ(h->tableView_numberOfRowsInSection(h->tableView().get(), 0), 2);
}

// ---- template 1 -------------------------------------------------------------------------------------

TEST_F(HomeTemplateTest, Template1AsksForHotProductsBeforeTheRecommendedShops)
{
    useTemplate("template1");
    startPeers();
    launch();
    ASSERT_TRUE(waitForMenus());
    fadeCover();
    auto h = screen<HomepageViewController_Shop_Template1>();
    ASSERT_TRUE(h);
    ASSERT_TRUE(driver.waitFor([&] { return !h->temp1ShopTiles().empty() && !h->hotProductButtons().empty(); }, 20));
    ASSERT_TRUE(settleHome());

    // The hot products, without a page, then the recommended shops once they have arrived.
    std::vector<std::string> order;
    Value hotArgs;
    for (const auto& r : portalRequests()) {
        if (r.operate == "gqlist" && r.args.contains("ifcommend")) {
            order.push_back("gqlist");
            hotArgs = r.args;
        } else if (r.operate == "shopinfo" && r.args["top"] == "1") {
            order.push_back("shopinfo");
        }
    }
    EXPECT_THAT(order, ElementsAre("gqlist", "shopinfo"));
    EXPECT_EQ(hotArgs["type"], "0");
    EXPECT_EQ(hotArgs["stype"], "0");
    EXPECT_EQ(hotArgs["ifcommend"], "1");
    EXPECT_FALSE(hotArgs.contains("page"));

    // Four icon tiles without captions; the shop row, the hot products and the pager below them.
    EXPECT_EQ(h->shortcutTiles().size(), 4u);
    EXPECT_EQ(h->shortcutTiles()[3]->frame(), CGRectMake(162, 200, 152, 57));
    EXPECT_EQ(h->shortcutTiles()[0]->layer().cornerRadius(), 6);
    EXPECT_TRUE(driver.findAll(host::ViewQuery::withText("今日热门")).empty());
    const std::size_t shops = h->dataSourceForRecommendedShops().size();
    EXPECT_EQ(h->temp1ShopTiles().size(), shops);
    EXPECT_EQ(h->temp1ShopTiles()[1]->frame(), CGRectMake(85.5, 10, 72.5, 73));
    EXPECT_EQ(h->tableFootView()->frame().size.height, double((shops + 1) / 2) * 61 + 127);
    const std::size_t hot = std::min<std::size_t>(h->dataSourceForHotProduct().size(), 3);
    EXPECT_EQ(h->hotProductButtons().size(), hot);
    EXPECT_EQ(h->hotProductButtons()[0]->tag(), 1300);
    EXPECT_EQ(h->flowView()->frame(), CGRectMake(4, 194, 312, 49));
    EXPECT_EQ(h->flowViewTop()->frame(), CGRectMake(9, 9, 302, 122));
    EXPECT_TRUE(driver.find(host::ViewQuery::withText(h->dataSourceForHotProduct()[0]["name"].get<std::string>())));
    headless.renderFrame();
    driver.settle(10, 0.5);
    screenshot("home_template1.png");
    // Each shop's name is white on the lower band of the default logo, which must let it be read.
    const gfx::Image shot = driver.screenshot();
    for (const auto& tile : h->temp1ShopTiles()) {
        auto title = tile->lTitle();
        ASSERT_FALSE(title->text().empty());
        ASSERT_EQ(title->textColor(), UIColor::whiteColor());
        const auto band = screen_pixels::commonestColour(shot, title->convertRect_toView(title->bounds(), nullptr));
        EXPECT_GE(screen_pixels::contrast(band, {255, 255, 255, 255}), 4.5) << title->text();
    }

    // A hot product opens the product page; a shop tile the shop page; back brings the strip.
    // The hot products lie under the strip until the page is pushed up.
    bringAboveStrip(*h->hotProductButtons().back());
    driver.tap(host::ScriptedDriver::centerOnScreen(*h->hotProductButtons().back()));
    driver.advance(1);
    auto product = std::dynamic_pointer_cast<DetailViewController_Shop>(navtest::stackOf(*h).back());
    ASSERT_TRUE(product);
    EXPECT_EQ(product->type(), DetailTypeProduct);
    EXPECT_EQ(product->detail(), h->dataSourceForHotProduct()[hot - 1]);
    EXPECT_EQ(stripFrameY(), "480");
    tapBack();
    EXPECT_EQ(stripFrameY(), "427");
    driver.tap(host::ScriptedDriver::centerOnScreen(*h->temp1ShopTiles()[0]));
    driver.advance(1);
    auto shop = std::dynamic_pointer_cast<ShopViewController_Shop>(navtest::stackOf(*h).back());
    ASSERT_TRUE(shop);
    EXPECT_EQ(shop->shop(), h->dataSourceForRecommendedShops()[0]);
    tapBack();
    EXPECT_EQ(navtest::stackOf(*h).size(), 1u);

    // The news icon tile follows its mapping.
    driver.tap(host::ScriptedDriver::centerOnScreen(*h->shortcutTiles()[0]));
    driver.advance(1);
    EXPECT_EQ(app->splashMenu()->frontTab(), 4);
}

TEST_F(HomeTemplateTest, Template1WithoutHotProductsAsksForNoShopsAndReadsNoCopy)
{
    useTemplate("template1");
    writeCopy("recommended_shops", shops({"4", "3"}));
    startPeers();
    addFault("gqlist", peers::FaultKind::Drop, 0);
    launch();
    ASSERT_TRUE(waitForMenus());
    auto h = screen<HomepageViewController_Shop_Template1>();
    ASSERT_TRUE(h);
    // The failure also cancels the screen's other requests (one request centre); the adverts
    // and the news do not matter here.
    ASSERT_TRUE(driver.waitFor([&] { return server->requests().since(0).size() > 0; }, 20));
    ASSERT_TRUE(settleHome());
    for (const auto& r : portalRequests())
        EXPECT_FALSE(r.operate == "shopinfo" && r.args["top"] == "1");
    EXPECT_TRUE(h->temp1ShopTiles().empty());
    EXPECT_TRUE(h->hotProductButtons().empty());
    EXPECT_EQ(h->flowView()->frame(), CGRectMake(9, 146, 302, 49));
}

TEST_F(HomeTemplateTest, Template1ResultRowsAre66PointsHigh)
{
    useTemplate("template1");
    launchOffline(menusWithShortcuts(shortcuts(0)));
    auto h = screen<HomepageViewController_Shop_Template1>();
    ASSERT_TRUE(h);
    h->willSearch(nullptr);
    driver.advance(1);
    auto results = h->search()->resultsTable();
    ASSERT_TRUE(results);
    EXPECT_EQ(
        h->search()->tableView_heightForRowAtIndexPath(results.get(), NSIndexPath::indexPathForRow_inSection(0, 0)),
        37.0);
    h->search()->setSearchState(ListSearch::kResults);
    EXPECT_EQ(
        h->search()->tableView_heightForRowAtIndexPath(results.get(), NSIndexPath::indexPathForRow_inSection(0, 0)),
        66.0);
}

// ---- the professional template and the special-topic page ---------------------------------------------

class ProfessionalTest : public HomeTemplateTest {
protected:
    std::shared_ptr<HomepageViewController_Professional> launchProfessional()
    {
        useTemplate("professional");
        startPeers();
        launch();
        EXPECT_TRUE(waitForMenus());
        fadeCover();
        return screen<HomepageViewController_Professional>();
    }

    static std::shared_ptr<TurnwheelImageView> pictureOf(const std::shared_ptr<UIView>& item)
    {
        if (!item)
            return nullptr;
        for (const auto& v : item->subviews())
            if (auto picture = std::dynamic_pointer_cast<TurnwheelImageView>(v))
                return picture;
        return nullptr;
    }
    // Once every card of the carousel shows a picture from the image cache.
    bool waitForPictures(CarouselView& carousel)
    {
        return driver.waitFor(
            [&] {
                for (long i = 0; i < carousel.numberOfItems(); ++i) {
                    auto picture = pictureOf(carousel.itemViewAtIndex(i));
                    if (picture && picture->indicatorView()->alpha() != 0)
                        return false;
                }
                return KXImageLoadingOperation::loadsInFlight() == 0;
            },
            20);
    }
    std::shared_ptr<HomepageViewControllerDetail_Professional> topicPage(UIViewController& from)
    {
        auto stack = navtest::stackOf(from);
        return stack.size() == 2 ? std::dynamic_pointer_cast<HomepageViewControllerDetail_Professional>(stack.back())
                                 : nullptr;
    }
    std::string imageCache() const { return KXCache::sharedCache()->pathFor(KXCacheFolderCacheImages); }
};

TEST_F(ProfessionalTest, TheTopicCarouselTurnsByDragAndOpensTheCentredTopic)
{
    useTemplate("professional");
    startPeers();
    // The first card's picture is held back until the card has been looked at.
    peers::Fault stall;
    stall.target = "/pictures/topic/1.jpg";
    stall.kind = peers::FaultKind::Stall;
    stall.times = 1;
    server->faults().add(stall);
    launch();
    ASSERT_TRUE(waitForMenus());
    fadeCover();
    auto h = screen<HomepageViewController_Professional>();
    ASSERT_TRUE(h);
    auto carousel = h->carousel();
    ASSERT_EQ(carousel->numberOfItems(), 3);
    EXPECT_EQ(carousel->type(), CarouselType::CoverFlow);
    EXPECT_EQ(h->titleLabel()->text(), "龙井之乡");
    EXPECT_EQ(h->label()->text(), "1/3");
    // No request of its own: no adverts, news or shops.
    for (const auto& r : portalRequests()) {
        EXPECT_FALSE(r.operate == "shopinfo" && r.args["top"] == "1");
        EXPECT_FALSE(r.operate == "gqlist" && r.args.contains("ifcommend"));
    }
    // Uncached cards spin until their pictures are stored, then are rebuilt with them.
    auto first = pictureOf(carousel->itemViewAtIndex(0));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->indicatorView()->alpha(), 1);
    EXPECT_TRUE(first->holdsDelegate());
    // A release frees only the requests that have arrived: the picture's may still be on its way.
    ASSERT_TRUE(driver.waitFor([&] {
        for (const auto& r : server->requests().since(0))
            if (r.path == "/pictures/topic/1.jpg")
                return true;
        return false;
    }));
    server->releaseStalled();
    ASSERT_TRUE(waitForPictures(*carousel));
    auto rebuilt = pictureOf(carousel->itemViewAtIndex(0));
    EXPECT_NE(rebuilt, first);
    EXPECT_EQ(rebuilt->indicatorView()->alpha(), 0);
    EXPECT_FALSE(rebuilt->holdsDelegate());
    EXPECT_NE(rebuilt->imageView()->image(), UIImage::imageNamed(TurnwheelImageView::kPlaceholder));
    EXPECT_TRUE(
        files::exists(imageCache() + "/" +
                      KXImageLoadingOperation::savingPathForImageUrl(server->baseUrl() + "/pictures/topic/1.jpg")));
    driver.advance(1);
    headless.renderFrame();
    screenshot("home_professional.png");

    // A drag to the left brings the next topic to the centre; the carousel settles on the clock.
    host::ScriptedDriver::DragOptions still;
    still.fling = false;
    driver.drag(host::ScriptedDriver::centerOnScreen(*carousel), -150, 0, still);
    driver.advance(2);
    EXPECT_EQ(carousel->currentItemIndex(), 1);
    EXPECT_EQ(h->titleLabel()->text(), "普洱溯源");
    EXPECT_EQ(h->label()->text(), "2/3");

    // A tap on a side card brings it to the centre and opens nothing.
    auto side = carousel->itemViewAtIndex(2);
    driver.tap(host::ScriptedDriver::centerOnScreen(*pictureOf(side)));
    driver.advance(2);
    EXPECT_EQ(carousel->currentItemIndex(), 2);
    EXPECT_EQ(h->label()->text(), "3/3");
    EXPECT_FALSE(topicPage(*h));

    // The centred card opens its topic's page with the strip slid away; back slides it in.
    driver.tap(host::ScriptedDriver::centerOnScreen(*pictureOf(carousel->itemViewAtIndex(2))));
    driver.advance(1);
    auto page = topicPage(*h);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->title(), "紫砂名家");
    EXPECT_EQ(stripFrameY(), "480");
    ASSERT_TRUE(driver.waitFor([&] { return page->dataSourceForContent().is_array(); }));
    auto asked = requestsOf("GetSpecialTopic");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].args["id"], "3");
    tapBack();
    EXPECT_FALSE(topicPage(*h));
    EXPECT_EQ(stripFrameY(), "427");
}

TEST_F(ProfessionalTest, TheTopicPageShowsItsPagesAndTheClosingCardFollowsTheMapping)
{
    auto h = launchProfessional();
    ASSERT_TRUE(h);
    ASSERT_TRUE(waitForPictures(*h->carousel()));
    driver.tap(host::ScriptedDriver::centerOnScreen(*pictureOf(h->carousel()->itemViewAtIndex(0))));
    driver.advance(1);
    auto page = topicPage(*h);
    ASSERT_TRUE(page);
    ASSERT_TRUE(driver.waitFor([&] { return page->carousel()->numberOfItems() == 5; }));
    auto carousel = page->carousel();
    EXPECT_EQ(carousel->type(), CarouselType::Linear);
    // Four pages and the closing card: counters 1/5 to 4/5, each with its page's text.
    EXPECT_TRUE(driver.find(host::ViewQuery::withText("1/5")));
    EXPECT_TRUE(driver.find(host::ViewQuery::withText("专题第1页：走进茶乡，品味好茶。")));
    ASSERT_TRUE(waitForPictures(*carousel));
    driver.advance(1);
    headless.renderFrame();
    screenshot("special_topic.png");

    // Drag to the closing card; its button pops the page, shows the strip at once and follows
    // the first topic's mapping (the supply and demand tab).
    for (int i = 0; i < 4; ++i) {
        driver.drag(CGPointMake(160, 200), -200, 0);
        driver.advance(2);
    }
    EXPECT_EQ(carousel->currentItemIndex(), 4);
    EXPECT_TRUE(driver.find(host::ViewQuery::withText("更多 “龙井之乡” 相关的内容等你品鉴")));
    driver.advance(1);
    headless.renderFrame();
    screenshot("special_topic_more.png");
    ASSERT_TRUE(driver.tap(host::ViewQuery::withTag(HomepageViewControllerDetail_Professional::kMoreButtonTag)));
    driver.advance(1);
    EXPECT_FALSE(topicPage(*h));
    EXPECT_EQ(app->splashMenu()->frontTab(), 1);
}

TEST_F(ProfessionalTest, ATopicWithoutMappingOrPagesShowsNoLinkAndNoCard)
{
    auto h = launchProfessional();
    ASSERT_TRUE(h);
    // The second topic has no mapping: its closing button does nothing.
    driver.tap(host::ScriptedDriver::centerOnScreen(*pictureOf(h->carousel()->itemViewAtIndex(0))));
    driver.advance(1);
    auto page = topicPage(*h);
    ASSERT_TRUE(page);
    page->setDicMaticContent({{"id", "2"}, {"theme_name", "普洱溯源"}});
    page->submit(nullptr);
    driver.advance(1);
    EXPECT_EQ(topicPage(*h), page);
    EXPECT_EQ(stripFrameY(), "480");
    tapBack();

    // A topic the portal has no pages for: no card, not even the closing one.
    Value topics = app->menus()["topic"]["Info"];
    page = alloc<HomepageViewControllerDetail_Professional>();
    page->initWithTitle("空专题");
    page->setDicMaticContent({{"id", "99"}});
    page->view();
    ASSERT_TRUE(driver.waitFor([&] { return page->dataSourceForContent().is_array(); }));
    EXPECT_EQ(page->carousel()->numberOfItems(), 0);
    // A failed request leaves the carousel empty and the overlay gone. The pages before have
    // their answers first, and what they asked is read away: a request of theirs still on its way
    // would take the fault, and the page below would be answered in full.
    ASSERT_TRUE(settleHome());
    requestsOf("GetSpecialTopic");
    addFault("GetSpecialTopic", peers::FaultKind::Flag0, 1);
    auto failed = alloc<HomepageViewControllerDetail_Professional>();
    failed->initWithTitle("失败");
    failed->setDicMaticContent(topics[0]);
    failed->view();
    ASSERT_TRUE(driver.waitFor([&] { return requestsOf("GetSpecialTopic").size() == 1; }));
    ASSERT_TRUE(settleHome());
    EXPECT_EQ(failed->carousel()->numberOfItems(), 0);
    EXPECT_TRUE(failed->dataSourceForContent().is_null());
}

TEST_F(ProfessionalTest, TheSearchMovesTheCarouselAsideAndASecondMenuReloadKeepsTheTopics)
{
    auto h = launchProfessional();
    ASSERT_TRUE(h);
    ASSERT_TRUE(waitForPictures(*h->carousel()));
    const Value topics = h->dataSourceForMenu();
    ASSERT_EQ(topics.size(), 3u);

    // The magnifier brings the bar in; the carousel leaves to the right, it and both labels
    // transparent, and the strip slides away.
    ASSERT_TRUE(h->bSearch());
    driver.tap(host::ScriptedDriver::centerOnScreen(*h->bSearch()));
    driver.advance(1);
    EXPECT_EQ(h->searchState(), HomepageViewController_Shop_Template2::kHistory);
    EXPECT_EQ(h->carousel()->frame().origin.x, 320);
    EXPECT_EQ(h->carousel()->alpha(), 0);
    EXPECT_EQ(h->titleLabel()->alpha(), 0);
    EXPECT_EQ(h->label()->alpha(), 0);
    EXPECT_EQ(stripFrameY(), "480");
    ASSERT_TRUE(driver.tap(host::ViewQuery::withText("取消")));
    driver.advance(1);
    EXPECT_EQ(h->searchState(), HomepageViewController_Shop_Template2::kResting);
    EXPECT_EQ(h->carousel()->frame().origin.x, 0);
    EXPECT_EQ(h->carousel()->alpha(), 1);
    EXPECT_EQ(h->titleLabel()->alpha(), 1);
    EXPECT_EQ(h->label()->alpha(), 1);
    EXPECT_EQ(stripFrameY(), "427");

    // Other topics in a later menu configuration: the first list stays, the carousel reloads.
    app->menus()["topic"]["Info"] = Value::array({{{"theme_name", "别的专题"}, {"theme_img", ""}, {"id", "9"}}});
    h->reloadMenus();
    driver.advance(1);
    EXPECT_EQ(h->dataSourceForMenu(), topics);
    EXPECT_EQ(h->carousel()->numberOfItems(), 3);
    EXPECT_EQ(h->menuReloads(), 2);
}

TEST_F(ProfessionalTest, WithoutTopicsTheCarouselIsEmptyAndTheLabelsStayBlank)
{
    useTemplate("professional");
    launchOffline(menusWithShortcuts(shortcuts(0)));
    auto h = screen<HomepageViewController_Professional>();
    ASSERT_TRUE(h);
    EXPECT_EQ(h->carousel()->numberOfItems(), 0);
    EXPECT_EQ(h->titleLabel()->text(), "");
    EXPECT_EQ(h->label()->text(), "");
}

TEST_F(ProfessionalTest, ATopicPictureAnsweredWithAnErrorIsNotCachedAndThePlaceholderStays)
{
    struct Case {
        const char* name;
        int status;
        const char* contentType;
        std::string body;
    } cases[] = {
        {"404 with a picture", 404, "image/png", uitest::pngBytes(40, 40)},
        {"html page", 200, "text/html", "<html><body>not here</body></html>"},
    };
    useTemplate("professional");
    startPeers();
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.name);
        server->faults().clear();
        peers::Fault fault;
        fault.target = "/pictures/topic/*";
        fault.kind = peers::FaultKind::Reply;
        fault.status = c.status;
        fault.contentType = c.contentType;
        fault.body = c.body;
        server->faults().add(fault);
        KXCache::sharedCache()->clearCacheAtDirectory(KXCacheFolderCacheImages);
        UIApplication::sharedApplication()->resetForTesting();
        launch();
        ASSERT_TRUE(waitForMenus());
        auto h = screen<HomepageViewController_Professional>();
        ASSERT_TRUE(h);
        ASSERT_TRUE(driver.waitFor([] { return KXImageLoadingOperation::loadsInFlight() == 0; }, 20));
        ASSERT_TRUE(driver.settle(10, 0.3));
        const auto asked = server->requests().since(0);
        std::size_t pictureLoads = 0;
        for (const auto& r : asked)
            pictureLoads += r.path == "/pictures/topic/1.jpg" ? 1 : 0;
        // One load per card build, not a reload after reload.
        EXPECT_LE(pictureLoads, 2u);
        auto picture = pictureOf(h->carousel()->itemViewAtIndex(0));
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->imageView()->image(), UIImage::imageNamed(TurnwheelImageView::kPlaceholder));
        EXPECT_FALSE(
            files::exists(imageCache() + "/" +
                          KXImageLoadingOperation::savingPathForImageUrl(server->baseUrl() + "/pictures/topic/1.jpg")));
        // The load is over: the card no longer keeps the screen.
        EXPECT_FALSE(picture->holdsDelegate());
    }
}

}  // namespace
