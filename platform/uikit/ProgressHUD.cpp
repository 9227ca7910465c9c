/*
 * Draws a rounded box with a spinner, pie or custom view above two texts, and runs its fade in and
 * out. Showing goes from show, possibly through a grace timer, to showNow; hiding goes from hide,
 * possibly through a minimum-time timer, to hideNow and then done, which clears the alpha, may
 * detach the view and tells the delegate. m_showing holds what the caller last asked for, and the
 * timer callbacks check it before acting. m_generation lets a fade-out find out that a newer show
 * or hide has replaced it. layoutSubviews computes m_box, which drawRect then paints, so layout
 * has to come before drawing.
 */
#include "platform/uikit/ProgressHUD.h"

#include "platform/foundation/PerformRequests.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/DrawingState.h"
#include "platform/uikit/UIDrawingSupport.h"

#include <algorithm>
#include <numbers>

// Must run before the text, font, mode and custom view setters, because they dereference the
// labels and the spinner created here.
void ProgressHUD::initWithFrame(CGRect frame)
{
    UIView::initWithFrame(frame);
    setBackgroundColor(UIColor::clearColor());
    setOpaque(false);
    // The overlay starts invisible and stays so until showNow raises the alpha; adding it to a
    // view is not enough to make it appear.
    setAlpha(0);
    setAutoresizingMask(UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleBottomMargin |
                        UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin);

    m_label = alloc<UILabel>();
    m_label->initWithFrame(CGRectZero);
    m_label->setBackgroundColor(UIColor::clearColor());
    m_label->setTextColor(UIColor::whiteColor());
    m_label->setTextAlignment(NSTextAlignment::Center);
    m_label->setFont(m_labelFont);
    addSubview(m_label);

    m_detailsLabel = alloc<UILabel>();
    m_detailsLabel->initWithFrame(CGRectZero);
    m_detailsLabel->setBackgroundColor(UIColor::clearColor());
    m_detailsLabel->setTextColor(UIColor::whiteColor());
    m_detailsLabel->setTextAlignment(NSTextAlignment::Center);
    m_detailsLabel->setNumberOfLines(0);
    m_detailsLabel->setLineBreakMode(NSLineBreakMode::ByWordWrapping);
    m_detailsLabel->setFont(m_detailsFont);
    addSubview(m_detailsLabel);

    m_indicator = alloc<UIActivityIndicatorView>();
    m_indicator->initWithActivityIndicatorStyle(UIActivityIndicatorViewStyle::WhiteLarge);
    addSubview(m_indicator);
    // The mode is Indeterminate by default, so this starts the spinner even if setMode is never
    // called.
    updateIndicators();
}

void ProgressHUD::initWithView(const std::shared_ptr<UIView>& view)
{
    initWithFrame(view ? view->bounds() : CGRectZero);
}

std::shared_ptr<ProgressHUD> ProgressHUD::showHUDAddedTo_animated(const std::shared_ptr<UIView>& view, bool animated)
{
    CGSize size = view ? view->bounds().size : CGSizeZero;
    auto hud = alloc<ProgressHUD>();
    // For a 320×480 view the origin is (160 − 94, 240 − 75 − 40) = (66, 125). With a null view the
    // size is zero, and the overlay is still created and returned, but it has no superview.
    hud->initWithFrame(CGRectMake(size.width / 2 - 94, size.height / 2 - 75 - 40, 188, 150));
    hud->setTag(kSearchOverlayTag);
    hud->setMode(ProgressHUDMode::Indeterminate);
    hud->setLabelText("正在加载...");
    if (view)
        view->addSubview(hud);
    hud->show(animated);
    return hud;
}

bool ProgressHUD::hideHUDForView_animated(const std::shared_ptr<UIView>& view, bool animated)
{
    if (!view)
        return false;
    std::shared_ptr<ProgressHUD> found;
    // The loop runs on after a match, so a later subview replaces an earlier one. The cast keeps
    // out views of another class that happen to carry the same tag.
    for (auto& v : view->subviews())
        if (v->tag() == kSearchOverlayTag)
            if (auto hud = std::dynamic_pointer_cast<ProgressHUD>(v))
                found = hud;
    if (!found)
        return false;
    found->setRemoveFromSuperViewOnHide(true);
    found->hide(animated);
    // True means that an overlay was found and told to hide. It may still be on screen, fading or
    // waiting out its minimum show time.
    return true;
}

void ProgressHUD::setMode(ProgressHUDMode mode)
{
    m_mode = mode;
    updateIndicators();
}

void ProgressHUD::setLabelText(const std::string& text)
{
    // The string is kept beside the label's own copy because layoutSubviews measures m_labelText
    // with m_labelFont and never asks the label for its size.
    m_labelText = text;
    m_label->setText(text);
    setNeedsLayout();
}

void ProgressHUD::setDetailsLabelText(const std::string& text)
{
    m_detailsText = text;
    m_detailsLabel->setText(text);
    setNeedsLayout();
}

void ProgressHUD::setLabelFont(const UIFont& font)
{
    m_labelFont = font;
    m_label->setFont(font);
    setNeedsLayout();
}

void ProgressHUD::setDetailsLabelFont(const UIFont& font)
{
    m_detailsFont = font;
    m_detailsLabel->setFont(font);
    setNeedsLayout();
}

void ProgressHUD::setCustomView(std::shared_ptr<UIView> view)
{
    // The old view has to leave before the pointer is replaced, or it would stay behind as a
    // subview that nothing here refers to. The superview check spares a view that has since been
    // moved to another parent.
    if (m_customView && m_customView->superview().get() == this)
        m_customView->removeFromSuperview();
    m_customView = std::move(view);
    updateIndicators();
}

// Brings the subviews in line with m_mode and m_customView. A custom view stays stored while
// another mode is active, so switching back to CustomView adds it again.
void ProgressHUD::updateIndicators()
{
    if (m_mode == ProgressHUDMode::Indeterminate)
        m_indicator->startAnimating();
    else
        m_indicator->stopAnimating();
    if (m_customView) {
        if (m_mode == ProgressHUDMode::CustomView)
            addSubview(m_customView);
        else if (m_customView->superview().get() == this)
            m_customView->removeFromSuperview();
    }
    setNeedsLayout();
    setNeedsDisplay();
}

void ProgressHUD::show(bool animated)
{
    // Set even when the grace time postpones the display, so isShowing is true while the overlay
    // is still invisible.
    m_showing = true;
    if (m_graceTime > 0) {
        // Work that ends within the grace time never shows the overlay at all.
        performAfterDelay(selfAs<ProgressHUD>(), "handleGraceTimer", m_graceTime, [animated](ProgressHUD& hud) {
            if (hud.m_showing)
                hud.showNow(animated);
        });
        return;
    }
    showNow(animated);
}

void ProgressHUD::showNow(bool animated)
{
    // The clock starts when the overlay really appears, not when show was called, so the grace
    // time does not count towards the minimum show time.
    m_shownAt = RunLoop::main().now();
    // Makes the completion of a fade-out still in progress stale, so it cannot hide the overlay
    // that is being shown again.
    ++m_generation;
    setHidden(false);
    setNeedsLayout();
    // Layout is settled before the animation block, so the fade changes the alpha alone and the
    // box does not slide into place.
    layoutIfNeeded();
    if (animated) {
        // Starts from 0.02 at most: a fully visible overlay drops to 0.02 and fades in again,
        // while one at 0 stays at 0.
        UIView::performWithoutAnimation([this] { setAlpha(std::min(alpha(), 0.02)); });
        UIView::animateWithDuration_animations(kAnimationDuration, [this] { setAlpha(1); });
    } else {
        UIView::performWithoutAnimation([this] { setAlpha(1); });
    }
}

void ProgressHUD::hide(bool animated)
{
    // Has to be read before m_showing is cleared. An alpha below 0.01 tells that showNow has not
    // run yet, as it leaves the alpha at 1.
    bool waitingForGrace = m_graceTime > 0 && alpha() < 0.01 && m_showing;
    m_showing = false;
    if (waitingForGrace) {
        cancelPreviousPerformRequests(this, "handleGraceTimer");
        // The overlay never appeared, yet done still runs, so the delegate hears hudWasHidden and
        // the removal happens as after a normal hide.
        done();
        return;
    }
    double shown = RunLoop::main().now() - m_shownAt;
    // With a minimum of 1 second and 0.4 seconds shown, the hide is put off by 0.6 seconds. A show
    // during that wait sets m_showing again, and the callback then leaves the overlay up.
    if (m_minShowTime > 0 && shown < m_minShowTime) {
        performAfterDelay(selfAs<ProgressHUD>(), "handleMinShowTimer", m_minShowTime - shown,
                          [animated](ProgressHUD& hud) {
                              if (!hud.m_showing)
                                  hud.hideNow(animated);
                          });
        return;
    }
    hideNow(animated);
}

void ProgressHUD::hide_afterDelay(bool animated, double delay)
{
    // The grace and minimum time rules are applied when the delay ends, because the callback goes
    // through hide and not straight to hideNow.
    performAfterDelay(selfAs<ProgressHUD>(), "hideDelayed", delay,
                      [animated](ProgressHUD& hud) { hud.hide(animated); });
}

void ProgressHUD::hideNow(bool animated)
{
    // If this hide takes number 5 and a show then makes it 6, the completion compares 5 with 6 and
    // skips done.
    unsigned generation = ++m_generation;
    if (!animated) {
        done();
        return;
    }
    std::weak_ptr<ProgressHUD> weak = selfAs<ProgressHUD>();
    // The fade stops at 0.02, above the 0.01 limit that hide tests, and done takes the last step
    // to 0. The completion holds a weak pointer, so a pending fade does not keep the overlay
    // alive.
    UIView::animateWithDuration_animations_completion(
        kAnimationDuration, [this] { setAlpha(0.02); },
        [weak, generation](bool) {
            auto hud = weak.lock();
            // A show after this hide owns the overlay now.
            if (hud && hud->m_generation == generation)
                hud->done();
        });
}

void ProgressHUD::done()
{
    // Leaving the superview can release the last other owner. This reference keeps the object
    // alive until the delegate call below has returned.
    auto self = selfAs<ProgressHUD>();
    UIView::performWithoutAnimation([this] { setAlpha(0); });
    if (m_removeOnHide)
        removeFromSuperview();
    if (auto d = delegate())
        d->hudWasHidden(this);
}

// Stacks the top element, label and details in a centred box. For 188×150 bounds, margin 20, a
// 37×37 spinner and a 96×20 label: maxWidth is 108, the content is 96 × (37 + 4 + 20) = 96×61, and
// the box is 136×101 at (26, 25), the 24.5 being rounded up. The spinner then sits at y 45 and the
// label at y 86.
void ProgressHUD::layoutSubviews()
{
    CGRect b = bounds();
    double maxWidth = std::max(0.0, b.size.width - 4 * m_margin);
    std::shared_ptr<UIView> top;
    if (m_mode == ProgressHUDMode::Indeterminate)
        top = m_indicator;
    else if (m_mode == ProgressHUDMode::CustomView)
        top = m_customView;
    CGSize topSize = top ? top->bounds().size : CGSizeZero;
    // The pie is painted in drawRect and is no subview, so its 37×37 space is reserved by hand.
    // The same size is written out there, and the two have to agree.
    if (m_mode == ProgressHUDMode::Determinate)
        topSize = {37, 37};
    CGSize labelSize = m_labelText.empty() ? CGSizeZero : UIStringDrawing::sizeWithFont(m_labelText, m_labelFont);
    labelSize.width = std::min(labelSize.width, maxWidth);
    // The details text gets the height left after the margins, the top element, the label and two
    // paddings: 150 − 40 − 37 − 20 − 8 = 45 in the example above.
    double remaining = std::max(0.0, b.size.height - 2 * m_margin - topSize.height - labelSize.height - 2 * kPadding);
    CGSize detailsSize = m_detailsText.empty()
        ? CGSizeZero
        : UIStringDrawing::sizeWithFont_constrainedToSize_lineBreakMode(
              m_detailsText, m_detailsFont, {maxWidth, remaining}, NSLineBreakMode::ByWordWrapping);
    double width = std::max({topSize.width, labelSize.width, detailsSize.width});
    double height = topSize.height;
    // Padding counts only for text that is present. The placement below repeats the same tests, so
    // the frames add up to the height computed here.
    if (labelSize.height > 0)
        height += kPadding + labelSize.height;
    if (detailsSize.height > 0)
        height += kPadding + detailsSize.height;
    CGSize box{width + 2 * m_margin, height + 2 * m_margin};
    m_box = {{std::round((b.size.width - box.width) / 2 + m_xOffset),
              std::round((b.size.height - box.height) / 2 + m_yOffset)},
             box};

    double y = m_box.origin.y + m_margin;
    double midX = CGRectGetMidX(m_box);
    if (top) {
        top->setFrame({{std::round(midX - topSize.width / 2), y}, topSize});
    }
    y += topSize.height;
    if (labelSize.height > 0)
        y += kPadding;
    m_label->setFrame({{std::round(midX - labelSize.width / 2), y}, labelSize});
    y += labelSize.height;
    if (detailsSize.height > 0)
        y += kPadding;
    m_detailsLabel->setFrame({{std::round(midX - detailsSize.width / 2), y}, detailsSize});
}

void ProgressHUD::drawRect(CGRect)
{
    auto* ctx = UIGraphicsGetCurrentContext();
    if (!ctx)
        return;
    // Dimming is painted first so that the box lies on top of it. It covers the overlay's own
    // bounds, not the whole superview.
    if (m_dimBackground)
        ctx->fillRect(toGfx(bounds()), gfx::Color::white(0, 0.5));
    ctx->fillRoundedRect(toGfx(m_box), kCornerRadius, gfx::Color::white(0, m_opacity));
    if (m_mode == ProgressHUDMode::Determinate) {
        // Repeats the slot layoutSubviews reserved: 18.5 is half of 37, and the top is the box's
        // top plus the margin.
        CGRect r{{CGRectGetMidX(m_box) - 18.5, m_box.origin.y + m_margin}, {37, 37}};
        gfx::Point c{CGRectGetMidX(r), CGRectGetMidY(r)};
        // The inset leaves a 35-point square, so a radius of 17.5 makes it a circle. The 2-point
        // line reaches in to radius 16.5, leaving a gap of 1.5 around the pie of radius 15.
        ctx->strokeRoundedRect(toGfx(CGRectInset(r, 1, 1)), 17.5, gfx::Color::white(1), 2);
        ctx->beginPath();
        ctx->moveTo(c);
        // Angle −π/2 points straight up. A progress of 0.25 ends at angle 0, a quarter turn
        // further on, and 1 gives the full circle.
        ctx->addArc(c, 15, -std::numbers::pi / 2, -std::numbers::pi / 2 + 2 * std::numbers::pi * m_progress, true);
        ctx->closePath();
        ctx->fillPath(gfx::Color::white(1));
    }
}

bool ProgressHUD::addDrawingState(DrawingState& state) const
{
    // The spinner, custom view and labels are subviews; the overlay draws its box and the
    // determinate mode's pie.
    state.add(bounds()).add(m_dimBackground).add(m_box).add(m_opacity).add(m_mode);
    // The margin places the pie inside the box and the progress sets its angle. Other modes do not
    // paint it, so there a progress change leaves the state as it was.
    if (m_mode == ProgressHUDMode::Determinate)
        state.add(m_margin).add(m_progress);
    return true;
}
