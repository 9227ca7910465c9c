#pragma once
// The tile of the home template without section labels: a picture in one half and a caption in
// the other, with a member-level mark that starts hidden. Like the home tab's tile it reports a
// tap with the two numbers its owner gave it.
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIView.h"
#include "ui/KXImageView.h"

#include <memory>

class UIButton;

struct LinkerOtherDelegate {
    virtual ~LinkerOtherDelegate() = default;
    virtual void LinkerViewWithType_didSelectItemAtIndex(long type, long index) = 0;
};

class LinkerView : public UIView {
public:
    // wSide 1 puts the picture in the left half and the caption in the right half, 0 the reverse.
    void initWithFrame_wSide(CGRect frame, long wSide);

    // The covering button's action.
    void touchBtn(UIButton* sender);

    std::shared_ptr<KXImageView> imageView() const { return m_imageView; }
    void setImageView(std::shared_ptr<KXImageView> view) { m_imageView = std::move(view); }
    std::shared_ptr<UIImageView> ivAuthenticated() const { return m_ivAuthenticated; }
    void setIvAuthenticated(std::shared_ptr<UIImageView> view) { m_ivAuthenticated = std::move(view); }
    std::shared_ptr<UILabel> label() const { return m_label; }
    void setLabel(std::shared_ptr<UILabel> label) { m_label = std::move(label); }
    std::shared_ptr<LinkerOtherDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<LinkerOtherDelegate> delegate) { m_delegate = std::move(delegate); }
    long type() const { return m_type; }
    void setType(long type) { m_type = type; }
    long index() const { return m_index; }
    void setIndex(long index) { m_index = index; }
    std::shared_ptr<UIButton> button() const { return m_button; }

    // The caption until the owner sets one.
    static constexpr const char* kPlaceholderCaption = "看一看效怎";

private:
    std::shared_ptr<KXImageView> m_imageView;
    std::shared_ptr<UIImageView> m_ivAuthenticated;
    std::shared_ptr<UILabel> m_label;
    std::weak_ptr<LinkerOtherDelegate> m_delegate;
    long m_type = 0;
    long m_index = 0;
    std::shared_ptr<UIButton> m_button;
};
