/*
 * Builds a title strip in a window from a list of strings and checks the resulting buttons, the
 * selection, the scroll offset and what the delegate hears. One object is both data source and
 * delegate: a test changes its titles, calls reloadData() to have the strip read them, and then
 * looks at the indexes it collected. The same fixture serves two strip classes, which differ in
 * what a selection does: one scrolls the chosen title towards the centre, the other moves an arrow
 * into the chosen button and leaves the offset alone.
 */
#include "tests/platform/uikit/UIKitTestSupport.h"

#include "ui/TitleStripMenu.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace {

// Plays both roles for the strip, so that what goes in (titles) and what comes back (chosen) can
// be read from one place.
struct Titles : TitleStripMenuDataSource, TitleStripMenuDelegate {
    std::vector<std::string> titles;
    // Every reported index in order of arrival, repeats included; tests compare the whole list, so
    // an extra report fails them too.
    std::vector<unsigned long> chosen;
    long numberOfItemsForMenu(TitleStripMenu*) override { return static_cast<long>(titles.size()); }
    // at() throws for an index past the list, so a strip that asks beyond the count it was given
    // cannot pass unnoticed.
    std::string titleStripMenu_titleForItemAtIndex(TitleStripMenu*, unsigned long i) override { return titles.at(i); }
    UIColor backgroundColorForMenu(TitleStripMenu*) override
    {
        return UIColor::colorWithRed_green_blue_alpha(0.8, 0, 0, 1);
    }
    std::shared_ptr<UIImage> selectedItemImageForMenu(TitleStripMenu*) override { return nullptr; }
    void titleStripMenu_itemSelectedAtIndex(TitleStripMenu*, unsigned long index) override { chosen.push_back(index); }
};

// A template over the strip class, so that both kinds are built and read in exactly the same way.
template <class Strip> class TitleStripTest : public UIKitTest {
protected:
    // Source and delegate are set before reloadData(): the reload has titles to read, and a report
    // made during it would land in chosen.
    void build(std::vector<std::string> titles)
    {
        items->titles = std::move(titles);
        strip = make<Strip>(CGRectMake(0, 0, 320, 44));
        strip->setDataSource(items);
        strip->setItemSelectedDelegate(items);
        window->addSubview(strip);
        strip->reloadData();
    }
    // The selected flag of each button in order. Comparing the whole vector shows both that the
    // right button is marked and that no other one is.
    std::vector<bool> selection()
    {
        std::vector<bool> out;
        for (long i = 0; i < strip->itemCount(); ++i)
            out.push_back(strip->buttonAtIndex(i)->isSelected());
        return out;
    }
    std::shared_ptr<UIWindow> window = makeWindow();
    std::shared_ptr<Titles> items = std::make_shared<Titles>();
    std::shared_ptr<Strip> strip;
};

using PlainStripTest = TitleStripTest<TitleStripMenu>;
using ShopStripTest = TitleStripTest<TitleStripMenu_Shop>;

// Chinese titles at 14 points take 14 points per character; each button adds 25, and a
// title's measured width stops at 150.
TEST_F(PlainStripTest, ButtonsAreSizedFromTheirTitlesAndLaidEndToEnd)
{
    struct Case {
        std::string title;
        double width;
    };
    // Two characters give 2 × 14 + 25 = 53 and four give 81; an empty title keeps the bare 25. The
    // last title repeats the first width, so that a button placed after the cut one is checked as
    // well.
    const std::vector<Case> cases = {
        {"供应", 53}, {"求购信息", 81},
        {"", 25},     {"行业资讯与展会动态和市场分析报告", 175},  // 16 characters: 224 points, cut to 150
        {"新闻", 53},
    };
    std::vector<std::string> titles;
    for (auto& c : cases)
        titles.push_back(c.title);
    build(titles);

    ASSERT_EQ(strip->itemCount(), 5);
    ASSERT_EQ(strip->subviews().size(), 5u);
    // Left edge of the next button, grown by each expected width: 0, 53, 134, 159, 334, and 387 at
    // the end, which must equal the content width.
    double x = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        auto button = strip->buttonAtIndex(static_cast<long>(i));
        ASSERT_TRUE(button) << i;
        EXPECT_EQ(button->tag(), 10000 + static_cast<int>(i));
        EXPECT_TRUE(RectNear(button->frame(), CGRectMake(x, 0, cases[i].width, 44))) << cases[i].title;
        // The "?" tells a button without a title from the third one, whose title is set but empty.
        EXPECT_EQ(button->titleForState(UIControlStateNormal).value_or("?"), cases[i].title);
        x += cases[i].width;
    }
    EXPECT_DOUBLE_EQ(strip->contentSize().width, x);
    EXPECT_DOUBLE_EQ(strip->contentSize().height, 44);
    EXPECT_EQ(strip->backgroundColor(), UIColor::colorWithRed_green_blue_alpha(0.8, 0, 0, 1));
}

TEST_F(PlainStripTest, ReloadReplacesTheButtonsAndAnEmptySourceLeavesAnEmptyStrip)
{
    build({"一", "二", "三"});
    // Changing the list does nothing to the strip by itself; the next reloadData() picks it up and
    // must drop all three earlier buttons.
    items->titles = {"四"};
    strip->reloadData();
    ASSERT_EQ(strip->subviews().size(), 1u);
    EXPECT_EQ(strip->buttonAtIndex(0)->currentTitle(), "四");
    // The second button must be gone from the lookup by index as well as from the view tree.
    EXPECT_FALSE(strip->buttonAtIndex(1));

    items->titles.clear();
    strip->reloadData();
    EXPECT_TRUE(strip->subviews().empty());
    EXPECT_DOUBLE_EQ(strip->contentSize().width, 0);
    // Neither building nor rebuilding counts as a choice, so the delegate has heard nothing.
    EXPECT_TRUE(items->chosen.empty());
}

TEST_F(PlainStripTest, SelectionMovesTheMarkerCentresTheTitleAndTellsTheDelegate)
{
    // Eight buttons of 81 points: 648 points of content in a 320-point strip.
    build({"一二三四", "五六七八", "九十一二", "三四五六", "七八九十", "甲乙丙丁", "戊己庚辛", "壬癸子丑"});

    strip->setSelectedIndex_animated(1, true);
    EXPECT_EQ(selection(), (std::vector<bool>{false, true, false, false, false, false, false, false}));
    EXPECT_DOUBLE_EQ(strip->contentOffset().x, 0);  // centre 121.5 lies left of 160
    EXPECT_THAT(items->chosen, ::testing::ElementsAre(1u));

    // The offset becomes 447.5 and is not held back to 328, so the strip stands beyond its
    // content's end after this call.
    strip->setSelectedIndex_animated(7, false);
    EXPECT_EQ(selection(), (std::vector<bool>{false, false, false, false, false, false, false, true}));
    // Centre of the last button (607.5) minus half the strip: past the content's end (328).
    EXPECT_DOUBLE_EQ(strip->contentOffset().x, 607.5 - 160);

    strip->setSelectedIndex_animated(7, false);  // the same item again is reported again
    EXPECT_THAT(items->chosen, ::testing::ElementsAre(1u, 7u, 7u));
    advance(1);
}

TEST_F(PlainStripTest, AnIndexWithoutAButtonIsIgnored)
{
    build({"供应", "求购", "新闻"});
    // Starting from the last item makes a lost selection, or one that falls back to the first
    // item, visible below.
    strip->setSelectedIndex_animated(2, false);
    // One below the range, one just past it, and 10000, which is the tag of the first button: an
    // index mistaken for a tag would find a button there.
    for (long bad : {-1L, 3L, 10000L}) {
        strip->setSelectedIndex_animated(bad, false);
        EXPECT_EQ(selection(), (std::vector<bool>{false, false, true})) << bad;
    }
    EXPECT_THAT(items->chosen, ::testing::ElementsAre(2u));
}

TEST_F(PlainStripTest, ATouchOnAButtonSelectsIt)
{
    build({"供应", "求购", "新闻"});
    // The second button covers 53 to 106 across, so x = 93 hits it; y = 22 is half the strip's
    // height.
    tap({53 + 40, 22});  // inside the second button
    EXPECT_EQ(selection(), (std::vector<bool>{false, true, false}));
    EXPECT_THAT(items->chosen, ::testing::ElementsAre(1u));
}

TEST_F(ShopStripTest, ReloadSelectsTheFirstItemSilentlyUnderTheArrow)
{
    build({"全部", "机械设备", "五金"});
    EXPECT_EQ(selection(), (std::vector<bool>{true, false, false}));
    // The first item is marked by the reload itself, which must not look like a user's choice to
    // the delegate.
    EXPECT_TRUE(items->chosen.empty());
    auto first = strip->buttonAtIndex(0);
    // The arrow is a child of the selected button, so its frame below is in that button's
    // coordinates and not the strip's.
    EXPECT_EQ(strip->imageView()->superview(), first);
    // 53 / 2 - 12 = 14.5: the arrow's left edge for a button 53 points wide.
    EXPECT_TRUE(RectNear(strip->imageView()->frame(), CGRectMake(53.0 / 2 - 12, 0, 25, 44)));
    EXPECT_EQ(first->titleColorForState(UIControlStateSelected), UIColor::whiteColor());
    EXPECT_EQ(first->titleColorForState(UIControlStateNormal), UIColor::colorWithWhite_alpha(1, 0.5));
    EXPECT_EQ(first->titleForState(UIControlStateSelected).value_or(""), "全部");
    EXPECT_FALSE(first->backgroundImageForState(UIControlStateSelected));
}

TEST_F(ShopStripTest, ChoosingAnItemMovesTheArrowWithoutScrolling)
{
    build({"全部", "机械设备", "五金", "电子元件", "化工原料", "纺织皮革"});
    // The fifth button starts at 268 and has its centre at 308.5, so centring it as the plain
    // strip does would give an offset of 148.5. The zero expected below is therefore a real
    // difference between the two classes.
    strip->setSelectedIndex_animated(4, true);
    EXPECT_EQ(selection(), (std::vector<bool>{false, false, false, false, true, false}));
    auto chosen = strip->buttonAtIndex(4);
    EXPECT_EQ(strip->imageView()->superview(), chosen);
    EXPECT_TRUE(RectNear(strip->imageView()->frame(), CGRectMake(81.0 / 2 - 12, 0, 25, 44)));
    EXPECT_DOUBLE_EQ(strip->contentOffset().x, 0);
    EXPECT_THAT(items->chosen, ::testing::ElementsAre(4u));

    // Six items end at index 5, so 6 has no button: the arrow stays where it was and nothing is
    // reported.
    strip->setSelectedIndex_animated(6, true);
    EXPECT_EQ(strip->imageView()->superview(), chosen);
    EXPECT_THAT(items->chosen, ::testing::ElementsAre(4u));

    // A rebuild starts again on the first item.
    strip->reloadData();
    EXPECT_EQ(selection(), (std::vector<bool>{true, false, false, false, false, false}));
    EXPECT_EQ(strip->imageView()->superview(), strip->buttonAtIndex(0));
}

}  // namespace
