#pragma once
// The More tab's online-feedback form: the Weibo composer's twin, with the send button of the
// live skin, the live member centre when nobody is logged in, a refusal of blank feedback, no
// address field in the request, and no going back on its own after a Weibo post.
#include "screens/member/SuggestViewController.h"

class SuggestViewController_Shop : public SuggestViewController {
public:
    void initWithSuggestType(int type);
    void init() override { initWithSuggestType(0); }

protected:
    void installSendButton() override;
    void pushMemberCentre() override;
    bool sendsIpAddress() const override { return false; }
    // One blank, as the screen has always kept it; it is never sent.
    std::string ipAfterLookup() const override { return " "; }
    bool emptyTextIsRefused() const override { return true; }
    void leaveAfterPost() override;
};
