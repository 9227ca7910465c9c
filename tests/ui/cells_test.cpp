/*
 * Checks the news, product and shop table rows in their card and plain looks: where the subviews
 * sit, how a record's fields become texts, marks and picture URLs, and how pictures behave on
 * reused rows. A typical test builds a cell and gives it a record, which may queue a picture load
 * on a manual executor. The fixture's deliver() then runs that load and turns the main loop, which
 * hands the picture to the row. Pictures come from the shared image cache, so cachePicture() has
 * to fill it before the load runs. The cache is process-wide state, and the fixture therefore
 * resets it before and after a test.
 */
#include "tests/platform/uikit/UIKitTestSupport.h"

#include "data/KXCache.h"
#include "platform/foundation/NSLock.h"
#include "platform/foundation/Threads.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/host/HeadlessHost.h"
#include "ui/HomepageCell.h"
#include "ui/KXImageLoadingOperation.h"
#include "ui/ProductCell.h"
#include "ui/ShopCell.h"

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

// A fresh application home (its image cache included) and a manual executor, so a
// picture load runs when the test says and reads pictures the test put in the cache.
class CellsTest : public UIKitTest {
protected:
    CellsTest()
    {
        // Two random numbers go into the directory name so that test processes running side by
        // side don't share a home.
        std::random_device rd;
        home = std::filesystem::temp_directory_path() / ("cells-test-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(home);
        ::setenv("TRADEPORTAL_HOME", home.c_str(), 1);
        // The reset follows the setenv call, so the cache instance made next is made with the new
        // home already in place.
        SharedInstance<KXCache>::reset();
    }
    ~CellsTest() override
    {
        // Loads a test left waiting are run first, then the main loop hands over their results,
        // while the cache and its directory still exist. Resetting the cache or deleting the
        // directory earlier would leave those loads working against a home that is gone.
        executor.executor().runAll();
        main.loop.runUntilIdle();
        SharedInstance<KXCache>::reset();
        ::unsetenv("TRADEPORTAL_HOME");
        std::error_code ec;
        // The error_code overload reports failure through ec instead of throwing, and an exception
        // leaving a destructor would end the whole test run.
        std::filesystem::remove_all(home, ec);
    }

    // Puts a one-colour picture into the image cache as the URL's download.
    void cachePicture(const std::string& url, gfx::Color color)
    {
        // The 8 by 8 size goes with redOf(), which samples pixel (4, 4).
        gfx::BitmapContext bitmap({8, 8}, 1, true);
        bitmap.context().fillRect({{0, 0}, {8, 8}}, color);
        auto bytes = bitmap.encodePNG();
        // The file name is derived from the URL by the loading operation's own function, so a load
        // of the same URL looks under the same name. A failed ASSERT leaves this helper only; the
        // calling test carries on.
        ASSERT_TRUE(KXCache::sharedCache()->writeData_toDirectory_withFileName(
            std::string(bytes.begin(), bytes.end()), KXCacheFolderCacheImages,
            KXImageLoadingOperation::savingPathForImageUrl(url)));
    }
    // Runs the waiting loads and hands their pictures over on the main loop.
    void deliver()
    {
        executor.executor().runAll();
        main.loop.runUntilIdle();
    }
    // The colour at the centre of a view's picture (red component), or -1 without one.
    static double redOf(const std::shared_ptr<UIImageView>& view)
    {
        auto image = view->image();
        if (!image)
            return -1;
        // Pixel bytes run from 0 to 255, so full red gives 1.0 and black gives 0.0. The -1 for no
        // picture lies outside that range, so it can't be mistaken for black. In a picture of
        // another size this is simply pixel (4, 4), not the centre.
        return image->image().pixelAt(4, 4).r / 255.0;
    }

    // Holds queued loads until runNext() or runAll() is called, which is what lets tests count
    // them with pending() and choose the moment a picture arrives.
    ScopedManualExecutor executor;
    std::filesystem::path home;
};

// One row of a layout table: the name appears in failure messages, and the expected rectangle is
// in the coordinates of the view's own superview.
struct Frame {
    const char* name;
    std::shared_ptr<UIView> view;
    CGRect expected;
};

// Wrong frames are collected with EXPECT, so one run reports them together. A null view stops the
// helper at that entry, because the next line would dereference it; later entries then go
// unchecked while the calling test continues.
void expectFrames(const std::vector<Frame>& frames)
{
    for (auto& f : frames) {
        ASSERT_TRUE(f.view) << f.name;
        EXPECT_TRUE(RectNear(f.view->frame(), f.expected)) << f.name;
    }
}

// Creates a cell in two steps, allocation and then the initializer passed as a member pointer, so
// one helper serves both looks of the three cell classes. Cell must be named by the caller, since
// it can't be deduced from the return type; Builder is deduced.
template <class Cell, class Builder> std::shared_ptr<Cell> build(Builder builder, const char* reuseIdentifier)
{
    auto cell = alloc<Cell>();
    ((*cell).*builder)(UITableViewCellStyle::Default, reuseIdentifier);
    return cell;
}

// --- frames of each look ------------------------------------------------------------------

TEST_F(CellsTest, NewsRowFramesInBothLooks)
{
    auto card =
        build<HomepageCell>(&HomepageCell::initWithStyleForShop_reuseIdentifier, HomepageCell::kReuseIdentifier);
    // The numbers hang together: the text column starts at 91 = 4 + 77 + 10 (margin, picture
    // width, gap), the icon ends at 290 + 26 = 316, which is the card's right edge 4 + 312, and
    // the row height 61 is the top margin 4 plus the card's 57.
    expectFrames({
        {"iVIcon", card->iVIcon(), CGRectMake(290, 4, 26, 14)},
        {"imageView", card->imageView(), CGRectMake(4, 4, 77, 57)},
        {"lTitle", card->lTitle(), CGRectMake(91, 5, 200, 20)},
        {"lSubtitle", card->lSubtitle(), CGRectMake(91, 26, 220, 14)},
        {"lDate", card->lDate(), CGRectMake(91, 41, 220, 14)},
        {"background", card->backgroundView(), CGRectMake(0, 0, 320, 61)},
        {"card", card->backgroundView()->subviews().at(0), CGRectMake(4, 4, 312, 57)},
        {"selected card", card->selectedBackgroundView()->subviews().at(0), CGRectMake(4, 4, 312, 57)},
    });
    EXPECT_EQ(card->reuseIdentifier(), "homepageViewCell");
    // The looks carry different marks: the card look has iVIcon and no ivMark, the plain look the
    // reverse, so code handling both must expect either pointer to be null.
    EXPECT_FALSE(card->ivMark());
    EXPECT_EQ(card->lTitle()->font(), UIFont::systemFontOfSize(13));
    EXPECT_EQ(card->lDate()->font(), UIFont::systemFontOfSize(10));
    EXPECT_EQ(card->lDate()->textColor(), UIColor::lightGrayColor());
    EXPECT_EQ(card->backgroundView()->subviews().at(0)->backgroundColor(), UIColor::whiteColor());
    EXPECT_EQ(card->selectedBackgroundView()->subviews().at(0)->backgroundColor(), UIColor::grayColor());
    // Later subviews lie above: the thumbnail over its frame, the labels over both.
    auto& subs = card->subviews();
    // Gives a view's index among the subviews. A view that isn't there gets the list's size, so an
    // absent thumbnail would pass the first comparison below but fail the second.
    auto pos = [&](const std::shared_ptr<UIView>& v) { return std::find(subs.begin(), subs.end(), v) - subs.begin(); };
    EXPECT_LT(pos(card->iVIcon()), pos(card->imageView()));
    EXPECT_LT(pos(card->imageView()), pos(card->lTitle()));

    auto plain = build<HomepageCell>(&HomepageCell::initWithStyle_reuseIdentifier, "plain");
    // Here the text column starts at 98 = 12 + 76 + 10, the same gap of 10 after a larger margin
    // and a slightly smaller picture.
    expectFrames({
        {"ivMark", plain->ivMark(), CGRectMake(292, 0, 23, 18)},
        {"imageView", plain->imageView(), CGRectMake(12, 12, 76, 56)},
        {"lTitle", plain->lTitle(), CGRectMake(98, 10, 200, 22)},
        {"lSubtitle", plain->lSubtitle(), CGRectMake(98, 33, 200, 20)},
        {"lDate", plain->lDate(), CGRectMake(98, 54, 200, 17.5)},
    });
    EXPECT_FALSE(plain->iVIcon());
    EXPECT_TRUE(plain->accessoryView());
    EXPECT_EQ(plain->lTitle()->font(), UIFont::systemFontOfSize(16));
}

TEST_F(CellsTest, ProductRowFramesInBothLooks)
{
    auto card =
        build<ProductCell>(&ProductCell::initWithStyleForProduct_reuseIdentifier, ProductCell::kReuseIdentifier);
    // The price is split over two labels that touch: the currency sign covers 91 to 106 and the
    // amount starts at 106. Changing the width of one means moving the other.
    expectFrames({
        {"imageView", card->imageView(), CGRectMake(4, 4, 77, 57)},
        {"lTitle", card->lTitle(), CGRectMake(91, 5, 220, 20)},
        {"lSubtitle", card->lSubtitle(), CGRectMake(91, 26, 220, 14)},
        {"lRMB", card->lRMB(), CGRectMake(91, 41, 15, 14)},
        {"lPrice", card->lPrice(), CGRectMake(106, 41, 150, 14)},
    });
    EXPECT_EQ(card->reuseIdentifier(), "supplyCell");
    EXPECT_EQ(card->lRMB()->text(), "¥");
    EXPECT_EQ(card->lPrice()->font(), UIFont::fontWithName_size("Helvetica-Bold", 11));
    EXPECT_EQ(card->lPrice()->textColor(), UIColor::colorWithRed_green_blue_alpha(243.0 / 255, 0, 0, 1));
    // The logo view only lends its frame: it is not in the row.
    ASSERT_TRUE(card->ivLogo());
    EXPECT_FALSE(card->ivLogo()->superview());
    EXPECT_FALSE(card->lCountOfFavorater());
    EXPECT_FALSE(card->ivMark());

    auto plain = build<ProductCell>(&ProductCell::initWithStyle_reuseIdentifier, "plain");
    CGRect price = plain->lPrice()->frame();
    expectFrames({
        {"ivMark", plain->ivMark(), CGRectMake(292, 0, 23, 18)},
        {"imageView", plain->imageView(), CGRectMake(12, 12, 76, 56)},
        {"lTitle", plain->lTitle(), CGRectMake(98, 8, 200, 22)},
        {"lSubtitle", plain->lSubtitle(), CGRectMake(98, 31, 200, 20)},
    });
    // Without the price and favourite pictures the icons have no size: the price
    // label follows at x of the title + 2, the count after the favourite icon.
    EXPECT_TRUE(RectNear(price, CGRectMake(100, 53, 93, 17.5)));
    // The x value is the price label's 100, plus 85, plus a gap of 2, which makes 187. The y of 53
    // is the subtitle's bottom edge, 31 + 20, plus 2.
    EXPECT_TRUE(RectNear(plain->lCountOfFavorater()->frame(), CGRectMake(100 + 85 + 2, 53, 100, 17.5)));
    EXPECT_FALSE(plain->lRMB());
}

TEST_F(CellsTest, ShopRowFramesInBothLooks)
{
    auto card = build<ShopCell>(&ShopCell::initWithStyleForShop_reuseIdentifier, ShopCell::kReuseIdentifier);
    // The distance label shares the name's origin and width but has height 0, so it takes up no
    // room in the layout. The other text lines are one point apart: 5 + 20 + 1 = 26 and 26 + 14 +
    // 1 = 41.
    expectFrames({
        {"ivLogo", card->ivLogo(), CGRectMake(4, 4, 77, 57)},
        {"ivAuthenticated", card->ivAuthenticated(), CGRectMake(10, 4, 14, 28.5)},
        {"lName", card->lName(), CGRectMake(91, 5, 220, 20)},
        {"distance", card->distance(), CGRectMake(91, 5, 220, 0)},
        {"lPhone", card->lPhone(), CGRectMake(91, 26, 220, 14)},
        {"lAddress", card->lAddress(), CGRectMake(91, 41, 220, 14)},
    });
    EXPECT_EQ(card->reuseIdentifier(), "shopCell");
    EXPECT_EQ(card->distance()->textColor(), UIColor::whiteColor());

    auto plain = build<ShopCell>(&ShopCell::initWithStyle_reuseIdentifier, "plain");
    expectFrames({
        {"ivLogo", plain->ivLogo(), CGRectMake(19, 10, 75, 75)},
        {"lName", plain->lName(), CGRectMake(104, 12, 201, 22)},
        {"lPhone", plain->lPhone(), CGRectMake(104, 43, 201, 18)},
        {"lAddress", plain->lAddress(), CGRectMake(104, 65, 201, 18)},
        {"distance", plain->distance(), CGRectMake(104, 12, 201, 0)},
    });
    // No record has been shown yet, so the mark has to start out transparent.
    EXPECT_DOUBLE_EQ(plain->ivAuthenticated()->alpha(), 0);
    EXPECT_DOUBLE_EQ(plain->ivLogo()->layer().cornerRadius(), 8);
    // A corner radius rounds the layer's background and border but doesn't cut its picture;
    // clipping is what makes the logo itself appear rounded.
    EXPECT_TRUE(plain->ivLogo()->clipsToBounds());
    EXPECT_TRUE(plain->backgroundColor().isClear());
}

// --- records ------------------------------------------------------------------------------

TEST_F(CellsTest, RecordsFillTheRowsAndMissingFieldsReadAsEmpty)
{
    auto news =
        build<HomepageCell>(&HomepageCell::initWithStyleForShop_reuseIdentifier, HomepageCell::kReuseIdentifier);
    // The flag is the number 1 here and the string "0" in the next record, so both JSON types have
    // to be understood.
    news->showRecord(Value::parse(R"({"title":"新品发布","subtitle":"摘要","date":"2013-05-02","headed":1,
                                      "imageUrl":"http://127.0.0.1/p/a.jpg"})"));
    EXPECT_EQ(news->lTitle()->text(), "新品发布");
    EXPECT_EQ(news->lSubtitle()->text(), "摘要");
    EXPECT_EQ(news->lDate()->text(), "2013-05-02");
    EXPECT_DOUBLE_EQ(news->iVIcon()->alpha(), 1);
    EXPECT_EQ(news->imageUrl(), "http://127.0.0.1/p/a.jpg");
    // Showing the record only queues the load; nothing has run yet.
    EXPECT_EQ(executor.executor().pending(), 1u);

    // The same row is used again, so a null title and absent subtitle and date must overwrite the
    // earlier texts rather than leave them standing.
    news->showRecord(Value::parse(R"({"title":null,"headed":"0"})"));
    EXPECT_EQ(news->lTitle()->text(), "");
    EXPECT_EQ(news->lSubtitle()->text(), "");
    EXPECT_EQ(news->lDate()->text(), "");
    EXPECT_DOUBLE_EQ(news->iVIcon()->alpha(), 0);
    EXPECT_EQ(executor.executor().pending(), 1u);  // no URL, no new load

    auto product = build<ProductCell>(&ProductCell::initWithStyle_reuseIdentifier, ProductCell::kReuseIdentifier);
    // The count arrives as a number and is shown as the text "7". The picture list starts with two
    // empty entries, so the third entry is the one chosen.
    product->showRecord(Value::parse(R"({"name":"钢管","description":"无缝","price":"12.50","countOfFavorater":7,
                                         "recommended":"1","imageUrls":",,http://127.0.0.1/p/b.jpg,http://x/c.jpg"})"));
    EXPECT_EQ(product->lTitle()->text(), "钢管");
    EXPECT_EQ(product->lPrice()->text(), "12.50");
    EXPECT_EQ(product->lCountOfFavorater()->text(), "7");
    EXPECT_EQ(product->imageUrl(), "http://127.0.0.1/p/b.jpg");
    // A record with just a name has to clear the price, count and mark that the previous record
    // may have set.
    product->showRecord(Value::parse(R"({"name":"阀门"})"));
    EXPECT_EQ(product->lPrice()->text(), "");
    EXPECT_EQ(product->lCountOfFavorater()->text(), "");
    EXPECT_FALSE(product->ivMark()->image());

    // A card-look product row has no count or mark to show, whatever the record says.
    auto productCard = build<ProductCell>(&ProductCell::initWithStyleForProduct_reuseIdentifier, "supplyCell");
    // For shop page records the media type picks the picture field: with "2" video_img wins
    // although picture is also present, and with "1" picture is used.
    productCard->showShopPageRecord(Value::parse(R"({"name":"视频","media_type":"2","video_img":"http://v/1.jpg",
                                                     "picture":"http://p/1.jpg","countOfFavorater":3})"));
    EXPECT_EQ(productCard->imageUrl(), "http://v/1.jpg");
    productCard->showShopPageRecord(Value::parse(R"({"name":"图片","media_type":"1","picture":"http://p/2.jpg"})"));
    EXPECT_EQ(productCard->imageUrl(), "http://p/2.jpg");

    auto shop = build<ShopCell>(&ShopCell::initWithStyleForShop_reuseIdentifier, ShopCell::kReuseIdentifier);
    // Level "4" shows the authentication mark and level 1 below hides it, again once as a string
    // and once as a number.
    shop->showRecord(Value::parse(R"({"name":"华东五金","phone":"0571-1234","address":"杭州","levelid":"4",
                                      "logoImageUrl":"http://127.0.0.1/logo.png"})"));
    EXPECT_EQ(shop->lName()->text(), "华东五金");
    EXPECT_EQ(shop->lPhone()->text(), "0571-1234");
    EXPECT_EQ(shop->lAddress()->text(), "杭州");
    EXPECT_DOUBLE_EQ(shop->ivAuthenticated()->alpha(), 1);
    shop->showRecord(Value::parse(R"({"name":"无名","levelid":1})"));
    EXPECT_EQ(shop->lAddress()->text(), "");
    EXPECT_DOUBLE_EQ(shop->ivAuthenticated()->alpha(), 0);
}

// The portal writes HTML entities into descriptions. Every row that shows one, in both looks,
// decodes them as the item page does ("&ldquo;" is a quotation mark); names, prices and dates are
// left as they come.
TEST_F(CellsTest, RowsShowDescriptionsWithTheirEntitiesDecoded)
{
    const std::string raw = "特级品质。&ldquo;北京&rdquo;出品&nbsp;&lt;新茶&gt;";
    const std::string shown = "特级品质。\u201C北京\u201D出品 <新茶>";
    // The name carries an entity as well, so the test can tell decoding the description alone from
    // decoding the whole record.
    const Value product = {{"name", "龙井&ldquo;"}, {"description", raw}, {"price", "12.50"}};
    const Value news = {{"title", "新茶&ldquo;"}, {"subtitle", raw}, {"date", "2013-05-02"}};
    // Holds the labels rather than copies of their texts, so the checks in the loop read what the
    // rows show at that moment.
    struct Case {
        const char* look;
        std::shared_ptr<UILabel> subtitle, title;
    };
    auto productCard = build<ProductCell>(&ProductCell::initWithStyleForProduct_reuseIdentifier, "supplyCell");
    auto productPlain = build<ProductCell>(&ProductCell::initWithStyle_reuseIdentifier, ProductCell::kReuseIdentifier);
    // Needs a row of its own because it is filled through showShopPageRecord(), a separate way in
    // from showRecord() that has to decode too.
    auto shopPageProduct = build<ProductCell>(&ProductCell::initWithStyleForProduct_reuseIdentifier, "supplyCell");
    auto newsCard =
        build<HomepageCell>(&HomepageCell::initWithStyleForShop_reuseIdentifier, HomepageCell::kReuseIdentifier);
    auto newsPlain = build<HomepageCell>(&HomepageCell::initWithStyle_reuseIdentifier, HomepageCell::kReuseIdentifier);
    productCard->showRecord(product);
    productPlain->showRecord(product);
    shopPageProduct->showShopPageRecord(product);
    newsCard->showRecord(news);
    newsPlain->showRecord(news);
    const Case cases[] = {
        {"product, card look", productCard->lSubtitle(), productCard->lTitle()},
        {"product, plain look", productPlain->lSubtitle(), productPlain->lTitle()},
        {"a shop page's product", shopPageProduct->lSubtitle(), shopPageProduct->lTitle()},
        {"news, card look", newsCard->lSubtitle(), newsCard->lTitle()},
        {"news, plain look", newsPlain->lSubtitle(), newsPlain->lTitle()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.look);
        EXPECT_EQ(c.subtitle->text(), shown);
        // The title must still contain the literal entity, which shows that it was not decoded.
        EXPECT_NE(c.title->text().find("&ldquo;"), std::string::npos);
    }
    EXPECT_EQ(productPlain->lPrice()->text(), "12.50");

    // As drawn: the rows one under the other.
    auto window = makeWindow();
    window->setBackgroundColor(UIColor::whiteColor());
    double y = 0;
    const std::vector<std::shared_ptr<UITableViewCell>> rows = {productCard, productPlain, newsCard, newsPlain};
    for (const auto& row : rows) {
        // Plain rows are 80 high and card rows 61, with 4 between them, so the rows start at y =
        // 0, 65, 149 and 214 and end at 294, inside the 480-high picture.
        const double height = row == productPlain || row == newsPlain ? 80 : 61;
        row->setFrame(CGRectMake(0, y, 320, height));
        window->addSubview(row);
        y += height + 4;
    }
    host::HeadlessHost painter({320, 480});
    std::filesystem::create_directories(TP_SCREENSHOT_DIR);
    std::string error;
    // Checks that the picture could be written, not what it looks like; the file is there for a
    // person to view.
    EXPECT_TRUE(painter.writePNG(TP_SCREENSHOT_DIR "/rows_decoded_descriptions.png", &error)) << error;
}

TEST_F(CellsTest, ASearchedShopShowsItsFirstUsablePictureOrTheDefaultLogo)
{
    struct Case {
        const char* imageUrls;
        const char* url;
    };
    // One row goes through the cases in turn, so the empty lists at the end also show that the URL
    // from the case before is dropped.
    auto shop = build<ShopCell>(&ShopCell::initWithStyle_reuseIdentifier, ShopCell::kReuseIdentifier);
    for (auto c : {Case{"http://127.0.0.1/p/a.jpg,http://127.0.0.1/p/b.jpg", "http://127.0.0.1/p/a.jpg"},
                   Case{", ,http://127.0.0.1/p/c.jpg", "http://127.0.0.1/p/c.jpg"}, Case{"", ""}, Case{" , ", ""}}) {
        SCOPED_TRACE(c.imageUrls);
        Value record = {{"name", "华东五金"},
                        {"phone", "0571-1234"},
                        {"levelid", "1"},
                        {"imageUrls", c.imageUrls},
                        {"logoImageUrl", "http://127.0.0.1/logo.png"}};
        shop->showSearchResult(record);
        EXPECT_EQ(shop->lName()->text(), "华东五金");
        EXPECT_EQ(shop->lPhone()->text(), "0571-1234");
        EXPECT_DOUBLE_EQ(shop->ivAuthenticated()->alpha(), 0);
        // The picture comes from imageUrls, never from the logo address; the default logo until then.
        EXPECT_EQ(shop->imageUrl(), c.url);
        // The executor is never run in this test, so the default logo is still showing even where
        // a URL was found.
        EXPECT_EQ(shop->ivLogo()->image(), UIImage::imageNamed(ShopCell::kDefaultLogo));
    }
}

TEST_F(CellsTest, MemberLevelPictures)
{
    struct Case {
        const char* level;
        const char* picture;
    };
    // Levels "4" and "3" have pictures of their own; "2", "1" and an empty level share one, which
    // acts as the fallback.
    for (auto c : {Case{"4", "商铺-会员等级-钻石-2-0@2x"}, Case{"3", "商铺-会员等级-黄金-2-0@2x"},
                   Case{"2", "商铺-会员等级-白银-2-0@2x"}, Case{"1", "商铺-会员等级-白银-2-0@2x"},
                   Case{"", "商铺-会员等级-白银-2-0@2x"}})
        EXPECT_EQ(ShopCell::memberLevelImageName(c.level), c.picture) << c.level;
    // Entries made up of spaces, tabs or line breaks count as empty and are skipped, but the
    // chosen entry is returned untrimmed: " a ,b" gives " a " with both spaces.
    const std::pair<const char*, const char*> firstPictures[] = {
        {"", ""},          {",,", ""}, {"a,b", "a"},     {" ,http://p/1.jpg", "http://p/1.jpg"},
        {"\t, \n,b", "b"}, {"  ", ""}, {" a ,b", " a "},
    };
    for (const auto& [list, first] : firstPictures)
        EXPECT_EQ(ProductCell::firstImageUrl(list), first) << list;
}

// --- pictures on reused rows ------------------------------------------------------------

TEST_F(CellsTest, AReusedRowNeverShowsThePreviousRecordsPicture)
{
    // Red and black differ fully in the red component, so redOf() alone tells which of the two a
    // row is showing.
    cachePicture("http://127.0.0.1/p/red.png", gfx::Color::rgb(1, 0, 0));
    cachePicture("http://127.0.0.1/p/black.png", gfx::Color::rgb(0, 0, 0));
    auto row = build<HomepageCell>(&HomepageCell::initWithStyleForShop_reuseIdentifier, HomepageCell::kReuseIdentifier);

    // The row shows record A, then is reused for B before A's picture arrives: A's load
    // still runs and hands its picture over first, and is dropped.
    row->showRecord(Value::parse(R"({"title":"A","imageUrl":"http://127.0.0.1/p/red.png"})"));
    row->showRecord(Value::parse(R"({"title":"B","imageUrl":"http://127.0.0.1/p/black.png"})"));
    // Loads run in the order they were queued, so this runs A's alone and leaves B's waiting.
    executor.executor().runNext();
    main.loop.runUntilIdle();
    // At this point the row may have no picture or a dark one; what it must not have is a red one.
    EXPECT_FALSE(row->imageView()->image() && redOf(row->imageView()) > 0.5);
    deliver();
    EXPECT_NEAR(redOf(row->imageView()), 0, 0.01);

    // A's picture arriving after B's, too, leaves B's picture.
    auto late = UIImage::imageWithData([] {
        gfx::BitmapContext b({8, 8}, 1, true);
        b.context().fillRect({{0, 0}, {8, 8}}, gfx::Color::rgb(1, 0, 0));
        return b.encodePNG();
    }());
    // The last value is the cache path for A's URL. The row now stands for B, whose path differs,
    // and that mismatch is how a late picture is recognised and dropped.
    row->imageDidLoad({0, late, row, KXImageLoadingOperation::savingPathForImageUrl("http://127.0.0.1/p/red.png")});
    EXPECT_NEAR(redOf(row->imageView()), 0, 0.01);

    // Reused for a record without a picture: the default, not B's picture.
    row->showRecord(Value::parse(R"({"title":"C"})"));
    deliver();
    // B's black picture would read exactly 0. The default picture, or no picture at all (-1),
    // gives another value.
    EXPECT_NE(redOf(row->imageView()), 0);
}

TEST_F(CellsTest, ARowReusedForTheSameRecordEndsWithItsPicture)
{
    cachePicture("http://127.0.0.1/p/red.png", gfx::Color::rgb(1, 0, 0));
    auto row = build<ShopCell>(&ShopCell::initWithStyleForShop_reuseIdentifier, ShopCell::kReuseIdentifier);
    const Value shop = Value::parse(R"({"name":"A","logoImageUrl":"http://127.0.0.1/p/red.png"})");
    row->showRecord(shop);
    deliver();
    EXPECT_NEAR(redOf(row->ivLogo()), 1, 0.01);

    // The screen resets the logo to the default and gives the same URL again.
    row->showRecord(shop);
    deliver();
    EXPECT_NEAR(redOf(row->ivLogo()), 1, 0.01);

    // The same URL while its picture still shows queues nothing.
    row->setImageUrl("http://127.0.0.1/p/red.png");
    EXPECT_EQ(executor.executor().pending(), 0u);
}

TEST_F(CellsTest, AnEmptyUrlQueuesALoadThatKeepsThePicture)
{
    cachePicture("http://127.0.0.1/p/red.png", gfx::Color::rgb(1, 0, 0));
    auto row = build<ProductCell>(&ProductCell::initWithStyleForProduct_reuseIdentifier, ProductCell::kReuseIdentifier);
    row->setImageUrl("http://127.0.0.1/p/red.png");
    deliver();
    // Unlike a news record without a URL, which queues nothing, setting an empty URL here does
    // queue a load. It ends without delivering a picture, so the red one stays; clearing a row's
    // picture therefore takes more than an empty URL.
    row->setImageUrl("");
    EXPECT_EQ(executor.executor().pending(), 1u);
    deliver();
    EXPECT_NEAR(redOf(row->imageView()), 1, 0.01);
}

}  // namespace
