#pragma once
// The row of the settings-style lists (the about-us page's contact rows, the Weibo settings): a
// full-width picture button carrying an icon, a title, a hidden "new" mark and an accessory of its
// own, a small picture or a switch. A tap on the button reaches the delegate with the cell, whose
// indexPath tells which row it was; a cell whose indexPath was never set reports nothing. With a
// switch as accessory the button stops taking touches, so only the switch answers on that row.
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewCell.h"

#include <memory>
#include <optional>

class MoreCell;

struct MoreCellDelegate {
    virtual ~MoreCellDelegate() = default;
    virtual void buttonClickedInMoreCell(MoreCell* cell) = 0;
};

class MoreCell : public UITableViewCell {
public:
    // Row button backgrounds "更多-按钮@2x" / "更多-按钮-被选中@2x"; everything centred on `height`.
    void initWithHeight_style_reuseIdentifier(double height, UITableViewCellStyle style,
                                              const std::string& reuseIdentifier);
    // The same with the backgrounds "更多-按钮2.0@2x" / "更多-按钮-被选中2.0@2x".
    void initWithHeightForShop_style_reuseIdentifier(double height, UITableViewCellStyle style,
                                                     const std::string& reuseIdentifier);

    const std::optional<NSIndexPath>& indexPath() const { return m_indexPath; }
    void setIndexPath(const NSIndexPath& indexPath) { m_indexPath = indexPath; }
    std::shared_ptr<MoreCellDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<MoreCellDelegate> delegate) { m_delegate = std::move(delegate); }
    bool newable() const { return m_newable; }
    void setNewable(bool newable);
    double height() const { return m_height; }
    const std::shared_ptr<UIButton>& button() const { return m_button; }
    const std::shared_ptr<UIImageView>& ivIcon() const { return m_ivIcon; }
    const std::shared_ptr<UILabel>& lTitle() const { return m_lTitle; }
    const std::shared_ptr<UIImageView>& ivNew() const { return m_ivNew; }

    // The cell's own accessory slot (not the table cell's standard accessory): a picture is
    // centred 24 points left of the button's right edge, a switch right-aligned 10 points inside
    // it, any other view is given a zero frame.
    std::shared_ptr<UIView> accessoryView() const { return m_accessory; }
    void setAccessoryView(std::shared_ptr<UIView> view);

    void buttonClicked(UIButton* sender);

private:
    void build(double height, UITableViewCellStyle style, const std::string& reuseIdentifier, const char* normal,
               const char* highlighted);

    std::optional<NSIndexPath> m_indexPath;
    std::weak_ptr<MoreCellDelegate> m_delegate;
    bool m_newable = false;
    std::shared_ptr<UIButton> m_button;
    double m_height = 0;
    std::shared_ptr<UIImageView> m_ivIcon;
    std::shared_ptr<UILabel> m_lTitle;
    std::shared_ptr<UIImageView> m_ivNew;
    std::shared_ptr<UIView> m_accessory;
};
