#pragma once
// The log-in gate of every screen that needs a member (the item page's favourite and comment bar,
// the shop page's favourite, the comment list's input bar, the feedback form's send, the product
// attribute screen's submit). Logged in means the MemberRecord gives a shopId or a userId other
// than 0. A guest gets the member centre pushed on the asking screen's navigation controller, set
// to go back to that screen as soon as the log-in succeeds; nothing else is remembered, so the
// user repeats the action there, now as a member.
//
// The member centre lives above the application shell (screens/member), so the shell only holds
// a maker for it, registered with the tab screens (registerTabScreens).
#include <functional>
#include <memory>

class UIViewController;

namespace member_gate {

// Makes the member centre, already told to go back after a successful log-in; `hasAlipay` is
// what the product attribute screen passes on (whether the product's shop takes Alipay).
using CentreMaker = std::function<std::shared_ptr<UIViewController>(bool hasAlipay)>;
void setCentreMaker(CentreMaker maker);

// A member is logged in: the application delegate's shopId or userId is not 0.
bool loggedIn();

// Pushes the member centre (animated) on `asking`'s navigation controller. Nothing happens when
// `asking` sits in no navigation controller or no maker is registered.
void pushMemberCentre(UIViewController& asking, bool hasAlipay = false);

// true when a member is logged in; otherwise pushes the member centre and answers false.
bool requireMember(UIViewController& asking);

}  // namespace member_gate
