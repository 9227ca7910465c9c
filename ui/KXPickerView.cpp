/*
 * Runs a modal picker in a window that owns itself while it is up. initWithFrame lays the bar and
 * wheels out below the visible area, show lifts them into view, and done or the application's end
 * breaks the self-reference. In between, the inner picker asks the sheet for counts and titles,
 * and the sheet passes each question on to its own weakly held data source or delegate. Calls that
 * reach the inner picker need initWithFrame first.
 */
#include "ui/KXPickerView.h"

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/Alloc.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIColor.h"

#include <cmath>
#include <numbers>

namespace {

// The application's own window (the one its delegate made at launch): the
// backmost window at the normal level. Sheets and alerts live above it.
std::shared_ptr<UIWindow> applicationWindow(const UIWindow* except)
{
    // The first match wins. Null is possible, and done then leaves the key window alone.
    for (const auto& window : UIApplication::sharedApplication()->windows())
        if (window.get() != except && window->windowLevel() == UIWindowLevelNormal)
            return window;
    return nullptr;
}

}  // namespace

KXPickerView::~KXPickerView()
{
    NSNotificationCenter::defaultCenter().removeObserver(this);
    m_delegate.reset();
    if (m_pickerView) {
        // pickerView() hands out shared ownership, so the picker can outlive the sheet; it must
        // not keep asking a destroyed one.
        m_pickerView->setDataSource({});
        m_pickerView->setDelegate({});
    }
    m_pickerView.reset();
}

void KXPickerView::initWithFrame(CGRect frame)
{
    UIWindow::initWithFrame(frame);
    setWindowLevel(UIWindowLevelAlert);
    const double width = frame.size.width;
    const double bottom = frame.size.height;

    m_ivBackground = alloc<UIImageView>();
    // The background fades in where it stands instead of sliding. With a height of 480 it covers
    // 230 to 490, so its top edge lies behind the raised bar, which spans 220 to 264.
    m_ivBackground->initWithFrame(CGRectMake(0, bottom - 250, width, kSlide));
    m_ivBackground->setTag(kBackgroundTag);
    m_ivBackground->setBackgroundColor(UIColor::whiteColor());
    m_ivBackground->setAlpha(0);
    addSubview(m_ivBackground);

    m_toolbar = alloc<UIToolbar>();
    m_toolbar->initWithFrame(CGRectMake(0, bottom, width, kToolbarHeight));
    m_toolbar->setTag(kToolbarTag);
    m_toolbar->setBarStyle(UIBarStyle::BlackTranslucent);
    auto doneItem = alloc<UIBarButtonItem>();
    doneItem->initWithBarButtonSystemItem_target_action(UIBarButtonSystemItem::Done, selfAs<KXPickerView>(),
                                                        &KXPickerView::done);
    m_toolbar->setItems({UIToolbar::flexibleSpaceItem(), doneItem});
    addSubview(m_toolbar);

    m_pickerView = alloc<UIPickerView>();
    // The wheels hang directly under the bar. Together they are 44 + 216 = 260 high, exactly
    // kSlide, so a change to one height needs the others changed too.
    m_pickerView->initWithFrame(CGRectMake(0, CGRectGetMaxY(m_toolbar->frame()), width, kPickerHeight));
    m_pickerView->setShowsSelectionIndicator(true);
    auto self = selfAs<KXPickerView>();
    m_pickerView->setDataSource(std::static_pointer_cast<UIPickerViewDataSource>(self));
    m_pickerView->setDelegate(std::static_pointer_cast<UIPickerViewDelegate>(self));
    addSubview(m_pickerView);
}

double KXPickerView::rotationForOrientation(UIInterfaceOrientation orientation)
{
    switch (orientation) {
    case UIInterfaceOrientation::PortraitUpsideDown: return -std::numbers::pi;
    case UIInterfaceOrientation::LandscapeRight: return std::numbers::pi / 2;
    // Three quarters of a turn one way ends in the same position as a quarter turn the other way.
    case UIInterfaceOrientation::LandscapeLeft: return 3 * std::numbers::pi / 2;
    default: return 0;
    }
}

void KXPickerView::show()
{
    // A deliberate ownership cycle. done and applicationWillTerminate break it, and any new way of
    // closing the sheet has to reset this pointer as well, or the sheet is never freed.
    m_keepAlive = selfAs<KXPickerView>();
    NSNotificationCenter::defaultCenter().addObserver_selector_name_object(
        m_keepAlive, &KXPickerView::applicationWillTerminate, UIApplicationWillTerminateNotification);
    const double angle = rotationForOrientation(UIApplication::sharedApplication()->statusBarOrientation());
    setTransform(angle == 0 ? CGAffineTransformIdentity : CGAffineTransformMakeRotation(angle));
    makeKeyAndVisible();

    // The fade and both moves sit between begin and commit, so they run as one animation.
    UIView::beginAnimations_context("", nullptr);
    UIView::setAnimationCurve(UIViewAnimationCurve::EaseInOut);
    m_ivBackground->setAlpha(1);
    for (const auto& view :
         {std::static_pointer_cast<UIView>(m_toolbar), std::static_pointer_cast<UIView>(m_pickerView)}) {
        CGRect frame = view->frame();
        // The move is relative and counts on the frames initWithFrame left. With a height of 480
        // the bar goes from 480 to 220 and the wheels from 524 to 264, ending at 480.
        frame.origin.y -= kSlide;
        view->setFrame(frame);
    }
    UIView::commitAnimations();
}

void KXPickerView::done(UIBarButtonItem*)
{
    // The sheet may go below; it stays alive until done returns.
    auto self = selfAs<KXPickerView>();
    // The delegate is told first, while the picker still has its data source and delegate, so that
    // it can read the selected rows.
    if (auto d = delegate())
        d->kxPickerViewDidFinishSelection(this);
    if (auto window = applicationWindow(this))
        window->makeKeyWindow();
    m_pickerView->setDataSource({});
    m_pickerView->setDelegate({});
    // Nobody else holds the sheet now (its creator let it go after show), so
    // it goes away with its window at once.
    setHidden(true);
    NSNotificationCenter::defaultCenter().removeObserver(this);
    m_keepAlive.reset();
}

void KXPickerView::applicationWillTerminate()
{
    NSNotificationCenter::defaultCenter().removeObserver(this);
    // This may be the last reference, and the sheet may be destroyed here, so no member may be
    // used afterwards.
    m_keepAlive.reset();
}

void KXPickerView::reloadData() { m_pickerView->reloadAllComponents(); }

void KXPickerView::reloadComponent(long component) { m_pickerView->reloadComponent(component); }

long KXPickerView::selectedRowInComponent(long component) { return m_pickerView->selectedRowInComponent(component); }

void KXPickerView::selectRow_inComponent_animated(long row, long component, bool animated)
{
    m_pickerView->selectRow_inComponent_animated(row, component, animated);
}

long KXPickerView::numberOfComponentsInPickerView(UIPickerView*)
{
    // Locking keeps the source alive during the call. Without a source the picker has no columns.
    auto source = dataSource();
    return source ? source->numberOfComponentsInKXPickerView(this) : 0;
}

long KXPickerView::pickerView_numberOfRowsInComponent(UIPickerView*, long component)
{
    auto source = dataSource();
    // The sheet passes itself in place of the inner picker, so one source can tell several sheets
    // apart.
    return source ? source->kxPickerView_numberOfRowsInComponent(this, component) : 0;
}

std::optional<std::string> KXPickerView::pickerView_titleForRow_forComponent(UIPickerView*, long row, long component)
{
    auto d = delegate();
    return d ? d->kxPickerView_titleForRow_forComponent(this, row, component) : std::nullopt;
}

void KXPickerView::pickerView_didSelectRow_inComponent(UIPickerView*, long row, long component)
{
    if (auto d = delegate())
        d->kxPickerView_didSelectRow_inComponent(this, row, component);
}
