#pragma once
// One row of the comment page: who wrote it and when on the first line, the comment below,
// over the news rows' stretchable background.
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableViewCell.h"

#include <memory>

class CommentCell : public UITableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "commentCell";

    void initWithStyle_reuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier) override;

    std::shared_ptr<UILabel> lName() const { return m_lName; }
    std::shared_ptr<UILabel> lTime() const { return m_lTime; }
    std::shared_ptr<UILabel> lContent() const { return m_lContent; }

private:
    std::shared_ptr<UILabel> m_lName, m_lTime, m_lContent;
};
