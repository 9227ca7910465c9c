#pragma once
// The small shop tile of home template 1: the shop's logo over its name, with a member-level mark
// inside the logo. A tap reports the tile's index to its delegate.
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIView.h"
#include "ui/KXImageView.h"

#include <memory>

class UIButton;

struct TempShopViewDelegate {
    virtual ~TempShopViewDelegate() = default;
    virtual void TempShopDidSelectItem(long index) = 0;
};

class Temp1ShopView : public UIView {
public:
    void initWithFrame(CGRect frame) override;

    // The covering button's action.
    void touchBtn(UIButton* sender);

    std::shared_ptr<KXImageView> shopImgView() const { return m_shopImgView; }
    void setShopImgView(std::shared_ptr<KXImageView> view) { m_shopImgView = std::move(view); }
    std::shared_ptr<UIImageView> iMark() const { return m_iMark; }
    void setIMark(std::shared_ptr<UIImageView> view) { m_iMark = std::move(view); }
    std::shared_ptr<UILabel> lTitle() const { return m_lTitle; }
    void setLTitle(std::shared_ptr<UILabel> label) { m_lTitle = std::move(label); }
    long index() const { return m_index; }
    void setIndex(long index) { m_index = index; }
    std::shared_ptr<TempShopViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<TempShopViewDelegate> delegate) { m_delegate = std::move(delegate); }
    std::shared_ptr<UIButton> button() const { return m_button; }

    // The picture under the logo until the logo arrives.
    static constexpr const char* kLogoBackground = "首页logo-底图";

private:
    std::shared_ptr<KXImageView> m_shopImgView;
    std::shared_ptr<UIImageView> m_iMark;
    std::shared_ptr<UILabel> m_lTitle;
    long m_index = 0;
    std::weak_ptr<TempShopViewDelegate> m_delegate;
    std::shared_ptr<UIButton> m_button;
};
