/*
 * Builds a comment row from a stretched background and three transparent labels, which are left
 * without text for the page to fill in through the accessors.
 */
#include "screens/pages/CommentCell.h"

#include "platform/uikit/Alloc.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"
#include "ui/HomepageCell.h"

namespace {

// The clear background lets the row's normal and selected images show through the text.
std::shared_ptr<UILabel> clearLabel(CGRect frame)
{
    auto label = alloc<UILabel>();
    label->initWithFrame(frame);
    label->setBackgroundColor(UIColor::clearColor());
    return label;
}

}  // namespace

void CommentCell::initWithStyle_reuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier)
{
    UITableViewCell::initWithStyle_reuseIdentifier(style, reuseIdentifier);
    setStretchedRowBackgrounds(*this, UIImage::imageNamed("资讯单元格背景"),
                               UIImage::imageNamed("资讯单元格背景-被选中"), 80);

    // Ends at x 10 + 120 = 130, where the time label begins, so the two share the first line
    // without overlapping.
    m_lName = clearLabel(CGRectMake(10, 10, 120, 15));
    m_lName->setTextColor(UIColor::darkGrayColor());
    addSubview(m_lName);

    // From the name's right edge to 5 points before the row's right edge.
    m_lTime = clearLabel(CGRectMake(130, 10, 185, 15));
    m_lTime->setTextColor(UIColor::darkGrayColor());
    m_lTime->setTextAlignment(NSTextAlignment::Right);
    addSubview(m_lTime);

    m_lContent = clearLabel(CGRectMake(10, 35, 300, 15));
    m_lContent->setFont(UIFont::systemFontOfSize(15));
    // Zero lifts the limit on lines, but the frame is only 15 points high here, so a comment that
    // wraps needs a taller frame from whoever fills the row.
    m_lContent->setNumberOfLines(0);
    addSubview(m_lContent);
}
