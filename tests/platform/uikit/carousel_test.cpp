/*
 * Drives a carousel with simulated touches and stepped time and checks where it comes to rest and
 * what it tells its delegate. One object acts as both data source and delegate: it hands out plain
 * cards and records each callback it gets, so the tests compare an ordered log instead of polling
 * the view. Touch helpers start a movement, and advance() has to carry the clock past the scroll
 * duration before a settled position can be checked. The item count, card width and selectability
 * are plain fields that a test changes midway.
 */
#include "UIKitTestSupport.h"

#include "platform/uikit/CarouselView.h"

namespace {

struct Topics : CarouselDataSource, CarouselDelegate {
    CarouselView* carousel = nullptr;
    long count = 5;
    double width = 100;
    bool selectable = true;
    std::vector<long> indexChanges;
    CallLog log;
    int reused = 0;
    long numberOfItemsInCarousel(CarouselView*) override { return count; }
    std::shared_ptr<UIView> carousel_viewForItemAtIndex_reusingView(CarouselView*, long index,
                                                                    std::shared_ptr<UIView> view) override
    {
        // An offered view is counted but not handed back. Every call builds a new card, so a
        // reload can be detected by comparing pointers.
        if (view)
            ++reused;
        auto card = alloc<UIView>();
        card->initWithFrame(CGRectMake(0, 0, width, 150));
        card->setTag(int(index));
        return card;
    }
    bool carousel_shouldSelectItemAtIndex(CarouselView*, long) override { return selectable; }
    void carousel_didSelectItemAtIndex(CarouselView* c, long index) override
    {
        log.add("tap " + std::to_string(index) + " at " + std::to_string(c->currentItemIndex()));
    }
    void carouselCurrentItemIndexDidChange(CarouselView* c) override { indexChanges.push_back(c->currentItemIndex()); }
    void carouselWillBeginDragging(CarouselView*) override { log.add("drag"); }
    void carouselDidEndDragging_willDecelerate(CarouselView*, bool d) override { log.add(d ? "release+" : "release"); }
    void carouselDidEndDecelerating(CarouselView*) override { log.add("settled"); }
    void carouselDidEndScrollingAnimation(CarouselView*) override { log.add("arrived"); }
};

class CarouselTest : public UIKitTest {
protected:
    void SetUp() override
    {
        window = makeWindow();
        carousel = make<CarouselView>(CGRectMake(0, 0, 320, 387));
        topics = std::make_shared<Topics>();
        carousel->setDelegate(topics);
        carousel->setDataSource(topics);
        window->addSubview(carousel);
    }
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<CarouselView> carousel;
    std::shared_ptr<Topics> topics;
};

TEST_F(CarouselTest, DragSettlesOnTheNearestItemAndReportsIndexChangesOnce)
{
    EXPECT_EQ(carousel->numberOfItems(), 5);
    EXPECT_EQ(carousel->currentItemIndex(), 0);
    // A 100-wide card centred in 320 starts at x = 110, so its right neighbour starts at 210.
    // Vertically, (387 - 150) / 2 = 118.5.
    EXPECT_TRUE(RectNear(carousel->itemViewAtIndex(1)->convertRect_toView(CGRectMake(0, 0, 100, 150), carousel.get()),
                         CGRectMake(210, 118.5, 100, 150)));

    drag({200, 200}, -140, 0, false);  // 1.4 items, finger rests before lifting
    EXPECT_EQ(topics->log.joined(), "drag release+");
    // The extra 0.05 takes the clock just beyond the end of the settling animation, so its final
    // callback has run.
    advance(CarouselView::kScrollDuration + 0.05);
    EXPECT_EQ(topics->log.joined(), "drag release+ settled");
    EXPECT_DOUBLE_EQ(carousel->scrollOffset(), 1);
    EXPECT_EQ(topics->indexChanges, std::vector<long>{1});

    // Dragging past the last item springs back to it: no wrap-around.
    drag({300, 200}, -280, 0, false);
    // Two drags of 2.8 items from item 1 would end at 6.6, well beyond the last index, 4.
    drag({300, 200}, -280, 0, false);
    advance(1);
    EXPECT_EQ(carousel->currentItemIndex(), 4);
    EXPECT_EQ(topics->indexChanges.back(), 4);
    carousel->scrollToItemAtIndex_animated(10, false);
    EXPECT_EQ(carousel->currentItemIndex(), 4);
}

TEST_F(CarouselTest, TapOffCentreScrollsFirstThenReports)
{
    tap({260, 190});  // item 1, right of the centre
    // The callback sees the old index 0: the selection is reported while the scroll to item 1 has
    // still to run.
    EXPECT_EQ(topics->log.joined(), "tap 1 at 0");
    EXPECT_TRUE(carousel->isScrolling());
    advance(CarouselView::kScrollDuration + 0.05);
    EXPECT_EQ(carousel->currentItemIndex(), 1);
    EXPECT_EQ(topics->log.calls.back(), "arrived");

    topics->log.clear();
    advance(1);  // not a double tap
    tap({160, 190});
    EXPECT_EQ(topics->log.joined(), "tap 1 at 1");
    EXPECT_FALSE(carousel->isScrolling());

    topics->log.clear();
    topics->selectable = false;
    advance(1);
    // With item 1 centred, item 0 spans x = 10 to 110, so this tap does hit a card and only the
    // delegate's refusal keeps the log empty.
    tap({60, 190});
    EXPECT_EQ(topics->log.joined(), "");
    tap({160, 10});  // above the cards: no item
    EXPECT_EQ(topics->log.joined(), "");
}

TEST_F(CarouselTest, ReloadsAndCoverFlowOrder)
{
    // Holding the old card keeps its memory in use, so the new card cannot land at the same
    // address and defeat the comparison.
    auto before = carousel->itemViewAtIndex(2);
    carousel->reloadItemAtIndex_animated(2, true);
    EXPECT_EQ(topics->reused, 1);
    EXPECT_NE(carousel->itemViewAtIndex(2), before);
    EXPECT_EQ(carousel->indexOfItemView(carousel->itemViewAtIndex(2).get()), 2);

    // An empty carousel must report index 0, and it must be able to fill again from that state.
    topics->count = 0;
    carousel->reloadData();
    EXPECT_EQ(carousel->numberOfItems(), 0);
    EXPECT_EQ(carousel->currentItemIndex(), 0);
    topics->count = 3;
    topics->width = 224;
    carousel->reloadData();

    carousel->setType(CarouselType::CoverFlow);
    carousel->scrollToItemAtIndex_animated(1, false);
    carousel->layoutIfNeeded();
    // The centred card is in front, full size; its neighbours are behind it and smaller.
    auto centre = carousel->itemViewAtIndex(1)->superview();
    EXPECT_EQ(carousel->subviews().back(), centre);
    EXPECT_DOUBLE_EQ(centre->frame().size.width, 224);
    // Cover flow is checked through the superview of each card, since that is the view the
    // carousel places and scales.
    EXPECT_LT(carousel->itemViewAtIndex(0)->superview()->frame().size.width, 224);
    EXPECT_LT(carousel->itemViewAtIndex(0)->superview()->center().x, 160);
    EXPECT_GT(carousel->itemViewAtIndex(2)->superview()->center().x, 160);
}

}  // namespace
