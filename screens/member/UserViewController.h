#pragma once
// The member centre of the plain family of screens: the same three states, fields, checks,
// requests and MemberRecord as UserViewController_Shop, in its own look (a larger portrait,
// full-width rows and submit buttons with text titles, the register button under the Weibo area
// in the log-in form). It registers without "ver" and "os", never shows the server's refusal
// text, and tells the plain home screen (not the More tab) whether its log-in button is wanted.
//
// Log-in state is the application delegate's one MemberRecord, whichever family logged in.
#include "app/PlainTabs.h"
#include "screens/member/UserViewController_Shop.h"

#include <functional>

class UserViewController : public UserViewController_Shop {
public:
    // Sends setShouldShowLoginButton to the root of the first tab of the application delegate's
    // plain tab shell; without that shell (the navigation strip serves) it reaches no screen.
    static void tellPlainHome(bool shouldShowLoginButton);
    // The plain member lists (favourites, orders, cart), as UserViewController_Shop's list maker.
    // Without one registered, the rows open the strip family's lists.
    static void setPlainListPageMaker(ListPageMaker maker);

    void viewDidLoad() override;
    void sendRegisterRequest() override;

protected:
    MemberHomeLook memberHomeLook() const override;
    void layOutFormButtons(double top) override;
    void setButtonFaces(int state) override;
    void placeRegisterButton(int state) override;
    void memberChanged(bool loggedIn) override;
    std::string failureText(const std::string& operate, const Value& userInfo) const override;
    std::shared_ptr<KXViewController> makeListPage(long long userId, int favorateType) override;
};
