#pragma once
// KXViewController: the base of every screen that talks to the portal. Each
// screen owns its own request centre (a DataCenter whose delegate it is), one
// reusable loading overlay that doubles as a short status message, and a back
// action that tells the screen which pushed it before the pop. The default
// reply and failure handlers take away the loading overlay and the list
// search's overlay (tag 99699), so a screen's own handlers call them first.
//
// Created in two phases: alloc<Screen>() then init(); the request centre can
// name the screen as its delegate only once the screen is owned.

#include "data/DataCenter.h"
#include "data/KXDataCenterDelegate.h"
#include "platform/uikit/Geometry.h"
#include "platform/uikit/ProgressHUD.h"
#include "platform/uikit/UIViewController.h"

#include <memory>
#include <string>

class KXViewController;

// What a pushed screen tells the screen that pushed it. A delegate that has
// nothing to do for one of them keeps the empty body, which is the same as not
// answering it: the screen then just goes on (back still pops).
struct KXViewControllerDelegate {
    virtual ~KXViewControllerDelegate() = default;
    // Sent by `back` just before the pop: the opener restores its own state
    // (the tab screens slide the navigation strip back into view).
    virtual void kxViewControllerWillBePopped(KXViewController* controller) { (void)controller; }
    // Sent by a pushed list screen at the end of its viewDidLoad: during a deep
    // link the opener requests the linked item through the pushed screen's dataCenter.
    virtual void kxViewControllerWillLinkerNewViewData(KXViewController* controller) { (void)controller; }
};

class KXViewController : public UIViewController, public KXDataCenterDelegate, public ProgressHUDDelegate {
public:
    ~KXViewController() override;

    // The superclass's init (initWithNibName_bundle overrides run inside it,
    // before the request centre exists), then the request centre with the
    // screen as its delegate.
    void init() override;

    // Grey background (226/255 in each channel). Every screen calls it first.
    // A pushed screen also gets its back button here (see installBackButton).
    void viewDidLoad() override;
    void viewDidUnload() override;
    // A screen whose view loaded before it was pushed gets its back button here.
    void viewWillAppear(bool animated) override;

    // Hooks every screen fills in: its navigation bar, an on-demand fetch, a
    // refresh of its own views.
    virtual void setNavigationItem() { }
    virtual void sendRequest() { }
    virtual void reloadData() { }

    // The back button's action: drops pending delayed work and every callback
    // into the screen, tells the opener, then pops (animated).
    virtual void back();

    // Gives a screen that sits above another on its navigation controller a
    // back button whose action is `back`, unless the screen set a left item of
    // its own. The toolkit's own back button would pop the screen without
    // `back`: the opener would never hear kxViewControllerWillBePopped and the
    // tab screens' navigation strip would stay hidden for good. A screen's
    // setNavigationItem runs after this and may replace the button.
    void installBackButton();

    // Shows the loading overlay (made once, 250×150, then reused) centred on
    // `center`; the zero point means 15 points above the view's centre. An empty
    // text shows "正在加载...", an empty detail shows nothing.
    void showLoadingViewWithCenter_text_detailText(CGPoint center, const std::string& text,
                                                   const std::string& detailText);
    // Hides the loading overlay (animated); the search overlay is left alone.
    virtual void hideLoadingView();
    // hideLoadingView after `seconds`, on the main loop; `back` cancels it.
    void hideLoadingViewAutomaticallyAfterDelay(long seconds);
    // A short message in the loading overlay (without its spinner) at the zero point, gone after
    // two seconds: what a screen says when an answer brought nothing to show. Meanwhile the
    // replies of other requests (which hide the overlay) leave it; a new loading text takes its
    // place.
    void showNotice(const std::string& text);
    // A list page or a search that could not be had says so: the notice "加载失败" (in front of
    // whatever the view shows; touches pass through it to the list). A
    // request the request centre cancelled because another one failed only takes the overlay
    // away: that failure speaks for both.
    void showLoadingFailed(const Value& userInfo);

    // KXDataCenterDelegate: the overlays go, whatever the reply holds.
    void kxDataCenter_loadingFinishedWithDataString_withUserInfo(KXDataCenter* center, const std::string& dataString,
                                                                 const Value& userInfo) override;
    void kxDataCenterLoadDataFailed_withUserInfo(KXDataCenter* center, const Value& userInfo) override;

    // ProgressHUDDelegate: nothing here; screens with overlays of their own override it.
    void hudWasHidden(ProgressHUD* hud) override { (void)hud; }

    void hideNavigation();
    void showNavigation();
    // Ends editing in the key window, which puts any keyboard away.
    void removeKeyboard();

    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override;

    const std::shared_ptr<DataCenter>& dataCenter() const { return m_dataCenter; }
    void setDataCenter(std::shared_ptr<DataCenter> dataCenter) { m_dataCenter = std::move(dataCenter); }
    const std::shared_ptr<ProgressHUD>& loadingView() const { return m_loadingView; }
    void setLoadingView(std::shared_ptr<ProgressHUD> loadingView) { m_loadingView = std::move(loadingView); }
    std::shared_ptr<KXViewControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<KXViewControllerDelegate> delegate) { m_delegate = std::move(delegate); }

    // The loading overlay's geometry.
    static constexpr double kLoadingViewWidth = 250;
    static constexpr double kLoadingViewHeight = 150;
    // How far above the view's centre the overlay sits at the zero point.
    static constexpr double kLoadingViewLift = 15;

private:
    void hideNotice();

    std::shared_ptr<DataCenter> m_dataCenter;
    std::shared_ptr<ProgressHUD> m_loadingView;
    std::weak_ptr<KXViewControllerDelegate> m_delegate;
    bool m_showsNotice = false;
};
