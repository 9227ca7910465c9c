#pragma once
// One of two information pages, chosen before the push: the about-us page (the portal owner's
// logo, description and four contact rows from the menu configuration's "aboutus" entry: name,
// phone to call, e-mail for the mail composer, website for the in-app web page) or the
// alliance-certification page (a certification picture and a text from the bundle, no rows).
// The page sends no request; its record is fixed when the mode is set.
#include "platform/foundation/Value.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "screens/member/MoreCell.h"
#include "ui/KXImageView.h"
#include "ui/KXViewController.h"

#include <memory>
#include <string>
#include <vector>

class UsViewController : public KXViewController,
                         public MoreCellDelegate,
                         public UITableViewDataSource,
                         public UITableViewDelegate,
                         public UIAlertViewDelegate {
public:
    // The bundle text of the alliance page ("<name>.txt") and its picture.
    static constexpr const char* kCertificationText = "aaaaaaaaaaaaaaaaaaaaaaaaa";
    static constexpr const char* kCertificationImage = "dorva-certification@2x";

    bool applicationary() const { return m_applicationary; }
    // Stores the mode and loads the record; sent before the view loads.
    void setApplicationary(bool applicationary);

    void setNavigationItem() override;
    void viewDidLoad() override;
    void viewDidUnload() override;
    void back() override;
    // Builds the table from the record (again, when it already exists).
    void addOrRefreshTableView();

    long tableView_numberOfRowsInSection(UITableView* tableView, long section) override;
    std::shared_ptr<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* tableView,
                                                                     const NSIndexPath& indexPath) override;
    std::optional<double> tableView_heightForRowAtIndexPath(UITableView* tableView,
                                                            const NSIndexPath& indexPath) override;
    void tableView_didSelectRowAtIndexPath(UITableView*, const NSIndexPath&) override { }

    void buttonClickedInMoreCell(MoreCell* cell) override;
    void alertView_clickedButtonAtIndex(UIAlertView* alertView, long buttonIndex) override;

    const Value& us() const { return m_us; }
    const std::shared_ptr<UITableView>& tableView() const { return m_tableView; }
    const std::shared_ptr<KXImageView>& ivLogo() const { return m_ivLogo; }
    const std::shared_ptr<UILabel>& lDescription() const { return m_lDescription; }

private:
    struct ContactRowRecord {
        std::shared_ptr<UIImage> icon, buttonImage, buttonImageSelected, accessoryImage;
    };
    // The record's text under `key`, "" when missing.
    std::string field(const char* key) const;
    void showAlert(const std::string& message);

    bool m_applicationary = false;
    std::shared_ptr<UITableView> m_tableView;
    std::shared_ptr<KXImageView> m_ivLogo;
    Value m_us;  // the AboutUsRecord; null while none
    std::shared_ptr<UILabel> m_lDescription;
    std::vector<ContactRowRecord> m_dataSource;
};
