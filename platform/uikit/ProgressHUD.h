#pragma once
// The progress overlay (heads-up display): a dark rounded box over a view with a
// spinner (or a custom view), a bold label and a detail label. It fades in and
// out; once hidden it can take itself out of its superview and tells its
// delegate hudWasHidden. Screens keep one for loading and short status messages.
//
// The class operations show a fresh overlay on a view and hide the last one shown
// that way: such overlays carry the tag 99699 and a fixed 188×150 frame, 40
// points above the view's centre, so an overlay the screen owns (another tag) is
// never taken by them.

#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIView.h"

#include <memory>
#include <string>

class ProgressHUD;

enum class ProgressHUDMode { Indeterminate = 0, Determinate = 1, CustomView = 2, Text = 3 };
enum class ProgressHUDAnimation { Fade = 0, Zoom = 1 };

struct ProgressHUDDelegate {
    virtual ~ProgressHUDDelegate() = default;
    virtual void hudWasHidden(ProgressHUD*) { }
};

class ProgressHUD : public UIView {
public:
    void initWithFrame(CGRect frame) override;
    // Covers the view's bounds.
    void initWithView(const std::shared_ptr<UIView>& view);

    // A new overlay on `view` (tag 99699, 188×150 at (w/2 − 94, h/2 − 115), spinner,
    // "正在加载..."), added to it and shown. The view owns it.
    static std::shared_ptr<ProgressHUD> showHUDAddedTo_animated(const std::shared_ptr<UIView>& view, bool animated);
    // Hides the last tag-99699 overlay among the view's subviews and lets it leave
    // its superview once hidden. False when there is none.
    static bool hideHUDForView_animated(const std::shared_ptr<UIView>& view, bool animated);
    static constexpr int kSearchOverlayTag = 99699;

    ProgressHUDMode mode() const { return m_mode; }
    void setMode(ProgressHUDMode mode);
    ProgressHUDAnimation animationType() const { return m_animationType; }
    void setAnimationType(ProgressHUDAnimation type) { m_animationType = type; }
    const std::string& labelText() const { return m_labelText; }
    void setLabelText(const std::string& text);
    const std::string& detailsLabelText() const { return m_detailsText; }
    void setDetailsLabelText(const std::string& text);
    const UIFont& labelFont() const { return m_labelFont; }
    void setLabelFont(const UIFont& font);
    const UIFont& detailsLabelFont() const { return m_detailsFont; }
    void setDetailsLabelFont(const UIFont& font);
    std::shared_ptr<UIView> customView() const { return m_customView; }
    void setCustomView(std::shared_ptr<UIView> view);
    double opacity() const { return m_opacity; }
    void setOpacity(double opacity)
    {
        m_opacity = opacity;
        setNeedsDisplay();
    }
    double margin() const { return m_margin; }
    void setMargin(double margin)
    {
        m_margin = margin;
        setNeedsLayout();
    }
    double xOffset() const { return m_xOffset; }
    void setXOffset(double offset)
    {
        m_xOffset = offset;
        setNeedsLayout();
    }
    double yOffset() const { return m_yOffset; }
    void setYOffset(double offset)
    {
        m_yOffset = offset;
        setNeedsLayout();
    }
    bool dimBackground() const { return m_dimBackground; }
    void setDimBackground(bool dim)
    {
        m_dimBackground = dim;
        setNeedsDisplay();
    }
    double graceTime() const { return m_graceTime; }
    void setGraceTime(double seconds) { m_graceTime = seconds; }
    double minShowTime() const { return m_minShowTime; }
    void setMinShowTime(double seconds) { m_minShowTime = seconds; }
    float progress() const { return m_progress; }
    void setProgress(float progress)
    {
        m_progress = progress;
        setNeedsDisplay();
    }
    bool removeFromSuperViewOnHide() const { return m_removeOnHide; }
    void setRemoveFromSuperViewOnHide(bool remove) { m_removeOnHide = remove; }

    std::shared_ptr<ProgressHUDDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<ProgressHUDDelegate> delegate) { m_delegate = std::move(delegate); }

    // Shown (or on its way in).
    bool isShowing() const { return m_showing; }
    void show(bool animated);
    // Fades out; then (when asked) leaves its superview and tells the delegate.
    void hide(bool animated);
    void hide_afterDelay(bool animated, double delay);

    // The dark box, in the overlay's bounds.
    CGRect boxFrame() const { return m_box; }
    std::shared_ptr<UILabel> label() const { return m_label; }
    std::shared_ptr<UILabel> detailsLabel() const { return m_detailsLabel; }
    std::shared_ptr<UIActivityIndicatorView> indicator() const { return m_indicator; }

    void layoutSubviews() override;
    void drawRect(CGRect rect) override;
    // The box (and the dimming) lie within its bounds.
    double drawingReach() const override { return 0; }
    bool addDrawingState(DrawingState& state) const override;

    static constexpr double kAnimationDuration = 0.3;
    static constexpr double kPadding = 4;
    static constexpr double kCornerRadius = 10;

private:
    void showNow(bool animated);
    void hideNow(bool animated);
    void done();
    void updateIndicators();

    ProgressHUDMode m_mode = ProgressHUDMode::Indeterminate;
    ProgressHUDAnimation m_animationType = ProgressHUDAnimation::Fade;
    std::string m_labelText, m_detailsText;
    UIFont m_labelFont = UIFont::boldSystemFontOfSize(16);
    UIFont m_detailsFont = UIFont::boldSystemFontOfSize(12);
    std::shared_ptr<UIView> m_customView;
    double m_opacity = 0.8;
    double m_margin = 20;
    double m_xOffset = 0, m_yOffset = 0;
    bool m_dimBackground = false;
    double m_graceTime = 0, m_minShowTime = 0;
    float m_progress = 0;
    bool m_removeOnHide = false;
    std::weak_ptr<ProgressHUDDelegate> m_delegate;

    bool m_showing = false;
    double m_shownAt = 0;
    unsigned m_generation = 0;
    CGRect m_box;
    std::shared_ptr<UIActivityIndicatorView> m_indicator;
    std::shared_ptr<UILabel> m_label, m_detailsLabel;
};
