#pragma once
// The member's lists in the whole client against peers/, opened from the member centre's rows
// after a log-in: helpers to open a list, count, tap and delete its rows as a person does.
#include "MemberFixture.h"
#include "screens/commerce/FavorateViewController_Shop.h"

#include <cstddef>
#include <memory>
#include <string>

class MemberListsTest : public MemberTest {
protected:
    using Lists = FavorateViewController_Shop;

    void SetUp() override
    {
        launchOnMoreTab();
        auto centre = openMemberCentre();
        ASSERT_TRUE(centre);
        logIn(centre, "13800138000", "demo123456");
        driver.advance(2.5);
        member = app->userId();
    }
    // Taps a row of the member centre and waits for the list's first answer.
    std::shared_ptr<Lists> openList(const char* caption, const char* operate)
    {
        const auto before = requestsFor(operate).size();
        EXPECT_TRUE(driver.tap(host::ViewQuery::withText(caption)));
        awaitFirstAnswer(operate, before);
        return topAs<Lists>();
    }
    // Once a list is pushed: the push done and its first answer in (`before` requests of
    // `operate` came earlier).
    void awaitFirstAnswer(const char* operate, std::size_t before)
    {
        driver.advance(1);
        EXPECT_TRUE(waitForRequests(operate, before + 1));
        // Until the answer is in: a loaded machine may leave the loop idle while the portal is
        // still answering.
        driver.settleWithRequests(20, 0.1);
        driver.advance(1);  // the overlay fades out
    }
    long rows(const Lists& list, long section = 0) const
    {
        return const_cast<Lists&>(list).tableView_numberOfRowsInSection(list.tableView().get(), section);
    }
    void tapRow(const Lists& list, const NSIndexPath& path) { tapTableRow(*list.tableView(), path); }
    // Pulls the list up past its end until it asks for the next page.
    void pullUp(const Lists&)
    {
        const auto before = requestsFor("showcollection").size();
        // Each drag's request is let arrive before the log is read: a request still on its way
        // would look like no request, and a second drag would ask for the page again.
        for (int i = 0; i < 6 && requestsFor("showcollection").size() == before; ++i) {
            driver.drag({160, 400}, 0, -300);
            driver.advance(0.5);
            driver.settleWithRequests(20, 0.1);
        }
    }
    // Swipes a row sideways and taps its delete button.
    void deleteRow(const Lists& list, long row, const std::string& title, long section = 0)
    {
        swipeDeleteRow(*list.tableView(), {section, row}, title);
    }

    long long member = 0;
};
