// The category tab as a person uses it against peers/: the strip, the rows and the grid of a row
// with children, down to a list and an item page and back, with the navigation strip sliding out
// and back; and the deep links of the home tiles down the same levels.
#include "CatalogueFixture.h"
#include "screens/catalogue/CategoryCell.h"
#include "ui/ProductCell.h"

#include <gmock/gmock.h>

#include <optional>

namespace {

// The titles of the children of the first-level category `top`'s row `row` in the sample menus.
Value gridTitles(const Value& menus, std::size_t top, std::size_t row)
{
    Value titles = Value::array();
    for (const Value& child : menus[top]["sub"][row]["sub"])
        titles.push_back(child["title"]);
    return titles;
}

class CategoryTabTest : public CatalogueTest {
protected:
    void SetUp() override { openCategoryTab(); }
    double rowHeight(long row) const
    {
        return category()
            ->tableView()
            ->rectForRowAtIndexPath(NSIndexPath::indexPathForRow_inSection(row, 0))
            .size.height;
    }
    std::shared_ptr<CategoryCell> cell(long row) const
    {
        return std::dynamic_pointer_cast<CategoryCell>(
            category()->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow_inSection(row, 0)));
    }
    // The linked item's reply reaches the list the tab pushed; its page opens half a second later.
    bool waitForLinkedItem()
    {
        std::shared_ptr<Supply> pushed;
        for (const auto& screen : stack())
            if (auto l = std::dynamic_pointer_cast<Supply>(screen))
                pushed = l;
        if (!pushed || !driver.waitFor([&] { return !pushed->array_Linker().empty(); }))
            return false;
        driver.advance(0.6);
        settleAnimations();
        return top<DetailViewController_Shop>() != nullptr;
    }
    // The tab's notice while it is shown.
    std::string notice() const
    {
        auto hud = category()->loadingView();
        return hud && hud->isShowing() ? hud->labelText() : "";
    }
    std::optional<long> openRow() const
    {
        auto open = category()->lastSelect();
        return open ? std::optional<long>(open->row) : std::nullopt;
    }
};

TEST_F(CategoryTabTest, StripRowGridListItemAndBackAgain)
{
    auto c = category();
    ASSERT_EQ(c->menus().size(), 3u);
    EXPECT_EQ(c->titleStrip()->buttonAtIndex(0)->currentTitle(), "茶叶");
    EXPECT_EQ(c->tableView()->numberOfRowsInSection(0), 5);
    EXPECT_EQ(stripY(), "427");
    screenshot("category_strip.png");

    // Another strip item: its rows, and one visit statistic naming it under the section's id.
    ASSERT_TRUE(tapText("茶具"));
    EXPECT_EQ(c->selectedIndex(), 1);
    EXPECT_EQ(c->tableView()->numberOfRowsInSection(0), 3);
    // (Other tabs record visits of their own; this one is under the category section's id.)
    auto categoryVisits = [&] {
        std::vector<peers::RecordedRequest> out;
        for (auto& r : requestsFor("flowcount"))
            if (r.args["ParentId"] == "20")
                out.push_back(r);
        return out;
    };
    ASSERT_TRUE(driver.waitFor([&] { return !categoryVisits().empty(); }));
    ASSERT_EQ(categoryVisits().size(), 1u);
    const auto visit = categoryVisits().back();
    EXPECT_EQ(visit.args["TitleId"], "2");
    EXPECT_EQ(visit.args["TitleName"], "茶具");
    ASSERT_TRUE(tapText("茶叶"));
    EXPECT_EQ(c->selectedIndex(), 0);

    // A row with children opens its grid under it.
    ASSERT_TRUE(tapText("绿茶"));
    EXPECT_EQ(openRow(), 0);
    const Value titles = gridTitles(c->menus(), 0, 0);
    EXPECT_DOUBLE_EQ(rowHeight(0), 61 + Level3CategoryCell::getHeigthOfCell_width(titles, 300));
    ASSERT_TRUE(cell(0));
    EXPECT_EQ(cell(0)->downArrowView()->alpha(), 0);
    EXPECT_EQ(cell(0)->selelctFrameView()->alpha(), 1);
    EXPECT_GT(cell(0)->level3CategoryView()->frame().size.height, 0);
    settleAnimations();
    screenshot("category_grid_open.png");

    // A grid entry pushes its list; the strip slides away.
    ASSERT_TRUE(tapText("西湖龙井"));
    settleAnimations();
    ASSERT_TRUE(list());
    EXPECT_EQ(list()->dicDataSouce()["id"], "10101");
    EXPECT_EQ(c->indexSelect3Category(), 0);
    EXPECT_EQ(stripY(), "480");
    ASSERT_TRUE(waitForRows(10));
    settleAnimations();
    // The rows' pictures come one download at a time.
    auto placeholder = UIImage::imageNamed(ListCellPictures::kDefaultThumbnail);
    driver.waitFor(
        [&] {
            for (const auto& c : list()->tableView()->visibleCells())
                if (auto row = std::dynamic_pointer_cast<ProductCell>(c);
                    row && row->imageView()->image() == placeholder)
                    return false;
            return true;
        },
        20);
    auto pages = newRequests("gqlist");
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].args.dump(), expectedArgs({{"type", "0"}, {"page", "1"}, {"stype", "10101"}}).dump());
    screenshot("supply_list.png");

    // A row opens its item page with the record and DetailType 1.
    const Value first = list()->dataSourceForTable()[0];
    ASSERT_TRUE(tapText(first["name"].get<std::string>()));
    settleAnimations();
    auto item = top<DetailViewController_Shop>();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->type(), DetailTypeProduct);
    EXPECT_EQ(item->detail()["id"], first["id"]);

    // Back through the bar's back button: the list, then the tab with the strip shown again.
    ASSERT_TRUE(driver.back());
    settleAnimations();
    ASSERT_TRUE(list());
    EXPECT_EQ(stripY(), "480");
    ASSERT_TRUE(driver.back());
    settleAnimations();
    EXPECT_EQ(stack().size(), 1u);
    EXPECT_EQ(stripY(), "427");
}

TEST_F(CategoryTabTest, OneRowIsOpenAtATime)
{
    ASSERT_TRUE(tapText("绿茶"));
    ASSERT_TRUE(tapText("红茶"));
    // Opening another row closes the first in the same tap.
    EXPECT_EQ(openRow(), 1);
    EXPECT_EQ(rowHeight(0), 61);
    EXPECT_GT(rowHeight(1), 61);
    EXPECT_EQ(cell(0)->level3CategoryView()->frame().size.height, 0);
    EXPECT_EQ(cell(0)->downArrowView()->alpha(), 1);
    settleAnimations();
    EXPECT_EQ(cell(0)->selelctFrameView()->alpha(), 0);

    // Tapping the open row closes and deselects it.
    ASSERT_TRUE(tapText("红茶"));
    EXPECT_EQ(openRow(), std::nullopt);
    EXPECT_EQ(rowHeight(1), 61);
    EXPECT_FALSE(category()->tableView()->indexPathForSelectedRow());

    // The selected strip item again keeps the open row and records no visit; another one closes it.
    ASSERT_TRUE(tapText("绿茶"));
    driver.settle(1);
    auto categoryVisits = [&] {
        std::size_t n = 0;
        for (auto& r : requestsFor("flowcount"))
            n += r.args["ParentId"] == "20";
        return n;
    };
    const std::size_t visits = categoryVisits();
    ASSERT_TRUE(tapText("茶叶"));
    driver.settle(1);
    EXPECT_EQ(openRow(), 0);
    EXPECT_EQ(categoryVisits(), visits);
    ASSERT_TRUE(tapText("茶食品"));
    EXPECT_EQ(openRow(), std::nullopt);
    EXPECT_EQ(category()->tableView()->numberOfRowsInSection(0), 2);
}

TEST_F(CategoryTabTest, ARowWithoutChildrenPushesItsListAndLaterMenusChangeNothing)
{
    ASSERT_TRUE(tapText("普洱茶"));
    settleAnimations();
    ASSERT_TRUE(list());
    EXPECT_EQ(list()->dicDataSouce()["title"], "普洱茶");
    EXPECT_EQ(stripY(), "480");
    EXPECT_EQ(openRow(), std::nullopt);
    ASSERT_TRUE(driver.back());
    settleAnimations();
    EXPECT_EQ(stripY(), "427");

    // The tab took its categories once.
    app->menus()["supply_demand"]["menus"] = Value::array({{{"id", "9"}, {"title", "别的"}}});
    category()->reloadMenus();
    EXPECT_EQ(category()->menus().size(), 3u);
    EXPECT_EQ(category()->titleStrip()->buttonAtIndex(0)->currentTitle(), "茶叶");
}

TEST_F(CategoryTabTest, AHomeTileLinkLandsOnTheLinkedItem)
{
    tapTab(0);
    ASSERT_TRUE(
        driver.waitFor([&] { return !root<HomepageViewController_Shop_Template2>(0)->shortcutTiles().empty(); }));
    driver.settle(2);
    driver.advance(1);  // the home tab's loading overlay fades
    seen = lastSeq();
    ASSERT_TRUE(driver.tap(host::ViewQuery::withText("龙井上新")));
    driver.advance(0.3);
    // The tab walks strip, row and grid, and the list it pushed asks for the linked item.
    EXPECT_EQ(category()->selectedIndex(), 0);
    EXPECT_EQ(openRow(), 0);
    ASSERT_GE(stack().size(), 2u);
    auto pushed = std::dynamic_pointer_cast<Supply>(stack()[1]);
    ASSERT_TRUE(pushed);
    EXPECT_EQ(pushed->dicDataSouce()["id"], "10101");
    ASSERT_TRUE(driver.waitFor([&] { return !pushed->array_Linker().empty(); }));
    driver.advance(0.6);
    settleAnimations();
    auto item = top<DetailViewController_Shop>();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->type(), DetailTypeProduct);
    EXPECT_EQ(item->detail()["id"], "10101000");
    EXPECT_EQ(stack().size(), 3u);
    bool linked = false;
    for (const auto& r : newRequests("gqlist"))
        if (r.args.contains("subjectid")) {
            linked = true;
            EXPECT_EQ(r.args.dump(),
                      expectedArgs(
                          {{"type", "0"}, {"page", "1"}, {"stype", "10101"}, {"subjectid", Value::array({"10101000"})}})
                          .dump());
        }
    EXPECT_TRUE(linked);
    EXPECT_TRUE(category()->linkerMapping().is_null());
}

TEST_F(CategoryTabTest, LinksStopCleanlyWhereTheirKeysStopMatching)
{
    auto strip = app->splashMenu();
    // The third key names no grid entry: the row stays open, nothing is pushed, the link is
    // forgotten, and the tab says that the item was not found.
    strip->LinkerToNewView(
        {{"type", "supply_demand"}, {"ceng", 3}, {"key", Value::array({"1", "101", "99999"})}, {"title", "10101000"}});
    EXPECT_EQ(notice(), "没有找到该信息");
    settleAnimations();
    EXPECT_EQ(stack().size(), 1u);
    EXPECT_EQ(openRow(), 0);
    EXPECT_TRUE(category()->linkerMapping().is_null());
    driver.advance(2);
    EXPECT_EQ(notice(), "");
    // So the next list the user opens asks for its own rows only.
    ASSERT_TRUE(tapText("碧螺春"));
    ASSERT_TRUE(waitForRows(10));
    driver.settle(1);
    for (const auto& r : newRequests("gqlist"))
        EXPECT_FALSE(r.args.contains("subjectid"));
    ASSERT_TRUE(driver.back());
    settleAnimations();

    // A second key that matches no row leaves the strip item chosen and no row open, and says so.
    strip->LinkerToNewView(
        {{"type", "supply_demand"}, {"ceng", 2}, {"key", Value::array({"2", "999"})}, {"title", "1"}});
    EXPECT_EQ(category()->selectedIndex(), 1);
    EXPECT_EQ(openRow(), std::nullopt);
    EXPECT_EQ(stack().size(), 1u);
    EXPECT_EQ(notice(), "没有找到该信息");
    driver.advance(2.5);

    // A first key that matches no strip item leaves the strip as it was, and says so.
    strip->LinkerToNewView(
        {{"type", "supply_demand"}, {"ceng", 3}, {"key", Value::array({"99", "101", "10101"})}, {"title", "10101000"}});
    EXPECT_EQ(category()->selectedIndex(), 1);
    EXPECT_EQ(stack().size(), 1u);
    EXPECT_TRUE(category()->linkerMapping().is_null());
    EXPECT_EQ(notice(), "没有找到该信息");
    driver.advance(2.5);

    // No levels at all: the alert, and nothing walked.
    strip->LinkerToNewView({{"type", "supply_demand"}, {"ceng", 0}, {"key", Value::array({"1"})}});
    EXPECT_THAT(alertMessages(), ::testing::ElementsAre("无法定位当前位置"));
    EXPECT_EQ(notice(), "");
    dismissAlerts();
    EXPECT_EQ(category()->selectedIndex(), 1);
}

TEST_F(CategoryTabTest, AOneLevelLinkIsFetchedByTheNextListTheUserOpens)
{
    app->splashMenu()->LinkerToNewView(
        {{"type", "supply_demand"}, {"ceng", 1}, {"key", Value::array({"2"})}, {"title", "20101003"}});
    EXPECT_EQ(category()->selectedIndex(), 1);
    EXPECT_EQ(stack().size(), 1u);
    ASSERT_TRUE(tapText("紫砂壶"));
    ASSERT_TRUE(tapText("朱泥壶"));
    ASSERT_TRUE(waitForLinkedItem());
    EXPECT_EQ(top<DetailViewController_Shop>()->detail()["id"], "20101003");
    bool linked = false;
    for (const auto& r : newRequests("gqlist"))
        if (r.args.contains("subjectid")) {
            linked = true;
            // Below four levels the request names the level-1 row.
            EXPECT_EQ(r.args["stype"], "201");
        }
    EXPECT_TRUE(linked);
}

// ---- the grid's height rule -------------------------------------------------------------------------

struct GridCase {
    const char* name;
    Value titles;
    int width;
    double height;
};

class GridHeightTest : public ::testing::TestWithParam<GridCase> { };

TEST_P(GridHeightTest, TheComputedHeightIsTheLaidOutHeight)
{
    RunLoop::ScopedManualMain main;
    const GridCase& c = GetParam();
    EXPECT_DOUBLE_EQ(Level3CategoryCell::getHeigthOfCell_width(c.titles, c.width), c.height);
    auto grid = alloc<Level3CategoryCell>();
    grid->initWithFrame(CGRectMake(4, 61, 312, 100));
    grid->setContentSize(CGSizeMake(1, 1));
    grid->LoadViewWithTitleArray_width(c.titles, c.width);
    // An empty list lays out nothing and keeps the old content size.
    EXPECT_DOUBLE_EQ(grid->contentSize().height, c.titles.empty() ? 1 : c.height);
}

// A title that is no text is a button 20 wide, which makes widths exact.
const Value kNil;
INSTANTIATE_TEST_SUITE_P(
    Titles, GridHeightTest,
    ::testing::Values(GridCase{"Empty", Value::array(), 312, 45}, GridCase{"OneTitle", Value::array({"绿茶"}), 312, 45},
                      GridCase{"ExactlyOneRow", Value::array({kNil, kNil, kNil}), 62, 45},
                      GridCase{"OnePointMoreWraps", Value::array({kNil, kNil, kNil}), 61, 83},
                      GridCase{"FirstTooWideOpensARow", Value::array({kNil}), 21, 83},
                      GridCase{"ThreeRows", Value::array({kNil, kNil, kNil, kNil, kNil}), 42, 121}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GridLayoutTest, ButtonsWrapAndATapReportsItsPosition)
{
    RunLoop::ScopedManualMain main;
    struct Delegate : Level3CategoryCellDelegate {
        std::vector<unsigned> taps;
        void itemSelectedAtIndex(unsigned int index) override { taps.push_back(index); }
    };
    auto delegate = std::make_shared<Delegate>();
    auto grid = alloc<Level3CategoryCell>();
    grid->initWithFrame(CGRectMake(4, 61, 312, 100));
    grid->setDelegate_(delegate);
    grid->LoadViewWithTitleArray_width(Value::array({kNil, "西湖龙井", kNil}), 21);
    std::vector<CGRect> frames;
    for (int tag = 0; tag < 3; ++tag)
        for (const auto& v : grid->subviews())
            if (auto b = std::dynamic_pointer_cast<UIButton>(v); b && b->tag() == tag)
                frames.push_back(b->frame());
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].origin.y, 41);  // too wide for the first row
    EXPECT_EQ(frames[0].size.width, 20);
    EXPECT_EQ(frames[1].origin.y, 79);
    EXPECT_EQ(frames[2].origin.y, 117);
    for (const auto& v : grid->subviews())
        if (auto b = std::dynamic_pointer_cast<UIButton>(v); b && b->tag() == 1)
            b->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_EQ(grid->index(), 1);
    EXPECT_EQ(grid->overlayButton()->superview()->tag(), 1);
    EXPECT_THAT(delegate->taps, ::testing::ElementsAre(1u));

    // A row without children is built without arrows, frame or grid.
    auto plain = alloc<CategoryCell>();
    plain->initWithStyleForShop_reuseIdentifierNoSubView(UITableViewCellStyle::Default, "homepageViewCellNoSubView");
    EXPECT_FALSE(plain->downArrowView());
    EXPECT_FALSE(plain->selelctaccessoryView());
    EXPECT_FALSE(plain->selelctFrameView());
    EXPECT_FALSE(plain->level3CategoryView());
}

}  // namespace
