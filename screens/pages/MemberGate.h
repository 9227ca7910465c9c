#pragma once
// Who may comment on an item or keep a favourite: a logged-in member. The pages ask here, and a
// guest is sent to the log-in screen, which lives with the member centre above the pages: the
// member centre registers how to make it (UserViewController_Shop told not to go on to the member
// centre afterwards, so the guest comes back to the page), and the pages push what it makes.
#include <functional>
#include <memory>

class UIViewController;

namespace member_gate {

// True when the application delegate's shopId or userId is not 0.
bool isMember();

// Makes the log-in screen for a page that wants the guest back afterwards.
using LogInScreenMaker = std::function<std::shared_ptr<UIViewController>()>;
void setLogInScreenMaker(LogInScreenMaker maker);
// The pages marked PlainFamilyPage get the plain family's log-in page (plain_pages, app/PlainTabs.h)
// once it is registered there, and the strip family's until then.

// Pushes the log-in screen (animated) on `page`'s navigation controller; false, and nothing
// pushed, while no log-in screen is registered or the page is on no navigation controller.
bool pushLogInScreen(UIViewController& page);

// True when a member is logged in; otherwise pushes the log-in screen and answers false, and the
// guest repeats the action once back on the page.
bool requireMember(UIViewController& page);

}  // namespace member_gate
