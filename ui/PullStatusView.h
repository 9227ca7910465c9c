#pragma once
// The pull-down refresh header and the pull-up load-more footer of a list
// table. Both are views the table holds beyond its content; the owning screen
// feeds them the table's scroll events (through KXTableView), and they tell
// their delegate when the user has pulled far enough.
//
// Each is normal, pulling (pulled past the 65-point threshold, not released)
// or loading (triggered, until told that loading has finished). It shows a
// status text, an arrow that turns over on reaching the pulling state, and a
// small grey spinner while loading. While loading, the table's content keeps an
// inset that leaves the header (60 points) or footer (65 points) in view.

#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScrollView.h"

#include <ctime>
#include <memory>
#include <string>

enum class PullState { Normal, Pulling, Loading };

class PullStatusView;

struct PullStatusViewDelegate {
    virtual ~PullStatusViewDelegate() = default;
    // The user released past the threshold while nothing was loading.
    virtual void pullStatusViewDidTrigger(PullStatusView* view) = 0;
    virtual bool pullStatusViewDataSourceIsLoading(PullStatusView* view) = 0;
    // When the list was last brought up to date (the header's date line).
    virtual std::time_t pullStatusViewDataSourceLastUpdated(PullStatusView* view) = 0;
};

// The arrow, drawn pointing down (the header's) or up (the footer's).
class PullArrowView : public UIView {
public:
    void initWithFrame(CGRect frame) override;
    bool pointsUp() const { return m_up; }
    void setPointsUp(bool up)
    {
        m_up = up;
        setNeedsDisplay();
    }
    void drawRect(CGRect rect) override;
    bool addDrawingState(DrawingState& state) const override;

private:
    bool m_up = false;
};

class PullStatusView : public UIView {
public:
    PullState state() const { return m_state; }
    void setState(PullState state);

    std::shared_ptr<PullStatusViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<PullStatusViewDelegate> delegate) { m_delegate = std::move(delegate); }

    std::shared_ptr<UILabel> statusLabel() const { return m_statusLabel; }
    std::shared_ptr<PullArrowView> arrowView() const { return m_arrow; }
    std::shared_ptr<UIActivityIndicatorView> activityView() const { return m_activity; }
    // True while the arrow shows turned over (the pulling state).
    bool isArrowTurned() const { return m_arrowTurned; }

    // The scroll events of the table, passed on by its owner.
    void scrollViewDidScroll(UIScrollView* scrollView);
    void scrollViewDidEndDragging(UIScrollView* scrollView);
    // Loading has finished: the inset goes and the state returns to normal.
    void scrollViewDataSourceDidFinishedLoading(UIScrollView* scrollView);

    static constexpr double kPullThreshold = 65;
    static constexpr double kOpenDuration = 0.2;
    static constexpr double kCloseDuration = 0.3;
    static constexpr double kFlipDuration = 0.18;

protected:
    // Builds the common parts; subclasses place them.
    void buildParts();
    // How far the content is pulled past its edge now (positive beyond it).
    virtual double pulledDistance(UIScrollView* scrollView) const = 0;
    // Whether a drag ending at `distance` triggers (the header counts 65 itself).
    virtual bool triggers(double distance) const = 0;
    virtual std::string textForState(PullState state) const = 0;
    // The inset that keeps this view in sight while loading, and the one at rest.
    virtual UIEdgeInsets loadingInset(UIScrollView* scrollView) const = 0;
    virtual UIEdgeInsets restingInset(UIScrollView* scrollView) const = 0;
    virtual void stateDidChange(PullState previous) { (void)previous; }
    // A scroll while loading.
    virtual void loadingDidScroll(UIScrollView* scrollView) { (void)scrollView; }

    std::shared_ptr<UILabel> m_statusLabel;
    std::shared_ptr<PullArrowView> m_arrow;
    std::shared_ptr<UIActivityIndicatorView> m_activity;

private:
    void turnArrow(bool turned, bool animated);
    // Puts the inset in place; where that leaves the content outside its new
    // edges and no finger holds it, the content slides there.
    void applyInset(UIScrollView* scrollView, UIEdgeInsets inset, bool slide);

    PullState m_state = PullState::Normal;
    bool m_arrowTurned = false;
    std::weak_ptr<PullStatusViewDelegate> m_delegate;
};

// Above the first row: "继续下拉可以刷新...", "松开即可刷新...", "正在加载...", and the
// line "上次刷新: <date>".
class PullRefreshHeaderView : public PullStatusView {
public:
    void initWithFrame(CGRect frame) override;
    std::shared_ptr<UILabel> lastUpdatedLabel() const { return m_lastUpdatedLabel; }
    // Asks the delegate for the date and shows it.
    void refreshLastUpdatedDate();

    static constexpr double kLoadingInset = 60;

protected:
    double pulledDistance(UIScrollView* scrollView) const override;
    bool triggers(double distance) const override { return distance >= kPullThreshold; }
    std::string textForState(PullState state) const override;
    UIEdgeInsets loadingInset(UIScrollView* scrollView) const override;
    UIEdgeInsets restingInset(UIScrollView* scrollView) const override;
    void stateDidChange(PullState previous) override;
    void loadingDidScroll(UIScrollView* scrollView) override;

private:
    std::shared_ptr<UILabel> m_lastUpdatedLabel;
};

// Below the last row: "上拉可以加载更多...", "上拉加载更多...", "正在加载...".
class LoadMoreFooterView : public PullStatusView {
public:
    void initWithFrame(CGRect frame) override;

    static constexpr double kLoadingInset = 65;

protected:
    double pulledDistance(UIScrollView* scrollView) const override;
    bool triggers(double distance) const override { return distance > kPullThreshold; }
    std::string textForState(PullState state) const override;
    UIEdgeInsets loadingInset(UIScrollView* scrollView) const override;
    UIEdgeInsets restingInset(UIScrollView* scrollView) const override;
};
