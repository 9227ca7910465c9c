#include "ui/KXViewController.h"

#include "data/KXDataCenter.h"
#include "data/NSObjectAdditions.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/PerformRequests.h"
#include "platform/net/HttpFailure.h"
#include "platform/uikit/Alloc.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIWindow.h"
#include "ui/WebViewController.h"

#include <algorithm>

namespace {

bool isBlank(const std::string& text) { return NSObjectAdditions::isEmpty(Value(text)); }

}  // namespace

KXViewController::~KXViewController()
{
    // Nothing may call back into a screen that is being freed: a late reply or
    // an overlay that finishes hiding then reaches nobody.
    m_delegate.reset();
    if (m_dataCenter) {
        m_dataCenter->setDelegate({});
        m_dataCenter.reset();
    }
    if (m_loadingView) {
        m_loadingView->setDelegate({});
        m_loadingView.reset();
    }
}

void KXViewController::init()
{
    UIViewController::init();
    m_dataCenter = alloc<DataCenter>();
    m_dataCenter->init();
    m_dataCenter->setDelegate(std::static_pointer_cast<KXDataCenterDelegate>(selfAs<KXViewController>()));
}

void KXViewController::viewDidLoad()
{
    UIViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::colorWithRed_green_blue_alpha(226.0 / 255, 226.0 / 255, 226.0 / 255, 1));
    installBackButton();
}

void KXViewController::viewDidUnload() { UIViewController::viewDidUnload(); }

void KXViewController::viewWillAppear(bool animated)
{
    UIViewController::viewWillAppear(animated);
    installBackButton();
}

void KXViewController::installBackButton()
{
    auto nav = navigationController();
    if (!nav)
        return;
    auto stack = nav->viewControllers();
    auto at = std::find_if(stack.begin(), stack.end(), [this](const auto& vc) { return vc.get() == this; });
    if (at == stack.end() || at == stack.begin())
        return;  // a tab's root screen has nothing to go back to
    auto item = navigationItem();
    if (item->leftBarButtonItem())
        return;
    item->setLeftBarButtonItem(
        themedBarButtonItem("返回2.0@2x", "返回-选中2.0@2x", selfAs<KXViewController>(), &KXViewController::back));
}

void KXViewController::back()
{
    // The pop below may free the screen; it stays alive until back returns.
    auto keep = selfAs<KXViewController>();
    cancelPreviousPerformRequests(this);
    if (m_loadingView)
        m_loadingView->setDelegate({});
    if (m_dataCenter)
        m_dataCenter->setDelegate({});
    if (auto d = delegate())
        d->kxViewControllerWillBePopped(this);
    if (auto nav = navigationController())
        nav->popViewControllerAnimated(true);
}

void KXViewController::showLoadingViewWithCenter_text_detailText(CGPoint center, const std::string& text,
                                                                 const std::string& detailText)
{
    auto v = view();
    if (!m_loadingView) {
        m_loadingView = alloc<ProgressHUD>();
        m_loadingView->initWithFrame(CGRectMake(0, 0, kLoadingViewWidth, kLoadingViewHeight));
        m_loadingView->setMode(ProgressHUDMode::Indeterminate);
        v->addSubview(m_loadingView);
    }
    if (CGPointEqualToPoint(center, CGPointZero))
        center = CGPointMake(v->center().x, v->center().y - kLoadingViewLift);
    m_loadingView->setCenter(center);
    // A new text takes the place of a notice, and the notice's end does not take it away.
    m_showsNotice = false;
    cancelPreviousPerformRequests(this, "hideNotice");
    m_loadingView->setMode(ProgressHUDMode::Indeterminate);
    m_loadingView->setUserInteractionEnabled(true);
    m_loadingView->setLabelText("");
    m_loadingView->setDetailsLabelText("");
    m_loadingView->setCustomView(nullptr);
    m_loadingView->setLabelText(isBlank(text) ? localized("正在加载...") : text);
    m_loadingView->setDetailsLabelText(isBlank(detailText) ? "" : detailText);
    m_loadingView->show(true);
}

void KXViewController::hideLoadingView()
{
    if (m_loadingView && !m_showsNotice)
        m_loadingView->hide(true);
}

void KXViewController::hideLoadingViewAutomaticallyAfterDelay(long seconds)
{
    performAfterDelay(selfAs<KXViewController>(), "hideLoadingView", double(seconds),
                      &KXViewController::hideLoadingView);
}

void KXViewController::showNotice(const std::string& text)
{
    showLoadingViewWithCenter_text_detailText(CGPointZero, text, "");
    view()->bringSubviewToFront(m_loadingView);
    // Nothing is loading: no spinner. A notice, not a wait: the pull that asks again goes through
    // it to the list.
    m_loadingView->setMode(ProgressHUDMode::Text);
    m_loadingView->setUserInteractionEnabled(false);
    m_showsNotice = true;
    performAfterDelay(selfAs<KXViewController>(), "hideNotice", 2.0, &KXViewController::hideNotice);
}

void KXViewController::hideNotice()
{
    m_showsNotice = false;
    hideLoadingView();
}

void KXViewController::showLoadingFailed(const Value& userInfo)
{
    const std::string cancelled = KXDataCenter::failureMessageForCode(int(HttpFailureKind::RequestCancelled));
    // A screen whose view never loaded has nothing to say it over; a cancelled request only ends
    // its wait.
    if (!isViewLoaded() ||
        (userInfo.is_object() && userInfo.contains("error") && userInfo["error"] == Value(cancelled))) {
        hideLoadingView();
        return;
    }
    showNotice(localized("加载失败"));
}

void KXViewController::kxDataCenter_loadingFinishedWithDataString_withUserInfo(KXDataCenter*, const std::string&,
                                                                               const Value&)
{
    hideLoadingView();
    // A screen whose view never loaded has no search overlay; loading it here
    // would only run its viewDidLoad from inside a reply.
    if (isViewLoaded())
        ProgressHUD::hideHUDForView_animated(view(), true);
}

void KXViewController::kxDataCenterLoadDataFailed_withUserInfo(KXDataCenter*, const Value&)
{
    if (isViewLoaded())
        ProgressHUD::hideHUDForView_animated(view(), true);
    hideLoadingView();
}

void KXViewController::hideNavigation()
{
    if (auto nav = navigationController())
        nav->setNavigationBarHidden_animated(true, false);
}

void KXViewController::showNavigation()
{
    if (auto nav = navigationController())
        nav->setNavigationBarHidden_animated(false, false);
}

void KXViewController::removeKeyboard()
{
    if (auto window = UIApplication::sharedApplication()->keyWindow())
        window->endEditing(true);
}

bool KXViewController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation)
{
    return orientation == UIInterfaceOrientation::Portrait;
}
