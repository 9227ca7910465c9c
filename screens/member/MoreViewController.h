#pragma once
// The More tab of the plain family (the plain tab shell's fifth tab): the same six entries as the
// live More tab, as a vertical list of settings rows with an unread mark on the messages row. The
// shell's tab bar is hidden while a page opened from the list is shown. The member, feedback and
// messages rows open the plain family's pages (the feedback row the composer in its feedback
// mode); everything else (title, the overlay while no menus are in, the version line, the other
// pages and their delegates) is the live More tab's.
#include "app/PlainTabs.h"
#include "screens/member/MoreCell.h"
#include "screens/member/MoreViewController_Shop.h"

#include <memory>
#include <string>
#include <vector>

class UIImage;

class MoreViewController : public MoreViewController_Shop, public MoreCellDelegate, public PlainMessageCentreOpener {
public:
    // One row of the list.
    struct MoreRowRecord {
        std::shared_ptr<UIImage> icon;
        std::string title;
        std::shared_ptr<UIImage> accessoryImage;
        // "1" shows the row's "new" mark, "0" hides it.
        std::string newable = "0";
    };
    // The messages row.
    static constexpr int kMessagesRow = 4;
    static constexpr double kRowHeight = 54;
    static constexpr double kTopSpacing = 15;

    void init() override;
    void viewWillAppear(bool animated) override;
    void reloadScrollView() override;

    void buttonClickedInMoreCell(MoreCell* cell) override;
    // The shell's launch for a push message: the inbox, as the messages row opens it.
    void openMessageCentre() override;
    void kxViewControllerWillBePopped(KXViewController* controller) override;
    void weiboViewControllerWillBePopped(UIViewController* controller) override;

    const std::vector<MoreRowRecord>& dataSource() const { return m_dataSource; }
    // The list's cells in row order (rebuilt by reloadScrollView).
    const std::vector<std::shared_ptr<MoreCell>>& cells() const { return m_cells; }

protected:
    std::shared_ptr<UIViewController> pageFor(int tag) override;
    void addBackdrop() override;
    double scrollViewHeight(double viewHeight) const override;
    UIColor titleShadowColor() const override;
    CGSize titleShadowOffset() const override;

private:
    void markMessagesRow();
    // The page of row 0 to 5, pushed with the shell's tab bar hidden.
    void openRow(long row);

    std::vector<MoreRowRecord> m_dataSource;
    std::vector<std::shared_ptr<MoreCell>> m_cells;
};
