/*
 * Checks that pickers, segments, switches and page dots stay silent when code sets their value and
 * report a change made by a finger. Areas serves row counts that a test alters, and the picker
 * takes up the new counts when it is reloaded. Areas and ControlLog write notifications into a
 * CallLog, so one joined string shows which gestures were reported and in what order. The styled
 * dots are tested apart, for their images and layout.
 */
#include "UIKitTestSupport.h"

#include "platform/gfx/BitmapContext.h"
#include "platform/uikit/StyledPageControl.h"
#include "platform/uikit/UIPickerView.h"
#include "platform/uikit/UISegmentedControl.h"
#include "platform/uikit/UISwitch.h"

namespace {

class PickersTest : public UIKitTest {
protected:
    void SetUp() override { window = makeWindow(); }
    std::shared_ptr<UIWindow> window;
};

// Provinces and cities: two components whose counts the test changes.
struct Areas : UIPickerViewDataSource, UIPickerViewDelegate {
    std::vector<long> rows{0, 0};
    int rowQueries = 0;
    CallLog log;
    long numberOfComponentsInPickerView(UIPickerView*) override { return long(rows.size()); }
    long pickerView_numberOfRowsInComponent(UIPickerView*, long c) override
    {
        ++rowQueries;
        return rows[size_t(c)];
    }
    std::optional<std::string> pickerView_titleForRow_forComponent(UIPickerView*, long r, long c) override
    {
        // Component first, then row, the reverse of the parameter order: row 7 of component 1 is
        // 1-7.
        return std::to_string(c) + "-" + std::to_string(r);
    }
    void pickerView_didSelectRow_inComponent(UIPickerView*, long r, long c) override
    {
        log.add("select " + std::to_string(c) + ":" + std::to_string(r));
    }
};

TEST_F(PickersTest, SelectionWithZeroRowsAndReloads)
{
    auto areas = std::make_shared<Areas>();
    auto picker = make<UIPickerView>(CGRectMake(0, 264, 320, 216));
    picker->setDataSource(areas);
    picker->setDelegate(areas);
    EXPECT_EQ(picker->numberOfComponents(), 2);
    EXPECT_EQ(picker->selectedRowInComponent(0), -1);
    EXPECT_EQ(picker->selectedRowInComponent(1), -1);
    EXPECT_EQ(picker->selectedRowInComponent(5), -1);
    // An empty component has no row to select, so the request is dropped and -1 stays.
    picker->selectRow_inComponent_animated(3, 0, true);
    EXPECT_EQ(picker->selectedRowInComponent(0), -1);

    areas->rows = {34, 10};
    picker->reloadAllComponents();
    EXPECT_EQ(picker->selectedRowInComponent(0), 0);
    picker->selectRow_inComponent_animated(40, 0, true);  // past the end: the last row
    picker->selectRow_inComponent_animated(7, 1, false);
    // Row 40 of 34 becomes 33, and it reads so at once, before the test gives the animation any
    // clock time.
    EXPECT_EQ(picker->selectedRowInComponent(0), 33);
    EXPECT_EQ(picker->selectedTitleInComponent(1), "1-7");

    // Reloading one component asks only about that one and keeps the other's selection.
    areas->rows = {34, 3};
    // Clearing the counter leaves out earlier queries, so the 1 below belongs to reloadComponent
    // alone.
    areas->rowQueries = 0;
    picker->reloadComponent(1);
    EXPECT_EQ(areas->rowQueries, 1);
    // Row 7 no longer exists among 3 rows, so the selection moves to the last, 2.
    EXPECT_EQ(picker->selectedRowInComponent(1), 2);
    EXPECT_EQ(picker->selectedRowInComponent(0), 33);
    areas->rows = {34, 0};
    picker->reloadComponent(1);
    EXPECT_EQ(picker->selectedRowInComponent(1), -1);
    EXPECT_EQ(areas->log.joined(), "");  // nothing chosen by a finger yet
}

TEST_F(PickersTest, FingerTurnsAWheelAndTellsTheDelegate)
{
    auto areas = std::make_shared<Areas>();
    areas->rows = {5, 5};
    auto picker = make<UIPickerView>(CGRectMake(0, 264, 320, 216));
    picker->setDataSource(areas);
    picker->setDelegate(areas);
    window->addSubview(picker);
    // The band of the selected row lies at the picker's middle: top 264 plus half of 216 is 372.
    double midY = 264 + 108;
    tap({80, midY + UIPickerView::kDefaultRowHeight});  // the row under the band, left wheel
    drag({240, midY}, 0, -2 * UIPickerView::kDefaultRowHeight, false);  // two rows up, right wheel
    tap({80, midY});  // the selected row: nothing
    tap({80, midY - 2 * UIPickerView::kDefaultRowHeight});  // two rows above row 1: row 0
    EXPECT_EQ(areas->log.joined(), "select 0:1 select 1:2 select 0:0");
}

struct ControlLog {
    // Borrowed, so the test's CallLog must live as long as events can arrive.
    CallLog* log;
    void changed(UIControl* c) { log->add("changed:" + std::to_string(c->tag())); }
};

TEST_F(PickersTest, ControlsSendValueChangedOnlyForFingers)
{
    CallLog log;
    auto target = std::make_shared<ControlLog>(ControlLog{&log});

    auto segments = alloc<UISegmentedControl>();
    segments->initWithItems({"搜索产品", "搜索商铺"});
    segments->setFrame(CGRectMake(0, 0, 200, 30));
    segments->setTag(1);
    segments->addTarget_action_forControlEvents(target, &ControlLog::changed, UIControlEventValueChanged);
    window->addSubview(segments);
    EXPECT_EQ(segments->selectedSegmentIndex(), UISegmentedControlNoSegment);
    // The target is already attached, so an event sent by this call would show up in the log.
    segments->setSelectedSegmentIndex(0);
    // Two segments share 200 points, so x 150 falls in the second, index 1.
    tap({150, 15});
    tap({150, 15});  // already selected
    EXPECT_EQ(segments->selectedSegmentIndex(), 1);

    auto toggle = make<UISwitch>(CGRectMake(200, 100, 80, 36));
    toggle->setTag(2);
    toggle->addTarget_action_forControlEvents(target, &ControlLog::changed, UIControlEventValueChanged);
    window->addSubview(toggle);
    EXPECT_TRUE(RectNear(toggle->frame(), CGRectMake(200, 100, 80, 36)));
    toggle->setOn_animated(true, true);
    tap({240, 118});
    EXPECT_FALSE(toggle->isOn());

    auto dots = make<UIPageControl>(CGRectMake(0, 200, 320, 36));
    dots->setTag(3);
    dots->setNumberOfPages(5);
    dots->setCurrentPage(9);
    EXPECT_EQ(dots->currentPage(), 4);
    dots->setCurrentPage(0);
    dots->addTarget_action_forControlEvents(target, &ControlLog::changed, UIControlEventValueChanged);
    window->addSubview(dots);
    // A tap at the right end leaves page 0 and one at the left end returns to it, which gives the
    // two changed:3 entries.
    tap({300, 218});
    tap({10, 218});
    tap({10, 218});  // already the first page
    EXPECT_EQ(dots->currentPage(), 0);
    dots->setNumberOfPages(1);
    EXPECT_EQ(dots->currentPage(), 0);

    EXPECT_EQ(log.joined(), "changed:1 changed:2 changed:3 changed:3");
}

TEST_F(PickersTest, StyledDotsUseThumbImages)
{
    auto picture = [](CGSize s, gfx::Color c) {
        gfx::BitmapContext bitmap({s.width, s.height}, 2);
        bitmap.context().fillRect({{0, 0}, {s.width, s.height}}, c);
        return UIImage::imageWithImage(bitmap.makeImage());
    };
    auto dots = make<StyledPageControl>(CGRectMake(0, 5, 200, 90));
    // The different sizes let the width check below tell which picture sets the slot: 12 gives 60
    // points of dots, 8 would give 40.
    auto thumb = picture({8, 8}, gfx::Color::white(0.5));
    auto selected = picture({12, 12}, gfx::Color::white(1));
    dots->setPageControlStyle(PageControlStyle::ThumbImage);
    dots->setThumbImage(thumb);
    dots->setSelectedThumbImage(selected);
    dots->setCoreSelectedColor(UIColor::whiteColor());
    dots->setNumberOfPages(5);
    dots->setCurrentPage(2);
    EXPECT_EQ(dots->thumbImageForIndex(2), selected);
    EXPECT_EQ(dots->thumbImageForIndex(0), thumb);
    // Five slots as wide as the larger picture, spaced by the gap, centred.
    EXPECT_DOUBLE_EQ(dots->sizeForNumberOfPages(5).width, 5 * 12 + 4 * dots->gapWidth());
    // Index 2 is the middle of five, so its centre is half of the width 200 whatever the gap.
    EXPECT_DOUBLE_EQ(CGRectGetMidX(dots->rectForDotAtIndex(2)), 100);
}

}  // namespace
