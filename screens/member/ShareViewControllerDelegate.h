#pragma once
// What the Weibo binding page tells the screen that opened it, just before it pops: the member
// centre then refreshes the ticks on its two Weibo buttons.
class UIViewController;

struct ShareViewControllerDelegate {
    virtual ~ShareViewControllerDelegate() = default;
    virtual void shareViewControllerWillBePopped(UIViewController* controller) { (void)controller; }
};
