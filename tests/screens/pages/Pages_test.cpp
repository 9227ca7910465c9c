// The item and shop pages as their openers rely on them: what each page keeps of its record, the
// pictures split from "imageUrls", and the back contract (the opener hears of the pop first, the
// page stops calling into anything it leaves behind).
#include "platform/foundation/Log.h"
#include "platform/uikit/UINavigationController.h"
#include "screens/pages/DetailViewController_Shop.h"
#include "screens/pages/ShopViewController_Shop.h"
#include "tests/ui/UiTestSupport.h"

#include <gmock/gmock.h>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Keeps every announced controller in order, duplicates included, so a test can tell one notice
// from two. The pointers own nothing; the test holds its pages itself while it compares them.
struct Opener : KXViewControllerDelegate {
    std::vector<KXViewController*> popped;
    void kxViewControllerWillBePopped(KXViewController* controller) override { popped.push_back(controller); }
};

class PagesTest : public UiTest {
protected:
    // The page pushed over a root screen, in a window.
    void push(const std::shared_ptr<KXViewController>& page)
    {
        // Window, root and navigation controller are all made anew on each call, so a test may
        // push several pages in turn and find a stack of exactly two each time.
        window = makeWindow();
        root = alloc<UIViewController>();
        root->init();
        nav = alloc<UINavigationController>();
        nav->initWithRootViewController(root);
        window->addSubview(nav->view());
        // The push is animated, so time is moved on before a test reads the stack or goes back.
        nav->pushViewController_animated(page, true);
        advance(1);
    }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UIViewController> root;
    std::shared_ptr<UINavigationController> nav;
};

TEST_F(PagesTest, ProductPagesTakeTheirPicturesFromImageUrls)
{
    // The list is split at commas and empty parts are dropped: the first record has four parts,
    // two of them empty, and leaves two pictures in their order. An empty string, a null and a
    // missing key each give an empty list.
    struct Case {
        int type;
        Value record;
        std::vector<std::string> pictures;
    } cases[] = {
        {DetailTypeProduct, {{"imageUrls", "http://a/1.jpg,,http://a/2.jpg,"}}, {"http://a/1.jpg", "http://a/2.jpg"}},
        {DetailTypeProduct, {{"imageUrls", ""}}, {}},
        {DetailTypeProduct, {{"imageUrls", nullptr}}, {}},
        {DetailTypeProduct, {{"name", "no pictures"}}, {}},
        // News and demands show no picture strip.
        {DetailTypeNews, {{"imageUrls", "http://a/1.jpg"}}, {}},
        {DetailTypeDemand, {{"imageUrls", "http://a/1.jpg"}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record.dump());
        auto page = alloc<DetailViewController_Shop>();
        page->initWithType_detail(c.type, c.record);
        EXPECT_EQ(page->type(), c.type);
        EXPECT_EQ(page->detail(), c.record);
        EXPECT_EQ(page->pictures(), c.pictures);
        // An empty array, whatever the record held.
        EXPECT_EQ(page->attributes(), Value::array());
        EXPECT_TRUE(page->dataCenter());
    }
}

TEST_F(PagesTest, AShopPageKeepsItsRecordAndLogsIt)
{
    // The capture has to exist before initWithShop, because the fields are logged during that
    // call.
    logging::Capture log;
    const Value shop = {{"shopId", "7"}, {"name", "西湖茶庄"}, {"imageUrls", "http://a/s1.jpg,http://a/s2.jpg"}};
    auto page = alloc<ShopViewController_Shop>();
    page->initWithShop(shop);
    EXPECT_EQ(page->shop(), shop);
    EXPECT_THAT(page->pictures(), ElementsAre("http://a/s1.jpg", "http://a/s2.jpg"));
    // The page is never pushed here, so these are the values that init alone leaves.
    EXPECT_EQ(page->selectedSegment(), -1);
    EXPECT_EQ(page->page(), 1);
    EXPECT_TRUE(log.contains("shop.key[shopId]value[7]"));
    EXPECT_TRUE(log.contains("shop.key[name]value[西湖茶庄]"));
}

TEST_F(PagesTest, BackTellsTheOpenerThenPops)
{
    auto opener = std::make_shared<Opener>();
    auto item = alloc<DetailViewController_Shop>();
    item->initWithType_detail(DetailTypeProduct, Value::object());
    auto shop = alloc<ShopViewController_Shop>();
    shop->initWithShop(Value::object());
    // Both pages go through the same steps by way of their base class; the explicit conversions
    // give the list one element type.
    for (std::shared_ptr<KXViewController> page :
         {std::shared_ptr<KXViewController>(item), std::shared_ptr<KXViewController>(shop)}) {
        // Emptied for each page, so the check below accepts exactly one notice, from this page.
        opener->popped.clear();
        page->setDelegate(opener);
        push(page);
        ASSERT_EQ(nav->viewControllers().size(), 2u);
        page->back();
        // Checked before time moves on: the opener must have been told by the time back() returns,
        // while the stack is only measured after the pop has had its second.
        EXPECT_THAT(opener->popped, ElementsAre(page.get()));
        // The page's request centre no longer reaches it.
        EXPECT_FALSE(page->dataCenter()->delegate());
        advance(1);
        EXPECT_EQ(nav->viewControllers().size(), 1u);
    }
}

TEST_F(PagesTest, ABackWithoutOpenerStillPops)
{
    // No delegate is set, so back() has nobody to tell and must still bring the stack from two to
    // one.
    auto item = alloc<DetailViewController_Shop>();
    item->initWithType_detail(DetailTypeNews, Value::object());
    push(item);
    item->back();
    advance(1);
    EXPECT_EQ(nav->viewControllers().size(), 1u);
}

TEST_F(PagesTest, AShopPagesBackFirstCutsItsTableLoose)
{
    auto shop = alloc<ShopViewController_Shop>();
    shop->initWithShop(Value::object());
    push(shop);
    // Held here so that the table can still be asked after the page has left the stack.
    auto table = shop->tableView();
    ASSERT_TRUE(table);
    // Shows that the link existed, without which the checks after back() would prove nothing.
    ASSERT_TRUE(table->dataSource());
    shop->back();
    // All three links must be gone as soon as back() returns, before the pop has had time to run.
    EXPECT_FALSE(table->dataSource());
    EXPECT_FALSE(table->delegate());
    EXPECT_FALSE(table->refreshOrLoadMoreDelegate());
    advance(1);
    EXPECT_EQ(nav->viewControllers().size(), 1u);
}

}  // namespace
