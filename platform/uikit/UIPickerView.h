#pragma once
// Spinning wheels of rows, one wheel per component, with the selected rows in
// the band across the middle. The data source gives the counts, the delegate the
// titles (or views), widths and row heights, and hears did-select when a finger
// turns a wheel (a tap on a row above or below the band, or a drag of whole rows).
// Selecting from code tells nobody. A component without rows has no selected row
// (-1).

#include "platform/uikit/UIView.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class UIPickerView;

struct UIPickerViewDataSource {
    virtual ~UIPickerViewDataSource() = default;
    virtual long numberOfComponentsInPickerView(UIPickerView* pickerView) = 0;
    virtual long pickerView_numberOfRowsInComponent(UIPickerView* pickerView, long component) = 0;
};

struct UIPickerViewDelegate {
    virtual ~UIPickerViewDelegate() = default;
    virtual std::optional<std::string> pickerView_titleForRow_forComponent(UIPickerView*, long row, long component)
    {
        (void)row;
        (void)component;
        return std::nullopt;
    }
    // A view for the row (takes precedence over the title); `reusingView` is a view handed out before.
    virtual std::shared_ptr<UIView> pickerView_viewForRow_forComponent_reusingView(UIPickerView*, long row,
                                                                                   long component,
                                                                                   std::shared_ptr<UIView> reusingView)
    {
        (void)row;
        (void)component;
        (void)reusingView;
        return nullptr;
    }
    virtual std::optional<double> pickerView_widthForComponent(UIPickerView*, long component)
    {
        (void)component;
        return std::nullopt;
    }
    virtual std::optional<double> pickerView_rowHeightForComponent(UIPickerView*, long component)
    {
        (void)component;
        return std::nullopt;
    }
    virtual void pickerView_didSelectRow_inComponent(UIPickerView*, long row, long component)
    {
        (void)row;
        (void)component;
    }
};

class UIPickerView : public UIView {
public:
    void initWithFrame(CGRect frame) override;

    std::shared_ptr<UIPickerViewDataSource> dataSource() const { return m_dataSource.lock(); }
    void setDataSource(std::weak_ptr<UIPickerViewDataSource> dataSource);
    std::shared_ptr<UIPickerViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<UIPickerViewDelegate> delegate);
    bool showsSelectionIndicator() const { return m_showsIndicator; }
    void setShowsSelectionIndicator(bool shows)
    {
        m_showsIndicator = shows;
        setNeedsDisplay();
    }

    long numberOfComponents();
    long numberOfRowsInComponent(long component);
    CGSize rowSizeForComponent(long component);

    // Ask the data source again; selections are kept where the rows allow.
    void reloadAllComponents();
    void reloadComponent(long component);

    long selectedRowInComponent(long component);
    void selectRow_inComponent_animated(long row, long component, bool animated);

    // The titles drawn now around the band (tests, dumps): the selected row's title per component.
    std::string selectedTitleInComponent(long component);

    void touchesBegan_withEvent(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded_withEvent(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled_withEvent(const UITouchSet& touches, UIEvent* event) override;
    void drawRect(CGRect rect) override;
    bool addDrawingState(DrawingState& state) const override;

    static constexpr double kDefaultRowHeight = 44;
    static constexpr double kMargin = 9;
    // How far a finger must move before it turns a wheel instead of tapping a row.
    static constexpr double kDragThreshold = 10;

private:
    void ensureLoaded();
    void loadComponent(long component);
    // Component under x, or -1.
    long componentAtX(double x);
    double componentX(long component);
    void userSelect(long component, long row);

    std::weak_ptr<UIPickerViewDataSource> m_dataSource;
    std::weak_ptr<UIPickerViewDelegate> m_delegate;
    bool m_showsIndicator = false;
    bool m_loaded = false;
    std::vector<long> m_rows;
    std::vector<long> m_selected;
    CGPoint m_touchStart;
    bool m_touching = false;
};
