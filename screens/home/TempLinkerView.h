#pragma once
// The tile of the home screens: an icon (shortcut tiles) or a shop's logo (shop tiles) with a
// caption, reporting a tap with the two numbers its owner gave it. The layout is fixed when the
// tile is made; the owner fills in caption, colours, logo and mark and then sets `type`, `index`
// and `delegate`.
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIView.h"
#include "ui/KXImageView.h"

#include <memory>

class UIButton;

struct TempLinkerOtherDelegate {
    virtual ~TempLinkerOtherDelegate() = default;
    virtual void TempLinkerViewWithType_didSelectItemAtIndex(long type, long index) = 0;
};

class TempLinkerView : public UIView {
public:
    // Layouts by wType: 0 shortcut tile, 1 shop tile, 2 icon tile; any other gives an empty view
    // without a button.
    enum WType : long { kShortcut = 0, kShop = 1, kIcon = 2 };

    void initWithFrame_wType_index(CGRect frame, long wType, long index);

    // The covering button's action.
    void touchBtn(UIButton* sender);

    std::shared_ptr<UIImageView> ivAuthenticated() const { return m_ivAuthenticated; }
    void setIvAuthenticated(std::shared_ptr<UIImageView> view) { m_ivAuthenticated = std::move(view); }
    std::shared_ptr<UILabel> label() const { return m_label; }
    void setLabel(std::shared_ptr<UILabel> label) { m_label = std::move(label); }
    std::shared_ptr<KXImageView> imageView() const { return m_imageView; }
    void setImageView(std::shared_ptr<KXImageView> view) { m_imageView = std::move(view); }
    std::shared_ptr<UIImageView> iMark() const { return m_iMark; }
    void setIMark(std::shared_ptr<UIImageView> view) { m_iMark = std::move(view); }
    std::shared_ptr<TempLinkerOtherDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<TempLinkerOtherDelegate> delegate) { m_delegate = std::move(delegate); }
    long type() const { return m_type; }
    void setType(long type) { m_type = type; }
    long index() const { return m_index; }
    void setIndex(long index) { m_index = index; }

    // The button that covers the tile (null for an unknown wType).
    std::shared_ptr<UIButton> button() const { return m_button; }

private:
    void layoutShortcut(long index);
    void layoutIcon(long index);
    void layoutShop(long index);
    // The bundle icon in `ivAuthenticated` at half its picture's size.
    CGSize addIcon(const char* name, CGRect (*place)(CGSize tile, CGSize icon));
    std::shared_ptr<UILabel> addCaption(CGRect frame, const UIColor& color, NSTextAlignment alignment,
                                        NSLineBreakMode lineBreak, int lines);

    std::shared_ptr<UIImageView> m_ivAuthenticated;
    std::shared_ptr<UILabel> m_label;
    std::shared_ptr<KXImageView> m_imageView;
    std::shared_ptr<UIImageView> m_iMark;
    std::weak_ptr<TempLinkerOtherDelegate> m_delegate;
    long m_type = 0;
    long m_index = 0;
    std::shared_ptr<UIButton> m_button;
};
