// The item page in the whole client against peers/, driven as a person uses it: opened from the home
// tab's product search row (and, as the lists open them, with news and demand records), its three
// layouts, the picture pager and the photo browser, the news picture, the video still and the movie
// player, the attribute rows, favourite, call, shop, the back button, and the share sheet with each
// channel (mail and text messages read back from the outbox by Python's own mail parser).
#include "../home/HomeTabFixture.h"
#include "../home/SearchSupport.h"
#include "peers/SampleData.h"
#include "platform/foundation/Log.h"
#include "platform/media/FFmpegMovieDecoder.h"
#include "platform/net/HttpRequest.h"
#include "platform/services/MFMailComposeViewController.h"
#include "platform/services/MFMessageComposeViewController.h"
#include "platform/services/Outbox.h"
#include "platform/services/WXApi.h"
#include "platform/uikit/PhotoBrowser.h"
#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/MPMoviePlayerController.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIPageControl.h"
#include "platform/uikit/UIScrollView.h"
#include "screens/home/HomepageShell.h"
#include "screens/member/ShareViewController.h"
#include "screens/member/UserViewController_Shop.h"
#include "screens/pages/CommentsViewController_Shop.h"
#include "screens/pages/DetailViewController_Shop.h"
#include "screens/pages/ShareText.h"
#include "screens/pages/ShopViewController_Shop.h"
#include "tests/platform/services/CommandOutput.h"
#include "ui/KXImageView.h"

#include <gmock/gmock.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;
using Page = DetailViewController_Shop;

// Reads an outbox file back with Python's own mail parser, independent of the client's writer:
// headers, the plain body and each attachment (name, type, size, first bytes). A text message
// is a bare header and body, read as UTF-8.
std::string parsedByPython(const std::string& path)
{
    const std::string command =
        "python3 -c 'import sys, email, email.policy\n"
        "m = email.message_from_binary_file(open(sys.argv[1], \"rb\"), policy=email.policy.default)\n"
        "print(\"subject=%s\" % m[\"subject\"])\n"
        "print(\"to=%s\" % m[\"to\"])\n"
        "if m.is_multipart() or m.get_content_charset():\n"
        "    text = m.get_body((\"plain\",)).get_content()\n"
        "else:\n"
        "    text = m.get_payload(decode=True).decode(\"utf-8\")\n"
        "print(\"body=\" + text.rstrip(\"\\n\"))\n"
        "for a in m.iter_attachments():\n"
        "    d = a.get_content()\n"
        "    print(\"attachment=%s %s %d %s\" % (a.get_filename(), a.get_content_type(), len(d), d[:4].hex()))\n"
        "' '" +
        path + "' 2>&1";
    return commandOutput(command);
}

std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class ItemPageTest : public HomeTabTest {
protected:
    void SetUp() override
    {
        launchAgainstPeers();
        sample = std::make_unique<peers::SampleData>(server->baseUrl());
    }

    // The records of the sample portal, as the lists deliver them.
    Value record(const std::string& id) const
    {
        auto found = sample->item(id);
        return found ? Value::parse(found->dump()) : Value::object();
    }
    // The first sample product with (or without) a video.
    Value product(bool video) const
    {
        for (const auto& item : sample->searchProducts(""))
            if ((item["media_type"] == "2") == video)
                return Value::parse(item.dump());
        return Value::object();
    }
    // A demand of the same category as a product.
    Value demand() const
    {
        const long long leaf = std::stoll(product(false)["id"].get<std::string>()) / 1000;
        return record(std::to_string(leaf * 1000 + 500));
    }

    // Opens the page the way the lists do: the home tab hears the pop and slides the strip.
    std::shared_ptr<Page> open(int type, const Value& detail)
    {
        auto page = alloc<Page>();
        page->initWithType_detail(type, detail);
        page->setDelegate(std::static_pointer_cast<KXViewControllerDelegate>(home()));
        home()->setBarHided(true);
        homepage_shell::pushPageAnimated(*home(), page);
        driver.advance(1);
        return page;
    }
    // Through the home tab's product search: the row showing `keyword`'s first result.
    std::shared_ptr<Page> openFromSearchRow(const std::string& keyword, std::size_t row)
    {
        home()->willSearch(nullptr);
        searchtest::type(*home(), keyword);
        searchtest::pressSearch(*home());
        if (!driver.waitFor([&] { return home()->searchState() == Home::kResults; }))
            return nullptr;
        driver.advance(0.5);
        auto table = searchtest::results(*home());
        table->layoutIfNeeded();
        auto cell = table->cellForRowAtIndexPath({0, long(row)});
        if (!cell)
            return nullptr;
        driver.tap(host::ScriptedDriver::centerOnScreen(*cell));
        driver.advance(1);
        return std::dynamic_pointer_cast<Page>(top());
    }
    std::shared_ptr<UIViewController> top() { return navtest::stackOf(*home()).back(); }
    // The layout pass the host runs before each frame (the pager builds its pages in it).
    void frame() { app->window()->layoutIfNeeded(); }
    // Until the pager's current page shows its picture.
    bool waitForPagerPicture(Page& page)
    {
        return driver.waitFor([&] {
            frame();
            auto cell = std::dynamic_pointer_cast<KXImageView>(page.flowView()->currentPage());
            return cell && cell->imageView()->image();
        });
    }
    std::size_t depth() { return navtest::stackOf(*home()).size(); }

    bool tapTag(int tag)
    {
        bool tapped = driver.tap(host::ViewQuery::withTag(tag));
        driver.advance(0.5);
        return tapped;
    }
    bool tapText(const std::string& text)
    {
        bool tapped = driver.tap(host::ViewQuery::withText(text));
        driver.advance(0.5);
        return tapped;
    }
    // Texts of the labels in the page's scroll view, top to bottom.
    static std::vector<std::string> labels(Page& page)
    {
        std::vector<std::string> out;
        for (const auto& v : page.containerView()->subviews())
            if (auto label = std::dynamic_pointer_cast<UILabel>(v))
                out.push_back(label->text());
        return out;
    }
    static std::shared_ptr<UILabel> labelWithText(Page& page, const std::string& text)
    {
        for (const auto& v : page.containerView()->subviews())
            if (auto label = std::dynamic_pointer_cast<UILabel>(v); label && label->text() == text)
                return label;
        return nullptr;
    }
    std::string overlayText(Page& page) const
    {
        auto hud = page.loadingView();
        return hud && hud->alpha() > 0.01 && !hud->isHidden() ? hud->labelText() : "";
    }
    // Waits for the favourite's answer: the overlay shows something else than "正在提交...".
    bool waitForOverlayOtherThan(Page& page, const std::string& text)
    {
        return driver.waitFor([&] { return !overlayText(page).empty() && overlayText(page) != text; }) ||
            !alertMessages().empty();
    }
    // The composer's send button.
    void sendComposer()
    {
        ASSERT_TRUE(tapText("发送")) << "no send button";
        driver.advance(1);
    }

    std::unique_ptr<peers::SampleData> sample;
};

TEST_F(ItemPageTest, AProductFromASearchRowShowsPagerAttributesAndBottomBarAndGoesBack)
{
    auto page = openFromSearchRow("龙井", 0);
    ASSERT_TRUE(page);
    const Value detail = page->detail();
    EXPECT_EQ(page->type(), DetailTypeProduct);
    EXPECT_EQ(stripFrameY(), "480");

    // "ProductAttr" as the server received it.
    ASSERT_TRUE(waitForRequests("ProductAttr", 1));
    const auto attr = requestsFor("ProductAttr").front();
    EXPECT_EQ(attr.args["goodsid"], detail["id"]);
    EXPECT_EQ(attr.args["companyid"], detail["shopid"]);
    EXPECT_EQ(attr.args["AccountID"], "450");
    EXPECT_EQ(attr.args["ver"], "2.0.2");
    EXPECT_EQ(attr.args["os"], "ios");
    ASSERT_TRUE(driver.waitFor([&] { return !page->attributes().empty(); }));
    driver.advance(0.5);
    // The rows sit between the price and the favourite count.
    auto rows = labels(*page);
    auto at = [&](const std::string& t) { return std::find(rows.begin(), rows.end(), t) - rows.begin(); };
    EXPECT_LT(at("价格："), at("规格:"));
    EXPECT_LT(at("规格:"), at("包装:"));
    EXPECT_LT(at("包装:"), at("收藏："));
    EXPECT_NE(std::find(rows.begin(), rows.end(), "250克 500克 1000克 "), rows.end());
    EXPECT_EQ(page->lDescription()->text().find("&ldquo;"), std::string::npos);

    // Three pictures: three pages, dots shown.
    ASSERT_TRUE(page->flowView());
    frame();
    EXPECT_EQ(page->flowView()->pageCount(), 3);
    EXPECT_EQ(page->pageControl()->alpha(), 1);
    EXPECT_TRUE(waitForPagerPicture(*page));
    ASSERT_TRUE(page->bottomView());
    EXPECT_EQ(page->bottomView()->superview(), page->view());
    screenshot("item_product.png");

    // A swipe moves the pager and its dots on.
    const CGPoint pager = host::ScriptedDriver::centerOnScreen(*page->flowView());
    driver.drag(pager, -200, 0);
    driver.advance(1);
    EXPECT_EQ(page->flowView()->currentPageIndex(), 1);
    EXPECT_EQ(page->pageControl()->currentPage(), 1);

    // A tap opens the photo browser at that page with every picture.
    driver.tap(pager);
    driver.advance(1);
    auto browser = std::dynamic_pointer_cast<PhotoBrowser>(top());
    ASSERT_TRUE(browser);
    EXPECT_EQ(browser->numberOfPhotos(), 3);
    EXPECT_EQ(browser->currentPageIndex(), 1);
    ASSERT_TRUE(driver.back());
    driver.advance(1);
    EXPECT_EQ(top(), page);

    // The page's own back button: the home tab hears it and the strip slides back.
    ASSERT_TRUE(tapTag(Page::kBackButtonTag));
    driver.advance(1);
    EXPECT_EQ(depth(), 1u);
    EXPECT_EQ(stripFrameY(), "427");
}

TEST_F(ItemPageTest, ANewsItemShowsItsPictureAndBody)
{
    const Value news = record("900100");
    ASSERT_FALSE(news.empty());
    auto page = open(DetailTypeNews, news);
    EXPECT_TRUE(requestsFor("ProductAttr").empty());
    auto rows = labels(*page);
    EXPECT_EQ(rows[0], news["title"]);
    EXPECT_EQ(rows[1], news["date"]);
    EXPECT_EQ(rows[2], "来源：中国茶叶商贸网");
    const std::string body = page->lContent()->text();
    EXPECT_EQ(body.substr(0, 7), "       ");
    EXPECT_EQ(body.find("<p>"), std::string::npos);
    EXPECT_THAT(body, HasSubstr("\u201C今年"));

    // The 600 × 400 picture arrives and is shown 290 wide, the body moving down with it.
    ASSERT_TRUE(
        driver.waitFor([&] { return page->imageView()->frame().size.width == 290 && page->imageView()->image(); }));
    driver.advance(0.5);
    const CGRect picture = page->imageView()->frame();
    EXPECT_NEAR(picture.size.height, 290.0 * 400 / 600, 0.01);
    EXPECT_NEAR(picture.origin.x + picture.size.width / 2, 160, 0.01);
    EXPECT_TRUE(CGRectEqualToRect(page->bLargerImage()->frame(), picture));
    EXPECT_NEAR(page->lContent()->frame().origin.y, picture.origin.y + picture.size.height + 13, 0.01);
    screenshot("item_news.png");

    // The picture opens the photo browser with that one photo, from the image cache.
    driver.tap(host::ScriptedDriver::centerOnScreen(*page->bLargerImage()));
    driver.advance(1);
    auto browser = std::dynamic_pointer_cast<PhotoBrowser>(top());
    ASSERT_TRUE(browser);
    EXPECT_EQ(browser->numberOfPhotos(), 1);
    EXPECT_EQ(browser->currentPageIndex(), 0);
    ASSERT_TRUE(driver.back());
    driver.advance(1);
    ASSERT_TRUE(tapTag(Page::kBackButtonTag));
    driver.advance(1);
    EXPECT_EQ(stripFrameY(), "427");
}

TEST_F(ItemPageTest, ADemandShowsNoPictureAndANewsItemWithoutOneStartsItsBodyBelowTheLine)
{
    Value d = demand();
    ASSERT_FALSE(d.empty());
    d["imageUrls"] = product(false)["imageUrls"];
    auto page = open(DetailTypeDemand, d);
    EXPECT_EQ(labels(*page)[1], d["time"]);
    EXPECT_EQ(page->imageView()->frame().size.width, 0);
    EXPECT_FALSE(page->bLargerImage());
    EXPECT_FALSE(page->bottomView());
    EXPECT_EQ(page->lContent()->text().substr(0, 7), "       ");
    screenshot("item_demand.png");
    ASSERT_TRUE(tapTag(Page::kBackButtonTag));
    driver.advance(1);

    // A news item without picture: the body starts 23 points under the separator.
    Value news = record("900104");
    ASSERT_EQ(news["imageUrl"], "");
    auto plain = open(DetailTypeNews, news);
    std::shared_ptr<UILabel> source;
    for (const auto& v : plain->containerView()->subviews())
        if (auto label = std::dynamic_pointer_cast<UILabel>(v); label && label->text().rfind("来源：", 0) == 0)
            source = label;
    ASSERT_TRUE(source);
    const double separatorBottom = source->frame().origin.y + 20 + 10 + 1;
    EXPECT_NEAR(plain->lContent()->frame().origin.y, separatorBottom + 23, 0.01);
    EXPECT_FALSE(plain->bLargerImage());
}

TEST_F(ItemPageTest, AttributeFailuresLeaveThePageUsableAndABlankPicturePartIsSkipped)
{
    Value p = product(false);
    const std::string first = p["imageUrls"].get<std::string>().substr(0, p["imageUrls"].get<std::string>().find(','));
    p["imageUrls"] = " ," + first;
    for (auto kind : {peers::FaultKind::SoapFault, peers::FaultKind::Flag0}) {
        SCOPED_TRACE(int(kind));
        const std::size_t before = requestsFor("ProductAttr").size();
        addFault("ProductAttr", kind);
        auto page = open(DetailTypeProduct, p);
        ASSERT_TRUE(waitForRequests("ProductAttr", before + 1));
        driver.settle(5, 0.3);
        driver.advance(0.5);
        EXPECT_TRUE(page->attributes().empty());
        EXPECT_FALSE(labelWithText(*page, "规格:"));
        EXPECT_TRUE(labelWithText(*page, "收藏："));
        EXPECT_TRUE(alertMessages().empty());
        // The one picture shows, without dots.
        EXPECT_THAT(page->pictures(), ElementsAre(first));
        EXPECT_TRUE(waitForPagerPicture(*page));
        EXPECT_EQ(page->flowView()->pageCount(), 1);
        EXPECT_EQ(page->pageControl()->alpha(), 0);
        // Still usable: the phone button answers.
        ASSERT_TRUE(tapTag(Page::kPhoneButtonTag));
        EXPECT_THAT(alertMessages(), ElementsAre(p["phone"].get<std::string>()));
        dismissAlerts();
        ASSERT_TRUE(tapTag(Page::kBackButtonTag));
        driver.advance(1);
    }
}

TEST_F(ItemPageTest, FavouriteAnswersAndFailures)
{
    app->setShop({{"userId", "1"}, {"shopId", "0"}, {"username", "13800138000"}});
    const Value news = record("900101");
    auto page = open(DetailTypeNews, news);
    // The answer is held until the overlay has been seen: over loopback it can otherwise come
    // back while the tap is still being handled.
    addFault("collection", peers::FaultKind::Stall);
    ASSERT_TRUE(tapTag(Page::kFavouriteButtonTag));
    ASSERT_TRUE(waitForRequests("collection", 1));
    EXPECT_EQ(overlayText(*page), "正在提交...");
    server->releaseStalled();
    ASSERT_TRUE(waitForOverlayOtherThan(*page, "正在提交..."));
    EXPECT_EQ(overlayText(*page), "收藏成功");
    const auto sent = requestsFor("collection").back();
    EXPECT_EQ(sent.args["SubjectID"], news["id"]);
    EXPECT_EQ(sent.args["Type"], "3");
    EXPECT_EQ(sent.args["CuserId"], "1");
    EXPECT_EQ(sent.args["BuserId"], "0");
    EXPECT_EQ(sent.args["PhoneType"], "2");
    EXPECT_EQ(sent.args["AccountID"], "450");
    EXPECT_TRUE(std::regex_match(sent.args["CreateDate"].get<std::string>(),
                                 std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}")));
    driver.advance(2.5);
    EXPECT_EQ(overlayText(*page), "");

    // The same item again: the server's "000" answer.
    ASSERT_TRUE(tapTag(Page::kFavouriteButtonTag));
    ASSERT_TRUE(driver.waitFor([&] { return !alertMessages().empty(); }));
    EXPECT_THAT(alertMessages(), ElementsAre("您已经收藏过该信息"));
    dismissAlerts();

    // Another refusal and a failed request: "提交失败" for two seconds.
    for (auto kind : {peers::FaultKind::Flag0, peers::FaultKind::SoapFault}) {
        addFault("collection", kind);
        ASSERT_TRUE(tapTag(Page::kFavouriteButtonTag));
        ASSERT_TRUE(waitForOverlayOtherThan(*page, "正在提交..."));
        EXPECT_EQ(overlayText(*page), "提交失败");
        EXPECT_TRUE(alertMessages().empty());
        driver.advance(2.5);
        EXPECT_EQ(overlayText(*page), "");
    }

    // A member known only by shop sends "CuserId" "0"; a demand is "Type" "2".
    app->setShop({{"userId", "0"}, {"shopId", "7"}});
    auto demandPage = open(DetailTypeDemand, demand());
    ASSERT_TRUE(tapTag(Page::kFavouriteButtonTag));
    ASSERT_TRUE(waitForOverlayOtherThan(*demandPage, "正在提交..."));
    EXPECT_EQ(requestsFor("collection").back().args["CuserId"], "0");
    EXPECT_EQ(requestsFor("collection").back().args["Type"], "2");

    // A guest sends nothing and gets the member log-in, set to come back to the page.
    app->setShop(Value::object());
    const std::size_t before = requestsFor("collection").size();
    ASSERT_TRUE(tapTag(Page::kFavouriteButtonTag));
    driver.settle(2, 0.2);
    driver.advance(1);
    EXPECT_EQ(requestsFor("collection").size(), before);
    auto logIn = std::dynamic_pointer_cast<UserViewController_Shop>(top());
    ASSERT_TRUE(logIn);
    EXPECT_FALSE(logIn->willGoToCenter());
}

TEST_F(ItemPageTest, TheCommentsButtonOpensTheItemsCommentsWithItsSubjectType)
{
    const Value news = record("900100");
    open(DetailTypeNews, news);
    ASSERT_TRUE(tapTag(Page::kCommentsButtonTag));
    driver.advance(1);
    auto comments = std::dynamic_pointer_cast<CommentsViewController_Shop>(top());
    ASSERT_TRUE(comments);
    ASSERT_TRUE(waitForRequests("getcomments", 1));
    const auto asked = requestsFor("getcomments").front();
    EXPECT_EQ(asked.args["SubjectId"], news["id"]);
    EXPECT_EQ(asked.args["type"], "3");
}

TEST_F(ItemPageTest, AGuestLogsInFromTheFavouriteAndTheNextTapKeepsIt)
{
    const Value news = record("900101");
    auto page = open(DetailTypeNews, news);
    ASSERT_TRUE(tapTag(Page::kFavouriteButtonTag));
    driver.advance(1);
    auto nav = page->navigationController();
    auto centre = std::dynamic_pointer_cast<UserViewController_Shop>(nav->topViewController());
    ASSERT_TRUE(centre);
    EXPECT_EQ(centre->title(), "登 录");

    // The member logs in as a person does, and is back on the item page at once.
    for (const auto& [field, text] : {std::pair{centre->tfAccount(), std::string("13800138000")},
                                      std::pair{centre->tfPassword(), std::string("demo123456")}}) {
        driver.tap(host::ScriptedDriver::centerOnScreen(*field));
        ASSERT_TRUE(driver.type(text));
    }
    ASSERT_TRUE(tapTag(UserViewController_Shop::kTagLogin));
    ASSERT_TRUE(driver.waitFor([&] { return nav->topViewController() == page; }, 30));
    driver.advance(1);
    EXPECT_EQ(app->username(), "13800138000");

    // The favourite now goes through without asking again.
    ASSERT_TRUE(tapTag(Page::kFavouriteButtonTag));
    ASSERT_TRUE(waitForOverlayOtherThan(*page, "正在提交..."));
    EXPECT_EQ(overlayText(*page), "收藏成功");
    EXPECT_EQ(nav->topViewController(), page);
    EXPECT_EQ(requestsFor("collection").back().args["CuserId"], std::to_string(app->userId()));
}

TEST_F(ItemPageTest, CallGoesToTheOutboxOnlyAfterConfirming)
{
    auto page = open(DetailTypeProduct, product(false));
    const std::string phone = page->detail()["phone"];
    ASSERT_TRUE(tapTag(Page::kPhoneButtonTag));
    EXPECT_THAT(alertMessages(), ElementsAre(phone));
    ASSERT_TRUE(tapText("取消"));
    EXPECT_TRUE(outbox::entries("call").empty());

    ASSERT_TRUE(tapTag(Page::kPhoneButtonTag));
    ASSERT_TRUE(tapText("呼叫"));
    driver.advance(1);
    auto calls = outbox::entries("call");
    ASSERT_EQ(calls.size(), 1u);
    std::string digits;
    for (char c : phone)
        if (std::isdigit(static_cast<unsigned char>(c)))
            digits += c;
    EXPECT_EQ(fileText(calls[0]), "tel:" + digits + "\n");
    dismissAlerts();
    ASSERT_TRUE(tapTag(Page::kBackButtonTag));
    driver.advance(1);

    // No number: the notice, and nothing dialled.
    Value silent = product(false);
    silent["phone"] = "  ";
    open(DetailTypeProduct, silent);
    ASSERT_TRUE(tapTag(Page::kPhoneButtonTag));
    EXPECT_THAT(alertMessages(), ElementsAre("该商铺尚未提供联系电话"));
    ASSERT_TRUE(tapText("我知道了"));
    EXPECT_EQ(outbox::entries("call").size(), 1u);
}

TEST_F(ItemPageTest, TheShopButtonOpensTheItemsShop)
{
    auto page = open(DetailTypeProduct, product(false));
    ASSERT_TRUE(tapTag(Page::kShopButtonTag));
    ASSERT_TRUE(driver.waitFor([&] { return std::dynamic_pointer_cast<ShopViewController_Shop>(top()) != nullptr; }));
    auto shop = std::dynamic_pointer_cast<ShopViewController_Shop>(top());
    EXPECT_EQ(shop->shop()["shopId"], page->detail()["shopid"]);
    EXPECT_EQ(requestsFor("shopinfo").back().args["shopid"], page->detail()["shopid"]);
    EXPECT_EQ(requestsFor("shopinfo").back().args["page"], "1");
    shop->back();
    driver.advance(1);

    // An item without a shop asks for shop "0", which the server does not know.
    Value orphan = product(false);
    orphan["shopid"] = "";
    auto other = open(DetailTypeProduct, orphan);
    // The page's attributes are in first: their answer hides the page's overlay, and one that came
    // after the tap's failure notice would take the notice away with it.
    ASSERT_TRUE(driver.waitFor([] { return HttpRequest::unfinishedCount() == 0; }));
    ASSERT_TRUE(tapTag(Page::kShopButtonTag));
    ASSERT_TRUE(waitForOverlayOtherThan(*other, "正在加载..."));
    EXPECT_EQ(overlayText(*other), "加载失败");
    EXPECT_EQ(requestsFor("shopinfo").back().args["shopid"], "0");
    EXPECT_EQ(top(), other);
}

// The movie decoder the client installs at start (the FFmpeg one, as the client program does).
struct InstallsTheMovieDecoder {
    InstallsTheMovieDecoder()
    {
        MPMoviePlayerController::setDecoderFactory(
            [] { return std::make_unique<media::FFmpegMovieDecoder>(4096LL * 3072); });
    }
    ~InstallsTheMovieDecoder() { MPMoviePlayerController::setDecoderFactory(nullptr); }
};

// The picture's colour at the middle of the screen, above the player's controls.
gfx::Rgba8 screenMiddle(host::ScriptedDriver& driver)
{
    const gfx::Image shot = driver.screenshot();
    return shot.pixelAt(shot.pixelWidth() / 2, shot.pixelHeight() / 4);
}

TEST_F(ItemPageTest, AVideoItemPlaysItsStreamInTheLandscapePlayer)
{
    InstallsTheMovieDecoder decoding;
    const Value video = product(true);
    ASSERT_EQ(video["media_type"], "2");
    auto page = open(DetailTypeProduct, video);
    EXPECT_FALSE(page->flowView());
    // The attribute reply rebuilds the content: the play button is tapped once it has come.
    ASSERT_TRUE(driver.waitFor([&] { return !page->attributes().empty(); }));
    ASSERT_TRUE(tapTag(Page::kPlayButtonTag));
    auto player = page->moviePlayer();
    ASSERT_TRUE(player);
    auto movie = player->moviePlayer();
    EXPECT_EQ(movie->scalingMode(), MPMovieScalingMode::AspectFill);
    EXPECT_FALSE(player->shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation::Portrait));
    const std::string vid = video["youku_vid"].get<std::string>();
    const std::string path = "/player/getRealM3U8/vid/" + vid + "/type/mp4/v.m3u8";
    EXPECT_EQ(movie->contentURL(), server->baseUrl() + path);
    // The list, then the first two segments, asked for where peers/ receives them.
    ASSERT_TRUE(driver.waitFor([&] { return movie->loadState() == MPMovieLoadState::Playable; }));
    EXPECT_EQ(movie->duration(), 16);
    EXPECT_EQ(movie->segmentURLs().size(), 8u);
    std::vector<std::string> asked;
    ASSERT_TRUE(driver.waitFor([&] {
        asked.clear();
        for (const auto& r : server->requests().since(0))
            if (r.path.rfind("/player/", 0) == 0)
                asked.push_back(r.path);
        return asked.size() >= 3;
    }));
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0], path);
    EXPECT_THAT(std::vector<std::string>(asked.begin() + 1, asked.end()),
                UnorderedElementsAre("/player/movie/" + vid + "/0.ts", "/player/movie/" + vid + "/1.ts"));

    // The screenshot shows the movie's picture (its green field), not black.
    driver.advance(0.5);
    const gfx::Rgba8 shown = screenMiddle(driver);
    EXPECT_GT(int(shown.g), 60);
    EXPECT_GT(int(shown.g), int(shown.b) + 20);
    screenshot("item_video_playing.png");

    // Pause holds the clock; play goes on; the movie ends by itself and the page lets the player go.
    ASSERT_TRUE(driver.tap(host::ViewQuery::withText("暂停")));
    EXPECT_EQ(movie->playbackState(), MPMoviePlaybackState::Paused);
    const double paused = movie->currentPlaybackTime();
    driver.advance(3);
    EXPECT_DOUBLE_EQ(movie->currentPlaybackTime(), paused);
    ASSERT_TRUE(driver.tap(host::ViewQuery::withText("播放")));
    EXPECT_EQ(movie->playbackState(), MPMoviePlaybackState::Playing);
    for (int i = 0; i < 40 && page->moviePlayer(); ++i) {
        driver.advance(0.5);
        screenMiddle(driver);  // drawn as it plays, as a host draws it
        driver.waitFor([&] { return movie->loadState() == MPMovieLoadState::Playable; }, 5);
    }
    EXPECT_FALSE(page->moviePlayer());
    driver.advance(1);
    EXPECT_EQ(top(), page);
}

// The player turns the screen to landscape while it is up: the window's width and height swap, the
// movie and its controls fill the turned screen (the status bar's band too), and a picture of the
// screen is landscape. Done, tapped where it is shown, turns the screen upright again with the page
// as it was.
TEST_F(ItemPageTest, ThePlayerTurnsTheScreenToLandscapeAndDoneTurnsItBack)
{
    InstallsTheMovieDecoder decoding;
    auto page = open(DetailTypeProduct, product(true));
    ASSERT_TRUE(driver.waitFor([&] { return !page->attributes().empty(); }));
    driver.advance(0.5);
    const gfx::Image before = driver.screenshot();
    EXPECT_EQ(before.pixelWidth(), 640);
    EXPECT_EQ(before.pixelHeight(), 960);
    const CGRect pageFrame = page->view()->frame();
    const CGRect barFrame = page->navigationController()->navigationBar()->frame();
    ASSERT_TRUE(tapTag(Page::kPlayButtonTag));
    auto player = page->moviePlayer();
    ASSERT_TRUE(player);
    auto movie = player->moviePlayer();
    ASSERT_TRUE(driver.waitFor([&] { return movie->loadState() == MPMovieLoadState::Playable; }));
    driver.advance(0.5);

    auto app = UIApplication::sharedApplication();
    EXPECT_TRUE(app->statusBarOrientation() == UIInterfaceOrientation::LandscapeRight ||
                app->statusBarOrientation() == UIInterfaceOrientation::LandscapeLeft);
    EXPECT_EQ(app->keyWindow()->frame(), CGRectMake(0, 0, 480, 320));
    EXPECT_EQ(player->view()->frame(), CGRectMake(0, 0, 480, 320));
    EXPECT_EQ(movie->view()->bounds(), CGRectMake(0, 0, 480, 320));
    const gfx::Image turned = driver.screenshot();
    EXPECT_EQ(movie->playPauseButton()->frame().origin.y, 320 - 44 + 4) << "the controls are not at the turned foot";
    EXPECT_EQ(turned.pixelWidth(), 960);
    EXPECT_EQ(turned.pixelHeight(), 640);
    // The movie reaches the top edge: no light band above it.
    const gfx::Rgba8 band = turned.pixelAt(960 / 2, 2 * 8);
    EXPECT_LT(int(band.r) + int(band.g) + int(band.b), 3 * 200) << "a light band above the movie";
    screenshot("item_video_landscape.png");

    ASSERT_TRUE(driver.tap(host::ViewQuery::withText("完成")));
    driver.advance(1);
    EXPECT_EQ(app->statusBarOrientation(), UIInterfaceOrientation::Portrait);
    EXPECT_EQ(app->keyWindow()->frame(), CGRectMake(0, 0, 320, 480));
    EXPECT_EQ(top(), page);
    EXPECT_FALSE(page->presentedViewController());
    EXPECT_EQ(page->view()->frame(), pageFrame);
    EXPECT_EQ(page->navigationController()->navigationBar()->frame(), barFrame);
    const gfx::Image after = driver.screenshot();
    EXPECT_EQ(after.pixelWidth(), 640);
    EXPECT_EQ(after.pixelHeight(), 960);
    screenshot("item_video_upright_again.png");
    // Upright again, the page answers taps where it shows them: its play button plays again.
    ASSERT_TRUE(driver.tap(host::ViewQuery::withTag(Page::kPlayButtonTag)));
    EXPECT_TRUE(page->presentedViewController());
    ASSERT_TRUE(driver.tap(host::ViewQuery::withText("完成")));
    driver.advance(1);
    EXPECT_EQ(app->statusBarOrientation(), UIInterfaceOrientation::Portrait);
}

// A stream whose segments do not come, or are not a movie, shows the player's failure until Done.
TEST_F(ItemPageTest, AVideoWithoutAPlayableStreamSaysSo)
{
    InstallsTheMovieDecoder decoding;
    auto page = open(DetailTypeProduct, product(true));
    ASSERT_TRUE(driver.waitFor([&] { return !page->attributes().empty(); }));
    const struct {
        const char* label;
        peers::FaultKind kind;
    } cases[] = {{"not found", peers::FaultKind::Html}, {"no movie", peers::FaultKind::NotImage}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        addFault("/player/movie/*", c.kind, 0);
        ASSERT_TRUE(tapTag(Page::kPlayButtonTag));
        // The player screen is up (the page may have let it go already, having heard the end).
        auto player = std::dynamic_pointer_cast<MPMoviePlayerViewController>(page->presentedViewController());
        ASSERT_TRUE(player);
        auto movie = player->moviePlayer();
        ASSERT_TRUE(driver.waitFor([&] {
            screenMiddle(driver);
            return !movie->errorText().empty();
        }));
        // The page heard the end and let the player go; its screen stays, saying so.
        EXPECT_FALSE(page->moviePlayer());
        driver.advance(0.5);
        EXPECT_TRUE(driver.find(host::ViewQuery::withText("完成")));
        EXPECT_EQ(screenMiddle(driver), (gfx::Rgba8{0, 0, 0, 255}));
        // The failure screen reaches the top edge too, in landscape.
        const gfx::Image shot = driver.screenshot();
        EXPECT_EQ(shot.pixelWidth(), 960);
        EXPECT_EQ(shot.pixelAt(2 * 200, 2 * 8), (gfx::Rgba8{0, 0, 0, 255})) << "a band above the failure screen";
        screenshot("item_video_failed.png");
        ASSERT_TRUE(driver.tap(host::ViewQuery::withText("完成")));
        driver.advance(1);
        EXPECT_EQ(top(), page);
        EXPECT_FALSE(driver.find(host::ViewQuery::withText("完成")));
        server->faults().clear();
    }
}

TEST_F(ItemPageTest, TheShareSheetHandsEachChannelTheItemsText)
{
    auto page = openFromSearchRow("龙井", 0);
    ASSERT_TRUE(page);
    ASSERT_TRUE(driver.waitFor([&] { return !page->attributes().empty(); }));
    // The first picture is in the image cache once the pager has shown it.
    ASSERT_TRUE(waitForPagerPicture(*page));
    const Value detail = page->detail();
    const std::string header = share_text::header();
    const ShareContent content = page->shareContent();
    auto openSheet = [&] {
        EXPECT_TRUE(tapTag(Page::kShareButtonTag));
        driver.advance(0.5);
        return UIActionSheet::visibleActionSheets().size() == 1;
    };

    ASSERT_TRUE(openSheet());
    auto sheet = UIActionSheet::visibleActionSheets().front();
    EXPECT_EQ(sheet->numberOfButtons(), 7);
    EXPECT_EQ(sheet->buttonTitleAtIndex(0), "分享到微信朋友圈");
    EXPECT_EQ(sheet->buttonTitleAtIndex(5), "分享到手机用户");
    EXPECT_EQ(sheet->cancelButtonIndex(), 6);
    screenshot("item_share_sheet.png");
    // Cancel: nothing opens, nothing is written.
    ASSERT_TRUE(tapText("取消"));
    EXPECT_TRUE(UIActionSheet::visibleActionSheets().empty());
    EXPECT_EQ(top(), page);
    EXPECT_TRUE(outbox::entries().empty());

    // WeChat Moments and a chat: the text goes to the chat application with its scene.
    for (auto [title, scene, limit] :
         {std::tuple{"分享到微信朋友圈", 1, 200}, std::tuple{"分享到微信好友", 0, 65535}}) {
        const std::size_t before = outbox::entries("chat").size();
        ASSERT_TRUE(openSheet());
        ASSERT_TRUE(tapText(title));
        driver.advance(1);
        auto chats = outbox::entries("chat");
        ASSERT_EQ(chats.size(), before + 1);
        const Value sent = Value::parse(fileText(chats.back()));
        EXPECT_EQ(sent["scene"], scene) << sent.dump();
        EXPECT_EQ(sent["text"], share_text::build(header, content.fields, content.body, std::size_t(limit)));
        EXPECT_THAT(sent["text"].get<std::string>(), HasSubstr(detail["name"].get<std::string>() + "#"));
    }

    // Mail: Python reads the subject, the text and the picture as PNG under "image.jpg".
    ASSERT_TRUE(openSheet());
    ASSERT_TRUE(tapText("分享给邮箱联系人"));
    driver.advance(1);
    ASSERT_TRUE(std::dynamic_pointer_cast<MFMailComposeViewController>(page->presentedViewController()));
    sendComposer();
    auto mails = outbox::entries("mail");
    ASSERT_EQ(mails.size(), 1u);
    const std::string mail = parsedByPython(mails[0]);
    EXPECT_THAT(mail, HasSubstr("subject=我正在关注这个，你也来看看吧～\n"));
    EXPECT_THAT(mail, HasSubstr("body=" + share_text::build(header, content.fields, content.body, 140) + "\n"));
    EXPECT_THAT(mail, HasSubstr("attachment=image.jpg "));
    EXPECT_THAT(mail, HasSubstr(" 89504e47\n"));  // PNG data, whatever the name says
    EXPECT_EQ(page->presentedViewController(), nullptr);

    // Text message: the body is the same 140-unit text, to nobody yet.
    ASSERT_TRUE(openSheet());
    ASSERT_TRUE(tapText("分享到手机用户"));
    driver.advance(1);
    ASSERT_TRUE(std::dynamic_pointer_cast<MFMessageComposeViewController>(page->presentedViewController()));
    sendComposer();
    auto texts = outbox::entries("sms");
    ASSERT_EQ(texts.size(), 1u);
    const std::string sms = parsedByPython(texts[0]);
    EXPECT_THAT(sms, HasSubstr("to=\n"));
    EXPECT_THAT(sms, HasSubstr("body=" + share_text::build(header, content.fields, content.body, 140) + "\n"));
    EXPECT_THAT(alertMessages(), ElementsAre("发送成功"));
    dismissAlerts();

    // Sina and Tencent Weibo, neither bound: the binding page opens for each, going on to the
    // composer with the item's text; its back button returns to the item page.
    logging::Capture log;
    for (const auto& [button, type] : {std::pair{"分享到新浪微博", 0}, std::pair{"分享到腾讯微博", 1}}) {
        SCOPED_TRACE(button);
        ASSERT_TRUE(openSheet());
        ASSERT_TRUE(tapText(button));
        driver.advance(1);
        auto binding =
            std::dynamic_pointer_cast<ShareViewController>(page->navigationController()->topViewController());
        ASSERT_TRUE(binding);
        EXPECT_EQ(binding->type(), type);
        EXPECT_TRUE(binding->sendable());
        ASSERT_TRUE(driver.back());
        driver.advance(1);
        EXPECT_EQ(page->navigationController()->topViewController(), page);
    }
    EXPECT_TRUE(log.contains("新浪微博共享"));
    EXPECT_TRUE(log.contains("腾讯微博共享"));
}

TEST_F(ItemPageTest, WithoutTheChatClientBothWeChatButtonsOfferItsInstallAddress)
{
    struct Restore {
        ~Restore() { ::unsetenv("TRADEPORTAL_WECHAT_INSTALLED"); }
    } restore;
    ::setenv("TRADEPORTAL_WECHAT_INSTALLED", "0", 1);
    auto page = open(DetailTypeNews, record("900102"));
    for (const char* title : {"分享到微信朋友圈", "分享到微信好友"}) {
        ASSERT_TRUE(tapTag(Page::kShareButtonTag));
        ASSERT_TRUE(tapText(title));
        EXPECT_THAT(
            alertMessages(),
            ElementsAre("你的iPhone上还没有安装微信,无法使用此功能，使用微信可以方便的把你喜欢的作品分享给好友。"));
        ASSERT_TRUE(tapText("取消"));
        EXPECT_TRUE(outbox::entries().empty());
    }
    ASSERT_TRUE(tapTag(Page::kShareButtonTag));
    ASSERT_TRUE(tapText("分享到微信好友"));
    ASSERT_TRUE(tapText("免费下载微信"));
    driver.advance(0.5);
    EXPECT_TRUE(outbox::entries("chat").empty());
    EXPECT_TRUE(outbox::entries("call").empty());
    auto store = outbox::entries("appstore");
    ASSERT_EQ(store.size(), 1u);
    EXPECT_EQ(fileText(store[0]), WXApi::getWXAppInstallUrl() + "\n");
}

TEST_F(ItemPageTest, WithoutMailOrTextTheSheetSaysWhyAndSendsNothing)
{
    struct Restore {
        ~Restore()
        {
            ::unsetenv("TRADEPORTAL_CAN_SEND_MAIL");
            ::unsetenv("TRADEPORTAL_CAN_SEND_TEXT");
        }
    } restore;
    ::setenv("TRADEPORTAL_CAN_SEND_MAIL", "0", 1);
    ::setenv("TRADEPORTAL_CAN_SEND_TEXT", "0", 1);
    auto page = open(DetailTypeDemand, demand());
    ASSERT_TRUE(tapTag(Page::kShareButtonTag));
    ASSERT_TRUE(tapText("分享给邮箱联系人"));
    EXPECT_THAT(alertMessages(), ElementsAre("请给系统邮件设置一个默认的邮箱"));
    ASSERT_TRUE(tapText("我知道了"));
    ASSERT_TRUE(tapTag(Page::kShareButtonTag));
    ASSERT_TRUE(tapText("分享到手机用户"));
    EXPECT_THAT(alertMessages(), ElementsAre("设备没有短信功能"));
    dismissAlerts();
    EXPECT_FALSE(page->presentedViewController());
    EXPECT_TRUE(outbox::entries().empty());
}

TEST_F(ItemPageTest, AnotherKindReadsAsADemandWithoutTitleAndIsSentAsSubjectFour)
{
    app->setShop({{"userId", "1"}});
    auto page = open(7, record("900100"));
    auto titleView = page->navigationItem()->titleView();
    ASSERT_TRUE(titleView);
    auto title = std::dynamic_pointer_cast<UILabel>(titleView->subviews()[0]);
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), "");
    // The demand layout: the date comes from "time", which a news record lacks; no picture.
    EXPECT_EQ(labels(*page)[1], "");
    EXPECT_FALSE(page->bLargerImage());
    ASSERT_TRUE(tapTag(Page::kFavouriteButtonTag));
    ASSERT_TRUE(waitForOverlayOtherThan(*page, "正在提交..."));
    const auto sent = requestsFor("collection").back();
    EXPECT_EQ(sent.args["Type"], "4");
    EXPECT_EQ(sent.args["SubjectID"], "");
    EXPECT_EQ(overlayText(*page), "提交失败");
}

TEST_F(ItemPageTest, OnSystemSevenTheContentHeightsFollowTheNewerBars)
{
    struct Restore {
        ~Restore() { UIDevice::currentDevice().setSystemVersion("6.1"); }
    } restore;
    UIDevice::currentDevice().setSystemVersion("7.0");
    auto news = open(DetailTypeNews, record("900104"));
    const CGRect body = news->lContent()->frame();
    EXPECT_NEAR(news->containerView()->contentSize().height, body.origin.y + body.size.height + 60, 0.01);

    addFault("ProductAttr", peers::FaultKind::Stall);
    const std::size_t asked = requestsFor("ProductAttr").size();
    auto shown = open(DetailTypeProduct, product(false));
    const CGRect description = shown->lDescription()->frame();
    EXPECT_NEAR(shown->containerView()->contentSize().height, description.origin.y + description.size.height + 8 - 113,
                0.01);
    // Both sit 113 points above the bottom of the view as it was when the page was built.
    EXPECT_NEAR(shown->bottomView()->frame().origin.y, shown->containerView()->frame().size.height, 0.01);
    // A release frees only the requests that have arrived: the attributes' request may still be
    // on its way.
    ASSERT_TRUE(waitForRequests("ProductAttr", asked + 1));
    server->releaseStalled();
    ASSERT_TRUE(driver.waitFor([&] { return !shown->attributes().empty(); }));
    const CGRect rebuilt = shown->lDescription()->frame();
    EXPECT_NEAR(shown->containerView()->contentSize().height, rebuilt.origin.y + rebuilt.size.height + 8, 0.01);
}

}  // namespace
