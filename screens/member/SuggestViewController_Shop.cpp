/*
 * Adapts the base composer to the feedback form by replacing a few of its steps. The tap on send
 * still runs the base class's send, which reaches the member-centre and after-post overrides here
 * through virtual calls.
 */
#include "screens/member/SuggestViewController_Shop.h"

#include "platform/foundation/NSBundle.h"
#include "platform/uikit/Alloc.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "screens/member/UserViewController_Shop.h"
#include "ui/WebViewController.h"

void SuggestViewController_Shop::initWithSuggestType(int type)
{
    SuggestViewController::initWithSuggestType(type);
    // Set after the base initialiser, so this blank is the value that remains.
    m_ip = " ";
}

void SuggestViewController_Shop::installSendButton()
{
    auto button = themedImageButton("发送2.0@2x", "发送-选中2.0@2x");
    button->addTarget_action_forControlEvents(selfAs<SuggestViewController>(), &SuggestViewController::send,
                                              UIControlEventTouchUpInside);
    m_sendButton = button;
    m_sendItem = alloc<UIBarButtonItem>();
    m_sendItem->initWithCustomView(button);
    // Starts disabled, because a new form has no text to send yet.
    setSendEnabled(false);
    navigationItem()->setRightBarButtonItem(m_sendItem);
}

void SuggestViewController_Shop::pushMemberCentre()
{
    auto centre = alloc<UserViewController_Shop>();
    centre->init();
    centre->setWillGoToCenter(false);
    if (auto nav = navigationController())
        nav->pushViewController_animated(centre, true);
}

void SuggestViewController_Shop::leaveAfterPost()
{
    // The alert has no delegate, so its button only closes it and the composer stays on screen.
    auto alert = alloc<UIAlertView>();
    alert->initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles("", localized("分享成功！"), {},
                                                                              localized("好的！"), {});
    alert->show();
}
