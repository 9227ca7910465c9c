/*
 * Shows one shared board over whichever view asks for it, and takes it away at once, by a fade, or
 * by a delayed fade. Each show funnels into the one long static method, which detaches the board,
 * resizes and refills it, sets its form and alpha, and attaches it to the new view. Hiding runs
 * the other way and ends with the board leaving its superview. Because the same object is reused,
 * a show also has to disarm what an earlier message left behind: the pending delayed hide is
 * cancelled, and a running fade-out is outdated through a file-wide counter.
 */
#include "ui/QLoadingView.h"

#include "platform/foundation/NSLock.h"
#include "platform/foundation/PerformRequests.h"
#include "platform/uikit/Alloc.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"

namespace {

// With all four margins flexible, a view keeps its size and its margins absorb any change of the
// parent. A 200-point image centred in a 320-point parent has 60 points on each side, and these
// shrink evenly when the parent does.
constexpr unsigned kAllMargins = UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin |
    UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleBottomMargin;
constexpr unsigned kFillSize = UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight;

// A fade-out finishing after the board was shown again must not take it away.
unsigned s_showGeneration = 0;

}  // namespace

std::shared_ptr<QLoadingView> QLoadingView::shareInstance()
{
    return SharedInstance<QLoadingView>::get([] {
        auto board = alloc<QLoadingView>();
        board->initWithFrame(CGRectMake(200, 200, 200, 200));
        return board;
    });
}

void QLoadingView::initWithFrame(CGRect frame)
{
    UIView::initWithFrame(frame);
    setAutoresizingMask(kFillSize);
    setBackgroundColor(UIColor::clearColor());

    m_backgroundView = alloc<UIView>();
    m_backgroundView->initWithFrame(bounds());
    m_backgroundView->setAutoresizingMask(kFillSize);
    m_backgroundView->setBackgroundColor(UIColor::colorWithWhite_alpha(0, 0.2));
    addSubview(m_backgroundView);

    m_boardView = alloc<UIImageView>();
    m_boardView->initWithImage(UIImage::imageNamed("info_bkg.png"));
    m_boardView->setCenter(CGPointMake(frame.size.width / 2, frame.size.height / 2));
    m_boardView->setAutoresizingMask(kAllMargins);
    addSubview(m_boardView);

    // Spinner, text and picture sit on the board image, so they stay on it
    // whether the board fills a view or shrinks to the image.
    const double boardWidth = m_boardView->bounds().size.width;
    m_activityView = alloc<UIActivityIndicatorView>();
    m_activityView->initWithActivityIndicatorStyle(UIActivityIndicatorViewStyle::WhiteLarge);
    m_activityView->setCenter(CGPointMake(boardWidth / 2, 60));
    // Because of this flag, setImage only has to stop the spinner to make it disappear behind a
    // picture.
    m_activityView->setHidesWhenStopped(true);
    m_boardView->addSubview(m_activityView);

    m_labelInfo = alloc<UILabel>();
    // The label is centred by subtracting half its width: on a board 200 wide, it runs from x = 30
    // to x = 170.
    m_labelInfo->initWithFrame(CGRectMake(boardWidth / 2 - 70, 90, 140, 60));
    m_labelInfo->setNumberOfLines(2);
    m_labelInfo->setTextAlignment(NSTextAlignment::Center);
    m_labelInfo->setTextColor(UIColor::whiteColor());
    m_labelInfo->setFont(UIFont::systemFontOfSize(16));
    m_labelInfo->setShadowColor(UIColor::blackColor());
    m_labelInfo->setShadowOffset(CGSizeMake(0, 1));
    m_labelInfo->setBackgroundColor(UIColor::clearColor());
    m_boardView->addSubview(m_labelInfo);

    m_imageView = alloc<UIImageView>();
    m_imageView->initWithFrame(CGRectMake(boardWidth / 2 - 51, 15, 102, 102));
    m_imageView->setHidden(true);
    m_boardView->addSubview(m_imageView);
}

void QLoadingView::showInView_image_info_animated_modeled_autoHide(const std::shared_ptr<UIView>& view,
                                                                   std::shared_ptr<UIImage> image,
                                                                   const std::string& info, bool animated, bool modeled,
                                                                   bool autoHide)
{
    auto board = shareInstance();
    ++s_showGeneration;
    // An auto-hide of an earlier message must not cut this one short.
    cancelPreviousPerformRequests(board.get(), "hideWithAnimate");
    // Detaching comes before the check of the view, so a call with a null view leaves the board in
    // no view at all.
    board->removeFromSuperview();
    // The frame must be set before setModelInView, which reads the centre from it. It also undoes
    // the small size that an earlier non-modal message may have left.
    if (view)
        board->setFrame(view->bounds());
    board->setImage(std::move(image));
    board->setInfo(info);
    board->setModelInView(modeled);
    if (animated) {
        // The starting alpha is set outside any animation, so that the fade runs from 0 to 1 even
        // if the caller is itself inside an animation block.
        UIView::performWithoutAnimation([&] { board->setAlpha(0); });
        UIView::animateWithDuration_delay_options_animations_completion(
            kFadeDuration, 0, UIViewAnimationOptionCurveLinear, [&] { board->setAlpha(1); }, nullptr);
    } else {
        UIView::performWithoutAnimation([&] { board->setAlpha(1); });
    }
    if (autoHide)
        board->autoHide();
    if (view)
        view->addSubview(board);
}

void QLoadingView::showImage_info_autoHide_inView(std::shared_ptr<UIImage> image, const std::string& info,
                                                  bool autoHide, const std::shared_ptr<UIView>& view)
{
    showInView_image_info_animated_modeled_autoHide(view, std::move(image), info, false, false, autoHide);
}

void QLoadingView::showDefaultLoadingViewInView(const std::shared_ptr<UIView>& view)
{
    showInView_image_info_animated_modeled_autoHide(view, nullptr, "Loading...", true, true, false);
}

// The immediate form does not cancel a pending delayed hide. When that fires later,
// hideWithAnimate finds the board without a superview and returns.
void QLoadingView::hideWithAnimated(bool animated)
{
    auto board = shareInstance();
    if (animated)
        board->hideWithAnimate();
    else
        board->removeFromSuperview();
}

void QLoadingView::hideWithAnimate()
{
    if (!superview())
        return;
    // The completion compares this copy with the current counter. If the fade starts at 4 and a
    // new show raises the counter to 5 before it ends, the completion sees 4 against 5 and leaves
    // the board where it is.
    const unsigned generation = s_showGeneration;
    std::weak_ptr<QLoadingView> weak = selfAs<QLoadingView>();
    // The fade starts from full opacity, even when a fade-in is still under way.
    UIView::performWithoutAnimation([this] { setAlpha(1); });
    UIView::animateWithDuration_delay_options_animations_completion(
        kFadeDuration, 0, UIViewAnimationOptionCurveLinear, [this] { setAlpha(0); },
        [weak, generation](bool) {
            auto board = weak.lock();
            if (board && generation == s_showGeneration)
                board->removeFromSuperview();
        });
}

void QLoadingView::autoHide()
{
    // The request name must stay the same as the one cancelled in the show method, or an old timer
    // would hide a newer message.
    performAfterDelay(selfAs<QLoadingView>(), "hideWithAnimate", kAutoHideDelay, &QLoadingView::hideWithAnimate);
}

void QLoadingView::setImage(std::shared_ptr<UIImage> image)
{
    if (image) {
        m_imageView->setImage(std::move(image));
        m_imageView->setHidden(false);
        m_activityView->stopAnimating();
    } else {
        m_imageView->setHidden(true);
        m_activityView->setHidden(false);
        m_activityView->startAnimating();
    }
}

void QLoadingView::setInfo(const std::string& info) { m_labelInfo->setText(info); }

// Expects the frame to cover the target view already, since the non-modal form shrinks around the
// current centre.
void QLoadingView::setModelInView(bool modeled)
{
    m_backgroundView->setHidden(!modeled);
    if (modeled) {
        // The shared board may still carry the margin mask of an earlier non-modal message, so the
        // filling mask is put back here.
        setAutoresizingMask(kFillSize);
        return;
    }
    // The centre is saved and restored around the resize, so the board stays in the middle. In a
    // 320×480 view it remains at (160, 240) while its bounds drop to the size of the board image,
    // leaving the rest of the view uncovered.
    const CGPoint centre = center();
    setBounds(CGRectMake(0, 0, m_boardView->bounds().size.width, m_boardView->bounds().size.height));
    setCenter(centre);
    setAutoresizingMask(kAllMargins);
}
