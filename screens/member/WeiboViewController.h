#pragma once
// The "微博设置" page of the More tab: a row for Sina Weibo and one for Tencent Weibo, each with a
// switch showing whether that account is bound. Switching on opens the binding page (which
// comes back here and refreshes the rows); switching off unbinds at once. The bound state lives
// with the Sina engine (keychain) and the application delegate's Tencent values, and is read
// again whenever the rows are rebuilt.
#include "platform/foundation/Value.h"
#include "platform/uikit/UISwitch.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIViewController.h"
#include "screens/member/MoreCell.h"
#include "screens/member/MoreViewController_Shop.h"
#include "screens/member/ShareViewControllerDelegate.h"

#include <memory>
#include <vector>

class WeiboViewController : public UIViewController,
                            public UITableViewDataSource,
                            public UITableViewDelegate,
                            public MoreCellDelegate,
                            public ShareViewControllerDelegate {
public:
    void initWithNibName_bundle(const std::string& nibName, const std::shared_ptr<NSBundle>& bundle) override;
    void setDelegate(std::weak_ptr<WeiboViewControllerDelegate> delegate) { m_delegate = std::move(delegate); }

    // Rebuilds the two rows from the current bindings (an expired Tencent binding is cleared).
    void prepare();
    void viewDidLoad() override;
    void viewDidUnload() override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override;
    void back();
    void valueChanged(UISwitch* sender);

    long tableView_numberOfRowsInSection(UITableView* tableView, long section) override;
    std::shared_ptr<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* tableView,
                                                                     const NSIndexPath& indexPath) override;
    std::optional<double> tableView_heightForRowAtIndexPath(UITableView*, const NSIndexPath&) override { return 54.0; }
    void buttonClickedInMoreCell(MoreCell*) override { }
    void shareViewControllerWillBePopped(UIViewController* controller) override;

    const std::shared_ptr<UITableView>& tableView() const { return m_tableView; }
    const std::vector<Value>& dataSource() const { return m_dataSource; }

private:
    void openBindingPage(int type);

    std::shared_ptr<UITableView> m_tableView;
    std::weak_ptr<WeiboViewControllerDelegate> m_delegate;
    // Row dictionaries: "title", "logined" ("1"/"0"); the icons are looked up by row.
    std::vector<Value> m_dataSource;
};
