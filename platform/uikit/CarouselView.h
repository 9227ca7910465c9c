#pragma once
// The three-dimensional carousel: item views side by side around a centred one.
// In the linear arrangement items sit flat one item width apart; in cover flow
// the centred item faces the viewer and the others are turned away, smaller and
// closer together, behind it. The scroll offset counts items; the current item
// index is the item nearest the centre. There is no wrap-around: the first and
// the last item are the ends.
//
// A drag moves the items with the finger; on release the carousel settles on the
// nearest item (or the one the release speed carries it to), reporting every
// scroll step, the end of the deceleration and each change of the current item
// index, all on the main loop. A tap on an item the delegate lets be selected
// first starts bringing it to the centre (when it is not there already), then
// reports the tap.

#include "platform/foundation/RunLoop.h"
#include "platform/uikit/UIView.h"

#include <memory>
#include <optional>
#include <vector>

class CarouselView;

enum class CarouselType { Linear = 0, CoverFlow = 1 };

struct CarouselDataSource {
    virtual ~CarouselDataSource() = default;
    virtual long numberOfItemsInCarousel(CarouselView* carousel) = 0;
    virtual std::shared_ptr<UIView> carousel_viewForItemAtIndex_reusingView(CarouselView* carousel, long index,
                                                                            std::shared_ptr<UIView> view) = 0;
    // The largest number of item views shown at once (all of them when not answered).
    virtual std::optional<long> numberOfVisibleItemsInCarousel(CarouselView*) { return std::nullopt; }
};

struct CarouselDelegate {
    virtual ~CarouselDelegate() = default;
    virtual bool carousel_shouldSelectItemAtIndex(CarouselView*, long index)
    {
        (void)index;
        return true;
    }
    virtual void carousel_didSelectItemAtIndex(CarouselView*, long index) { (void)index; }
    virtual void carouselDidScroll(CarouselView*) { }
    virtual void carouselCurrentItemIndexDidChange(CarouselView*) { }
    virtual void carouselWillBeginDragging(CarouselView*) { }
    virtual void carouselDidEndDragging_willDecelerate(CarouselView*, bool decelerate) { (void)decelerate; }
    virtual void carouselDidEndDecelerating(CarouselView*) { }
    virtual void carouselDidEndScrollingAnimation(CarouselView*) { }
};

class CarouselView : public UIView {
public:
    ~CarouselView() override;
    void initWithFrame(CGRect frame) override;

    CarouselType type() const { return m_type; }
    void setType(CarouselType type);
    std::shared_ptr<CarouselDataSource> dataSource() const { return m_dataSource.lock(); }
    void setDataSource(std::weak_ptr<CarouselDataSource> dataSource);
    std::shared_ptr<CarouselDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<CarouselDelegate> delegate) { m_delegate = std::move(delegate); }
    bool isWrapEnabled() const { return false; }

    // Asks the data source again for the count and every item view.
    void reloadData();
    // Asks for one item view again (fading the new one in when animated).
    void reloadItemAtIndex_animated(long index, bool animated);

    long numberOfItems() const { return long(m_items.size()); }
    long currentItemIndex() const;
    double scrollOffset() const { return m_offset; }
    void setScrollOffset(double offset);
    void scrollToItemAtIndex_animated(long index, bool animated);
    bool isScrolling() const { return m_timer != 0; }
    bool isDragging() const { return m_dragging; }
    std::shared_ptr<UIView> itemViewAtIndex(long index) const;
    std::optional<long> indexOfItemView(const UIView* view) const;
    // The item width: the first item view's width.
    double itemWidth() const;

    void layoutSubviews() override;
    std::shared_ptr<UIView> hitTest_withEvent(CGPoint point, UIEvent* event) override;
    void touchesBegan_withEvent(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved_withEvent(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded_withEvent(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled_withEvent(const UITouchSet& touches, UIEvent* event) override;

    static constexpr double kScrollDuration = 0.4;
    static constexpr double kTapSlop = 8;
    static constexpr double kFrameInterval = 1.0 / 60;

private:
    void layoutItems();
    void offsetChanged();
    void startScroll(double target, double duration, bool decelerating);
    void step();
    void stopScroll();
    // The item under a point of the carousel, front-most first.
    std::optional<long> itemAtPoint(CGPoint point) const;

    CarouselType m_type = CarouselType::Linear;
    std::weak_ptr<CarouselDataSource> m_dataSource;
    std::weak_ptr<CarouselDelegate> m_delegate;
    std::vector<std::shared_ptr<UIView>> m_items;
    std::vector<std::shared_ptr<UIView>> m_containers;
    double m_offset = 0;
    long m_lastIndex = 0;

    bool m_dragging = false;
    bool m_moved = false;
    CGPoint m_touchStart;
    double m_offsetAtTouch = 0;
    double m_lastMoveTime = 0, m_lastMoveX = 0, m_velocity = 0;

    RunLoop::TimerId m_timer = 0;
    bool m_decelerating = false;
    double m_from = 0, m_to = 0, m_start = 0, m_duration = 0;
};
