// The pictures of the interface framework's pages and widgets, drawn headless into
// <build>/screenshots for people to look at, each with the few checks that tell a
// broken picture from a good one.

#include "tests/ui/PicturePeers.h"

#include "platform/host/HeadlessHost.h"
#include "platform/host/ScriptedDriver.h"
#include "platform/services/CLLocationManager.h"
#include "platform/uikit/Alloc.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIPageControl.h"
#include "platform/uikit/UITableView.h"
#include "ui/FlowPagerView.h"
#include "ui/HomepageCell.h"
#include "ui/KXGrowingTextView.h"
#include "ui/KXImageView.h"
#include "ui/MapViewController.h"
#include "ui/ProductCell.h"
#include "ui/ShopCell.h"
#include "ui/ThemedImage.h"
#include "ui/TitleStripMenu.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Alpha is 1, so the grey hides whatever lies behind a view that uses it.
const UIColor kListGrey = UIColor::colorWithRed_green_blue_alpha(226.0 / 255, 226.0 / 255, 226.0 / 255, 1);

// Pictures from the application's own bundle (<build>/resources), pages and pictures from peers/.
class ScreensTest : public PicturePeers {
protected:
    ScreensTest()
    {
        NSBundle::setMainBundlePath("");
        // The application installs its own lookup at launch; this one finds the same pictures
        // ("资讯头条.png", "资讯单元格-默认图片", "返回2.0@2x") in the built bundle.
        UIImage::setImageNamedResolver([](const std::string& name) {
            for (const std::string& file : {name, name + ".png", name + "@2x.png"})
                if (auto path = NSBundle::mainBundle()->pathForResource_ofType(file, ""))
                    return *path;
            // An empty path means that no file matched any of the three names.
            return std::string();
        });
        ::setenv("TRADEPORTAL_MAP_SERVICE_URL", server->baseUrl().c_str(), 1);
        // Does nothing when the directory is already there, so each test can call it.
        std::filesystem::create_directories(TP_SCREENSHOT_DIR);
        locationDevice::reset();
        window = makeWindow();
        window->setBackgroundColor(UIColor::whiteColor());
    }
    ~ScreensTest() override
    {
        // The resolver is shared by the whole process; without this, later tests would go on
        // looking pictures up in the built bundle.
        UIImage::setImageNamedResolver(nullptr);
        locationDevice::reset();
        ::unsetenv("TRADEPORTAL_MAP_SERVICE_URL");
    }
    // A failed ASSERT leaves only this helper. The test is marked as failed but carries on after
    // the call.
    void shoot(const std::string& name)
    {
        std::string error;
        ASSERT_TRUE(driver.screenshot(std::string(TP_SCREENSHOT_DIR) + "/" + name + ".png", &error)) << error;
    }

    // Declared before `driver`, which is built from a reference to it; members are initialised in
    // declaration order.
    host::HeadlessHost headless{{320, 480}};
    host::ScriptedDriver driver{headless};
    std::shared_ptr<UIWindow> window;
};

// --- the map page --------------------------------------------------------------------------

TEST_F(ScreensTest, MapPageWithAPin)
{
    auto shop = sample->shops("")[0];
    const float lat = std::stof(shop["latitude"].get<std::string>());
    const float lng = std::stof(shop["longitude"].get<std::string>());
    // The phone stands 0.02 degrees south and 0.015 east of the shop, so the user's position
    // doesn't fall on the pin in the picture.
    locationDevice::setPosition({lat - 0.02, lng + 0.015});
    auto root = alloc<UIViewController>();
    root->init();
    auto nav = alloc<UINavigationController>();
    nav->initWithRootViewController(root);
    window->setRootViewController(nav);
    advance(1);
    auto page = alloc<MapViewController>();
    // The initialiser takes longitude first, the reverse of the order in which the two values were
    // read above.
    page->initWithTitle_longitude_latitude(shop["address"].get<std::string>(), lng, lat);
    nav->pushViewController_animated(page, true);
    advance(1);

    ASSERT_EQ(page->map()->annotations().size(), 1u);
    // The shop's coordinate is converted to a point in the map view itself. It must land within
    // half a point of the middle, which shows that the map is centred on the shop and not on the
    // phone.
    CGPoint pin =
        page->map()->convertCoordinate_toPointToView(page->map()->annotations()[0]->coordinate(), page->map().get());
    EXPECT_NEAR(pin.x, page->map()->bounds().size.width / 2, 0.5);
    EXPECT_NEAR(pin.y, page->map()->bounds().size.height / 2, 0.5);
    shoot("map_page_pin");
}

// --- the comment bar -----------------------------------------------------------------------

TEST_F(ScreensTest, CommentBarAtTwoLines)
{
    auto page = make<UIView>(CGRectMake(0, 0, 320, 480));
    page->setBackgroundColor(kListGrey);
    window->addSubview(page);
    auto bar = make<KXGrowingTextView>(CGRectMake(0, 436, 320, 44));
    bar->setPlaceholder("说点什么吧");
    page->addSubview(bar);
    // The line break makes two lines. Setting the text from code must grow the bar just as typing
    // does.
    bar->setText("汤色清亮，回甘持久。\n包装也很精致。");
    advance(1);
    const double one = bar->textView()->heightForLines(1);
    // The bar grows by what the second line adds to the field, so the padding within the 44 points
    // stays the same.
    EXPECT_DOUBLE_EQ(bar->frame().size.height, 44 + bar->textView()->heightForLines(2) - one);
    EXPECT_DOUBLE_EQ(CGRectGetMaxY(bar->frame()), 480);
    shoot("comment_bar_two_lines");
}

// --- the card-look rows ----------------------------------------------------------------------

// A row of the table's reuse queue, or a new one made with `build` (one of the row's builders).
template <class Cell>
std::shared_ptr<Cell> cardRow(UITableView* table, const char* identifier,
                              void (Cell::*build)(UITableViewCellStyle, const std::string&))
{
    // The cast gives null both for an empty queue and for a row of another class, and either way a
    // new row is built. The builder gets the same identifier that is asked for here, so the row
    // can be found again when the table reuses it.
    auto cell = std::dynamic_pointer_cast<Cell>(table->dequeueReusableCellWithIdentifier(identifier));
    if (!cell) {
        cell = alloc<Cell>();
        (cell.get()->*build)(UITableViewCellStyle::Default, identifier);
    }
    return cell;
}

// Serves one list made of three runs: news, then products, then shops. The lists must be filled
// before the table reloads, since the row count is the sum of their sizes.
struct CardRows : UITableViewDataSource, UITableViewDelegate {
    std::vector<Value> news, products, shops;
    long tableView_numberOfRowsInSection(UITableView*, long) override
    {
        return long(news.size() + products.size() + shops.size());
    }
    // Seven rows of 61 points take 427, less than the table's 480, so all of them are visible at
    // once. The wait for seven visible cells depends on that.
    std::optional<double> tableView_heightForRowAtIndexPath(UITableView*, const NSIndexPath&) override { return 61; }
    std::shared_ptr<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* table,
                                                                     const NSIndexPath& path) override
    {
        size_t row = size_t(path.row);
        // The row number is reduced by the length of each run it passes. With 2 news, 2 products
        // and 3 shops, row 5 becomes 3 and then 1, which is shops[1].
        if (row < news.size()) {
            auto cell =
                cardRow(table, HomepageCell::kReuseIdentifier, &HomepageCell::initWithStyleForShop_reuseIdentifier);
            cell->showRecord(news[row]);
            return cell;
        }
        row -= news.size();
        if (row < products.size()) {
            auto cell =
                cardRow(table, ProductCell::kReuseIdentifier, &ProductCell::initWithStyleForProduct_reuseIdentifier);
            cell->showRecord(products[row]);
            return cell;
        }
        row -= products.size();
        auto cell = cardRow(table, ShopCell::kReuseIdentifier, &ShopCell::initWithStyleForShop_reuseIdentifier);
        cell->showRecord(shops[row]);
        return cell;
    }
};

TEST_F(ScreensTest, CardListOfEachRowKind)
{
    auto rows = std::make_shared<CardRows>();
    auto news = sample->news("2");
    auto products = sample->searchProducts("茶");
    auto shops = sample->shops("");
    // Guards the indexing below: a shorter sample stops the test here instead of reading past the
    // end.
    ASSERT_GE(news.size(), 2u);
    ASSERT_GE(products.size(), 2u);
    rows->news = {news[0], news[1]};
    rows->products = {products[0], products[1]};
    rows->shops = {shops[0], shops[1], shops[2]};

    auto table = alloc<UITableView>();
    table->initWithFrame_style(CGRectMake(0, 0, 320, 480), UITableViewStyle::Plain);
    table->setBackgroundColor(kListGrey);
    table->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    table->setDataSource(rows);
    table->setDelegate(rows);
    window->addSubview(table);
    table->reloadData();
    // Lays the table out at once, so that the rows exist before the wait below starts to look at
    // them.
    table->layoutIfNeeded();

    // Every row shows its record's picture once the picture host has answered.
    auto pictureShown = [&](const std::shared_ptr<UITableViewCell>& cell) {
        // A picture counts as loaded only when it is set and isn't the placeholder. Images are
        // compared as objects, so this relies on imageNamed returning the same object for the same
        // name.
        if (auto c = std::dynamic_pointer_cast<HomepageCell>(cell))
            return c->imageView()->image() &&
                c->imageView()->image() != UIImage::imageNamed(ListCellPictures::kDefaultThumbnail);
        if (auto c = std::dynamic_pointer_cast<ProductCell>(cell))
            return c->imageView()->image() &&
                c->imageView()->image() != UIImage::imageNamed(ListCellPictures::kDefaultThumbnail);
        if (auto c = std::dynamic_pointer_cast<ShopCell>(cell))
            return c->ivLogo()->image() && c->ivLogo()->image() != UIImage::imageNamed(ShopCell::kDefaultLogo);
        return false;
    };
    ASSERT_TRUE(main.loop.runUntil([&] {
        auto cells = table->visibleCells();
        // Without this check a table with no rows yet would pass, as the loop below would find
        // nothing to reject.
        if (cells.size() != 7)
            return false;
        for (auto& cell : cells)
            if (!pictureShown(cell))
                return false;
        return true;
    }));
    // The two news records are headlines: their rows show the mark at the top right.
    for (long row = 0; row < 2; ++row) {
        auto cell = std::dynamic_pointer_cast<HomepageCell>(
            table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow_inSection(row, 0)));
        ASSERT_TRUE(cell && cell->iVIcon());
        EXPECT_TRUE(cell->iVIcon()->image());
        // An image alone isn't enough, because a mark with alpha 0 would have one and still not be
        // seen.
        EXPECT_DOUBLE_EQ(cell->iVIcon()->alpha(), 1);
    }
    shoot("cells_card_list");
}

// --- the flow pager ----------------------------------------------------------------------------

struct AdvertPages : FlowPagerViewDataSource, FlowPagerViewDelegate {
    std::vector<std::string> urls;
    std::vector<std::shared_ptr<KXImageView>> made;
    long numberOfPagesInFlowView(FlowPagerView*) override { return long(urls.size()); }
    std::shared_ptr<UIView> flowView_cellForPageAtIndex(FlowPagerView* pager, long index) override
    {
        // Reuses a page view when the pager has one to give. Only newly built views go into
        // `made`, while the image address is set on either kind, so a reused view doesn't keep the
        // old page's address.
        auto view = std::dynamic_pointer_cast<KXImageView>(pager->dequeueReusableCell());
        if (!view) {
            view = alloc<KXImageView>();
            view->initWithFrame(CGRectMake(0, 0, 280, 131));
            made.push_back(view);
        }
        view->setImageUrl(urls[size_t(index)]);
        return view;
    }
    // The same size as the frame given to new views, and the page width from which the half-way
    // scroll offset of 140 is taken.
    CGSize sizeForPageInFlowView(FlowPagerView*) override { return {280, 131}; }
};

TEST_F(ScreensTest, FlowPagerBetweenTwoPages)
{
    auto pages = std::make_shared<AdvertPages>();
    // Kept in a named value because the loop below walks a part of it; looping over a part of a
    // temporary could leave the loop with a dangling reference.
    const Value adverts = sample->adverts();
    for (auto& advert : adverts["top"])
        pages->urls.push_back(advert["imageUrl"].get<std::string>());
    auto pager = make<FlowPagerView>(CGRectMake(0, 20, 320, 131));
    pager->setDataSource(pages);
    pager->setDelegate(pages);
    // This and the scale below are the lower limits for a page away from the centre. The checks at
    // the end expect values strictly between these limits and 1.
    pager->setMinimumPageAlpha(0.4);
    pager->setMinimumPageScale(0.85);
    auto dots = make<UIPageControl>(CGRectMake(0, 156, 320, 20));
    pager->setPageControl(dots);
    window->setBackgroundColor(kListGrey);
    window->addSubview(pager);
    window->addSubview(dots);
    pager->reloadData();
    pager->layoutIfNeeded();
    // Half way from the first page to the second: both partly faded and shrunk.
    pager->scrollView()->setContentOffset({140, 0});
    pager->layoutIfNeeded();
    // Checks both pages on each poll, since their pictures can arrive in either order.
    ASSERT_TRUE(main.loop.runUntil([&] {
        for (long i = 0; i < 2; ++i) {
            auto view = std::dynamic_pointer_cast<KXImageView>(pager->cells().at(size_t(i)));
            if (!view || !view->imageView()->image())
                return false;
        }
        return true;
    }));
    // The pages fade and shrink in a short animation.
    advance(1);
    for (long i = 0; i < 2; ++i) {
        auto page = pager->cells().at(size_t(i));
        // The frame being drawn equals the final frame only once the animation is over, so the
        // screenshot shows the settled sizes.
        EXPECT_EQ(page->presentationFrame(), page->frame());
        EXPECT_GT(page->alpha(), 0.4);
        EXPECT_LT(page->alpha(), 1);
        // Together with the next line this puts the width between 280 * 0.85 = 238 and 280, so the
        // page is partly shrunk and not at its minimum.
        EXPECT_LT(page->frame().size.width, 280);
        EXPECT_GT(page->frame().size.width, 280 * 0.85);
    }
    shoot("flow_pager_between_pages");
}

// --- the title strips --------------------------------------------------------------------------

struct StripItems : TitleStripMenuDataSource {
    std::vector<std::string> titles;
    long numberOfItemsForMenu(TitleStripMenu*) override { return long(titles.size()); }
    std::string titleStripMenu_titleForItemAtIndex(TitleStripMenu*, unsigned long index) override
    {
        // at() throws on an index beyond the titles, so a wrong request from the menu shows up as
        // a failure.
        return titles.at(index);
    }
    UIColor backgroundColorForMenu(TitleStripMenu*) override
    {
        return UIColor::colorWithPatternImage(themedImageNamed("Shop分类栏 背景@2x"));
    }
    std::shared_ptr<UIImage> selectedItemImageForMenu(TitleStripMenu*) override
    {
        auto image = themedImageNamed("分类栏 被选中@2x");
        // The left 5 and right 10 points keep their width while the part between them stretches to
        // fit the button. A missing picture gives null instead of a call on a null pointer.
        return image ? image->resizableImageWithCapInsets(UIEdgeInsetsMake(0, 5, 0, 10)) : nullptr;
    }
};

TEST_F(ScreensTest, TitleStripsWithTheSecondItemSelected)
{
    auto items = std::make_shared<StripItems>();
    const Value menus = sample->menus();
    // A menu without a title gives an empty string, so the strip still has one item for each menu.
    for (auto& menu : menus["news"]["menus"])
        items->titles.push_back(menu.value("title", ""));
    // With at least three items the selected second one has an unselected neighbour on both sides
    // in the picture.
    ASSERT_GE(items->titles.size(), 3u);

    // The tab screens' strip under the navigation bar, and the plain screens' strip.
    auto shopStrip = make<TitleStripMenu_Shop>(CGRectMake(0, 0, 320, 44));
    auto plainStrip = make<TitleStripMenu>(CGRectMake(22, 80, 276, 40));
    // The two strips have different classes, and a braced list in a loop needs a single element
    // type, hence the casts to the base.
    for (auto strip :
         {std::static_pointer_cast<TitleStripMenu>(shopStrip), std::static_pointer_cast<TitleStripMenu>(plainStrip)}) {
        strip->setDataSource(items);
        strip->setShowsHorizontalScrollIndicator(false);
        strip->setShowsVerticalScrollIndicator(false);
        strip->reloadData();
        window->addSubview(strip);
        // Selection comes after reloadData, which asks the data source for the items, so index 1
        // refers to an item the strip knows. The change is animated, so the clock is advanced
        // before the checks.
        strip->setSelectedIndex_animated(1, true);
    }
    advance(1);
    EXPECT_TRUE(shopStrip->buttonAtIndex(1)->isSelected());
    EXPECT_FALSE(shopStrip->buttonAtIndex(0)->isSelected());
    // The shop strip marks its selection by placing its image view inside the selected button, so
    // the parent view tells which item carries the mark.
    EXPECT_EQ(shopStrip->imageView()->superview(), shopStrip->buttonAtIndex(1));
    EXPECT_TRUE(plainStrip->buttonAtIndex(1)->isSelected());
    shoot("title_strip_second_selected");
}

}  // namespace
