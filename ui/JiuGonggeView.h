#pragma once
// The nine-cell grid: the views of a data source laid out in rows of equal-width cells inside a
// scroll view, each item view zoomed to the cell's width (its height follows its own aspect),
// each cell a tap target unless the data source says otherwise. The layout comes from option
// values the data source hands over as texts (edge insets in the toolkit's string form, numbers
// read with their integer or float value).
#include "platform/foundation/Value.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIView.h"

#include <memory>
#include <optional>

class JiuGonggeView;

struct JiuGonggeViewDataSource {
    virtual ~JiuGonggeViewDataSource() = default;
    virtual long numberOfItemsInJiuGonggeView(JiuGonggeView* grid) = 0;
    // Null: the data source does not answer (no cells are built).
    virtual std::shared_ptr<UIView> jiuGonggeView_viewForItemAtIndex(JiuGonggeView* grid, long index) = 0;
    // Optional answers: nothing means "does not answer".
    virtual std::shared_ptr<UIView> backgroundViewInJiuGonggeView(JiuGonggeView*) { return nullptr; }
    virtual std::optional<Value> optionsForJiuGonggeView(JiuGonggeView*) { return std::nullopt; }
    virtual std::optional<bool> jiuGonggeView_triggerrableForItemAtIndex(JiuGonggeView*, long) { return std::nullopt; }
};

struct JiuGonggeViewDelegate {
    virtual ~JiuGonggeViewDelegate() = default;
    virtual void jiuGonggeView_didSelectItemAtIndex(JiuGonggeView* grid, long index) { (void)grid, (void)index; }
};

inline const char* const JiuGonggeViewOptionsEdgeForScrollView = "JiuGonggeViewOptionsEdgeForScrollView";
inline const char* const JiuGonggeViewOptionsPagable = "JiuGonggeViewOptionsPagable";
inline const char* const JiuGonggeViewOptionsScrollViewScrollable = "JiuGonggeViewOptionsScrollViewScrollable";
inline const char* const JiuGonggeViewOptionsDistanceX = "JiuGonggeViewOptionsDistanceX";
inline const char* const JiuGonggeViewOptionsDistanceY = "JiuGonggeViewOptionsDistanceY";
inline const char* const JiuGonggeViewOptionsCountPerRow = "JiuGonggeViewOptionsCountPerRow";
inline const char* const JiuGonggeViewOptionsPaddingXInner = "JiuGonggeViewOptionsPaddingXInner";
inline const char* const JiuGonggeViewOptionsPaddingYInner = "JiuGonggeViewOptionsPaddingYInner";

class JiuGonggeView : public UIView {
public:
    void initWithFrame(CGRect frame) override;

    std::shared_ptr<JiuGonggeViewDataSource> dataSource() const { return m_dataSource.lock(); }
    // A different data source is kept and the grid reloads; the same one changes nothing.
    void setDataSource(const std::shared_ptr<JiuGonggeViewDataSource>& dataSource);
    std::shared_ptr<JiuGonggeViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<JiuGonggeViewDelegate> delegate) { m_delegate = std::move(delegate); }

    void reloadData();
    // Multiplies the frame of `view` and of every view below it by `scale`.
    static void zoomView_withScale(UIView* view, double scale);
    void buttonClicked(UIButton* sender);

    const Value& options() const { return m_options; }
    long numberOfItems() const { return m_numberOfItems; }
    double paddingX() const { return m_paddingX; }
    double paddingY() const { return m_paddingY; }
    double paddingX4Inner() const { return m_paddingX4Inner; }
    double paddingY4Inner() const { return m_paddingY4Inner; }
    double distanceX() const { return m_distanceX; }
    double distanceY() const { return m_distanceY; }
    long countPerRow() const { return m_countPerRow; }
    bool scrollable() const { return m_scrollable; }
    bool pagable() const { return m_pagable; }
    // The scroll view of the last reload (null before one got that far).
    const std::shared_ptr<UIScrollView>& scrollView() const { return m_scrollView; }

private:
    void resetFields();
    void readOptions();

    std::weak_ptr<JiuGonggeViewDataSource> m_dataSource;
    std::weak_ptr<JiuGonggeViewDelegate> m_delegate;
    Value m_options = Value::object();
    long m_numberOfItems = 0;
    double m_paddingX = 0, m_paddingY = 0, m_paddingX4Inner = 0, m_paddingY4Inner = 0;
    double m_distanceX = 0, m_distanceY = 0;
    long m_countPerRow = 1;
    bool m_scrollable = true;
    bool m_pagable = false;
    std::shared_ptr<UIScrollView> m_scrollView;
};
