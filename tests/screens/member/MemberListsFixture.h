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
    void tapRow(const Lists& list, const NSIndexPath& path)
    {
        list.tableView()->scrollToRowAtIndexPath_atScrollPosition_animated(path, UITableViewScrollPosition::Middle, false);
        driver.advance(0.5);
        auto cell = list.tableView()->cellForRowAtIndexPath(path);
        ASSERT_TRUE(cell);
        driver.tap(host::ScriptedDriver::centerOnScreen(*cell));
        driver.advance(1);
    }
    // Pulls the list up past its end, which asks for the next page.
    void pullUp(const Lists& list)
    {
        const auto before = list.tableView()->contentOffset().y;
        (void)before;
        for (int i = 0; i < 6; ++i) {
            driver.drag({160, 400}, 0, -300);
            driver.advance(0.5);
        }
        driver.settle(2);
    }
    // Swipes a row sideways and taps its delete button.
    void deleteRow(const Lists& list, long row, const std::string& title, long section = 0)
    {
        auto cell = list.tableView()->cellForRowAtIndexPath({section, row});
        ASSERT_TRUE(cell);
        const CGRect f = cell->convertRect_toView(cell->bounds(), nullptr);
        host::ScriptedDriver::DragOptions options;
        options.steps = 5;
        options.seconds = 0.1;
        driver.drag({CGRectGetMaxX(f) - 70, CGRectGetMidY(f)}, -80, 0, options);
        auto button = cell->deleteConfirmationButton();
        ASSERT_TRUE(button);
        EXPECT_EQ(button->currentTitle(), title);
        driver.tap(host::ScriptedDriver::centerOnScreen(*button));
        driver.advance(0.5);
    }

    long long member = 0;
};
