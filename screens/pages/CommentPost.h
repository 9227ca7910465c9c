#pragma once
// Posting a comment from a comment bar, as the comment page and the plain item page do it: the
// text is logged; an empty one (or white space only) is refused with an alert; otherwise the
// page's overlay shows "正在提交..." and the public what-is-my-IP look-up starts, whose end (either
// way) has the page send "submitcomments" with an empty address. Also the bar's move with the
// keyboard, which both pages observe.
#include "data/PortalOperations.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/net/HttpRequest.h"
#include "ui/KXViewController.h"

#include <memory>
#include <string>

class KXGrowingTextView;
struct KXGrowingTextViewDelegate;
class UIView;

namespace comment_post {

// The comment bar along the bottom of `pageView` (40 points), its placeholder "发表评论，最多140字".
std::shared_ptr<KXGrowingTextView> addBar(UIView& pageView, std::weak_ptr<KXGrowingTextViewDelegate> delegate);

// Drops a running look-up: no comment goes out for it.
void dropLookUp(HttpRequestPtr& request);

// Starts the look-up for `page` (held weakly by the request); false, with the alert, for an
// empty text.
template <class Page>
bool begin(const std::shared_ptr<Page>& page, const std::string& text, HttpRequestPtr& request,
           void (Page::*finish)(const HttpRequestPtr&), void (Page::*fail)(const HttpRequestPtr&));

// The "submitcomments" request of `message` about the record's "id" (SubjectType `type`), from
// the logged-in member, with the look-up's address.
PortalRequest submitRequest(const Value& newsId, int type, const std::string& message, const std::string& ip);

// Moves the bar so that its bottom edge sits `keyboardHeight` above the bottom of `pageView`,
// with the keyboard's own duration and curve.
void moveBarWithKeyboard(UIView& bar, const UIView& pageView, const NSNotification& notification,
                         double keyboardHeight);
const std::string& keyboardWillShowName();
const std::string& keyboardWillHideName();
// Has `page` hear the keyboard's will-show and will-hide notifications, from any sender.
template <class Page>
void observeKeyboard(const std::shared_ptr<Page>& page, void (Page::*willShow)(const NSNotification&),
                     void (Page::*willHide)(const NSNotification&))
{
    auto& notifications = NSNotificationCenter::defaultCenter();
    notifications.addObserver_selector_name_object(page, willShow, keyboardWillShowName());
    notifications.addObserver_selector_name_object(page, willHide, keyboardWillHideName());
}
// The keyboard's height at the end of its move, from a will-show notification.
double keyboardHeightOf(const NSNotification& notification);

// ---- the template's body -------------------------------------------------------------------------
bool refuseEmpty(KXViewController& page, const std::string& text);
HttpRequestPtr startLookUp();

template <class Page>
bool begin(const std::shared_ptr<Page>& page, const std::string& text, HttpRequestPtr& request,
           void (Page::*finish)(const HttpRequestPtr&), void (Page::*fail)(const HttpRequestPtr&))
{
    if (!page || refuseEmpty(*page, text))
        return false;
    // One look-up at a time: a second tap on send while one runs replaces it, so one comment
    // goes out, not two.
    dropLookUp(request);
    request = startLookUp();
    request->setDelegate(HttpDelegate::of(page, finish, fail));
    request->startAsynchronous();
    return true;
}

}  // namespace comment_post
