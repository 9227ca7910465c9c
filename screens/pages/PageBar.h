#pragma once
// The navigation bar of the item and shop pages: the themed back button as the bar's left item (so
// the bar and the host's back key find it), and a clear title view filling the rest of the bar with
// the page's title at x 60 of the bar. The page adds its own buttons to the title view, against its
// right edge (`width`).
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIViewController.h"

#include <memory>
#include <string>

struct PageBar {
    std::shared_ptr<UIButton> backButton;
    std::shared_ptr<UIView> titleView;
    double width = 0;
};

// Builds the bar on `page`'s navigation item; the back button (tagged `backTag`) calls `back`.
template <class Page>
PageBar makePageBar(const std::shared_ptr<Page>& page, void (Page::*back)(), int backTag, const std::string& title)
{
    PageBar bar = makePageBarViews(*page, backTag, title);
    bar.backButton->addTarget_action_forControlEvents(page, back, UIControlEventTouchUpInside);
    return bar;
}

// Only the bar's back button, as `page`'s left item, for a page that keeps the bar's own title
// (the plain shop page); it calls `back`.
template <class Page>
std::shared_ptr<UIButton> makePageBackButton(const std::shared_ptr<Page>& page, void (Page::*back)(), int backTag)
{
    auto button = makePageBackItem(*page, backTag);
    button->addTarget_action_forControlEvents(page, back, UIControlEventTouchUpInside);
    return button;
}

PageBar makePageBarViews(UIViewController& page, int backTag, const std::string& title);
std::shared_ptr<UIButton> makePageBackItem(UIViewController& page, int backTag);
