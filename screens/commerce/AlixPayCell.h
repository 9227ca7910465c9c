#pragma once
// The one table row of orders and cart contents, in three kinds:
//   1  an order of the member's order list: picture, goods name, date, order number, and a
//      mark-up line with the total and the number of items; disclosure indicator;
//   2  one goods entry of the order detail: picture, name, unit price and quantity, the attribute
//      text of any length, and the subtotal at the bottom right after "小计:";
//   3  one goods entry of the cart: a check button at the right, picture, a name of up to two
//      lines, and a mark-up line with price and quantity.
// The cell lays itself out once per kind; code, count and price re-lay it out with a short
// animation. Its texts are set by the lists, which format amounts themselves.
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/RichTextLabel.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewCell.h"
#include "ui/KXImageView.h"

#include <memory>
#include <string>

class AlixPayCell;

struct AlixPayCellDelegate {
    virtual ~AlixPayCellDelegate() = default;
    virtual void buttonClickedInAlixPayCell(AlixPayCell* cell) = 0;
};

class AlixPayCell : public UITableViewCell {
public:
    enum Kind : int { kOrder = 1, kOrderDetail = 2, kCart = 3 };
    static constexpr double kAnimationDuration = 0.314;
    static constexpr double kRowHeight = 80;

    void initWithStyle_reuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) override;
    // A reused row shows no picture until its own record's arrives: the previous record's would
    // otherwise stay while the new one loads, and for good when that load fails.
    void prepareForReuse() override;

    const std::shared_ptr<KXImageView>& ivProduct() const { return m_ivProduct; }
    const std::shared_ptr<UILabel>& lTitle() const { return m_lTitle; }
    const std::shared_ptr<UILabel>& lDate() const { return m_lDate; }
    const std::shared_ptr<UILabel>& lCode() const { return m_lCode; }
    const std::shared_ptr<RichTextLabel>& lMore() const { return m_lMore; }
    const std::shared_ptr<UILabel>& lTip() const { return m_lTip; }
    const std::shared_ptr<UILabel>& lPrice() const { return m_lPrice; }
    const std::shared_ptr<UIImageView>& ivLine() const { return m_ivLine; }
    const std::shared_ptr<UIButton>& bSelected() const { return m_bSelected; }

    int type() const { return m_type; }
    void setType(int type);
    bool checked() const { return m_checked; }
    void setChecked(bool checked);
    const std::string& code() const { return m_code; }
    void setCode(const std::string& code);
    const std::string& count() const { return m_count; }
    void setCount(const std::string& count);
    const std::string& price() const { return m_price; }
    void setPrice(const std::string& price);
    double height4OrderDetail() const { return m_height4OrderDetail; }
    void setHeight4OrderDetail(double height) { m_height4OrderDetail = height; }
    const NSIndexPath& indexPath() const { return m_indexPath; }
    void setIndexPath(const NSIndexPath& indexPath) { m_indexPath = indexPath; }
    std::shared_ptr<AlixPayCellDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<AlixPayCellDelegate> delegate) { m_delegate = std::move(delegate); }
    const std::string& more() const { return m_more; }

    void buttonClicked(UIButton* sender);
    // Rebuilds the price display for the current kind.
    void update();

    // The order detail's row height for an attribute text: the same rule setCode places the
    // dashed line by, so the line lands on the row's bottom edge.
    static double codeHeightFor(const std::string& code, double width);

private:
    // The subtotal and its caption just under the attribute text (order detail).
    void placeSubtotalBelowCode();

    std::shared_ptr<KXImageView> m_ivProduct;
    std::shared_ptr<UILabel> m_lTitle, m_lDate, m_lCode, m_lTip, m_lPrice;
    std::shared_ptr<RichTextLabel> m_lMore;
    std::shared_ptr<UIImageView> m_ivLine;
    std::shared_ptr<UIButton> m_bSelected;
    std::string m_price, m_count, m_code, m_more;
    bool m_hasCode = false;  // no code set yet: the first one, even empty, lays the cell out
    double m_height4OrderDetail = 0;
    int m_type = 0;
    bool m_checked = false;
    NSIndexPath m_indexPath;
    std::weak_ptr<AlixPayCellDelegate> m_delegate;
    double m_paddingX = 10, m_paddingY = 10;
};
