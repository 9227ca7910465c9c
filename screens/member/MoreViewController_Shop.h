#pragma once
// Root screen of the More tab (the sixth tab): a grid of six picture buttons that open the member
// centre, the about-us page, the Weibo account settings, the feedback form, the notification
// inbox and the alliance-certification page, and the client's version near the bottom. While a
// page opened from the grid is on screen the navigation strip is slid out of sight; the page's
// back (kxViewControllerWillBePopped / weiboViewControllerWillBePopped) slides it back.
//
// The screen sends no request of its own and marks no unread messages: those show only as the
// application icon's badge.
#include "app/TabRootScreen.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIViewController.h"
#include "ui/KXViewController.h"

#include <functional>
#include <memory>

class UIViewController;

// What the Weibo settings page tells the More tab just before it pops.
struct WeiboViewControllerDelegate {
    virtual ~WeiboViewControllerDelegate() = default;
    virtual void weiboViewControllerWillBePopped(UIViewController* controller) { (void)controller; }
};

class MoreViewController_Shop : public UIViewController,
                                public TabRootScreen,
                                public KXViewControllerDelegate,
                                public WeiboViewControllerDelegate {
public:
    // Tags of the six grid entries, in grid order.
    enum Entry : int {
        kMember = 1000,
        kAboutUs = 1001,
        kWeiboSettings = 1002,
        kFeedback = 1003,
        kMessages = 1004,
        kAlliance = 1005,
    };
    // The Weibo settings and the feedback form come with their own screens; each registers a maker
    // for its entry, which sets the More tab as the page's delegate. An entry without a page
    // pushes nothing and leaves the strip where it is.
    using PageMaker =
        std::function<std::shared_ptr<UIViewController>(const std::shared_ptr<MoreViewController_Shop>& more)>;
    static void setPageMaker(Entry entry, PageMaker maker);

    void init() override;
    void viewDidLoad() override;
    void viewDidUnload() override;
    void setNavigationItem();
    void reloadMenus() override;
    void setBarHided(bool hided) override;

    virtual void reloadScrollView();
    void buttonClickedInMore(UIButton* sender);
    // The member button's look: member centre (YES) or log-in (NO).
    void setMembersLogin(bool login);

    void kxViewControllerWillBePopped(KXViewController* controller) override;
    void weiboViewControllerWillBePopped(UIViewController* controller) override;

    // Unread messages waiting when the tab was made (read for the application shell's sake; the
    // grid shows no mark).
    bool hasNewMessages() const { return m_hasNewMessages; }
    const std::shared_ptr<UIScrollView>& scrollView() const { return m_scrollView; }

    static constexpr double kEntrySize = 100;
    static constexpr double kEntryPitch = 105;

protected:
    // The page of a grid entry, with the More tab as its delegate; null when it has no screen.
    virtual std::shared_ptr<UIViewController> pageFor(int tag);
    // The view's backdrop (set before the scroll view is added) and the scroll view's height.
    virtual void addBackdrop();
    virtual double scrollViewHeight(double viewHeight) const;
    // The title's text shadow.
    virtual UIColor titleShadowColor() const;
    virtual CGSize titleShadowOffset() const;

private:
    std::shared_ptr<UIScrollView> m_scrollView;
    bool m_hasNewMessages = false;
};
