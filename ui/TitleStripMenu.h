#pragma once
// A horizontally scrolling strip of title buttons, one per menu item, from which the
// user picks one. The strip asks its data source for the items, their titles, its
// background colour and the selected button's picture; it tells its delegate which
// item was chosen. Button i carries the tag kTitleStripButtonTagBase + i, and the strip
// finds its buttons by these tags: the selection is simply the button whose selected
// flag is set.
//
// TitleStripMenu_Shop is the look the tab screens put under their navigation bars:
// white titles (half transparent when not selected) and an arrow under the selected one.

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIScrollView.h"

#include <functional>
#include <memory>
#include <string>

class TitleStripMenu;

struct TitleStripMenuDataSource {
    virtual ~TitleStripMenuDataSource() = default;
    virtual long numberOfItemsForMenu(TitleStripMenu* menu) = 0;
    // An empty title makes a button of the bare padding width.
    virtual std::string titleStripMenu_titleForItemAtIndex(TitleStripMenu* menu, unsigned long index) = 0;
    virtual UIColor backgroundColorForMenu(TitleStripMenu* menu) = 0;
    virtual std::shared_ptr<UIImage> selectedItemImageForMenu(TitleStripMenu* menu) = 0;
};

struct TitleStripMenuDelegate {
    virtual ~TitleStripMenuDelegate() = default;
    virtual void titleStripMenu_itemSelectedAtIndex(TitleStripMenu* menu, unsigned long index)
    {
        (void)menu;
        (void)index;
    }
};

class TitleStripMenu : public UIScrollView {
public:
    static constexpr int kButtonTagBase = 10000;
    // A title is measured within this box; the button adds kButtonPadding to its width.
    static constexpr double kMaximumTitleWidth = 150;
    static constexpr double kMaximumTitleHeight = 28;
    static constexpr double kButtonPadding = 25;
    static constexpr double kFontSize = 14;
    static constexpr double kSelectionAnimationDuration = 0.2;

    void initWithFrame(CGRect frame) override;
    // For a strip loaded from an interface file (the client builds none).
    virtual void awakeFromNib();

    virtual void reloadData();
    // Behaves exactly as a tap on the item's button; `animated` has no effect. An index
    // without a button (negative, or not below itemCount) is ignored: nothing changes and
    // the delegate hears nothing.
    void setSelectedIndex_animated(long index, bool animated);
    virtual void buttonTapped(UIButton* button);

    std::shared_ptr<TitleStripMenuDataSource> dataSource() const { return m_dataSource.lock(); }
    void setDataSource(std::weak_ptr<TitleStripMenuDataSource> dataSource) { m_dataSource = std::move(dataSource); }
    std::shared_ptr<TitleStripMenuDelegate> itemSelectedDelegate() const { return m_itemSelectedDelegate.lock(); }
    void setItemSelectedDelegate(std::weak_ptr<TitleStripMenuDelegate> delegate)
    {
        m_itemSelectedDelegate = std::move(delegate);
    }
    long itemCount() const { return m_itemCount; }
    void setItemCount(long count) { m_itemCount = count; }
    std::shared_ptr<UIImage> selectedImage() const { return m_selectedImage; }
    void setSelectedImage(std::shared_ptr<UIImage> image) { m_selectedImage = std::move(image); }

    // The button of item `index`, or null.
    std::shared_ptr<UIButton> buttonAtIndex(long index);

protected:
    // The common rebuild: clears the strip, reads the data source, and lays out one
    // button per item; `styleButton` gives each button its look before it is sized.
    void rebuildButtons(const std::function<void(UIButton&)>& styleButton);
    void tellDelegate(UIButton* button);

private:
    std::weak_ptr<TitleStripMenuDataSource> m_dataSource;
    std::weak_ptr<TitleStripMenuDelegate> m_itemSelectedDelegate;
    long m_itemCount = 0;
    std::shared_ptr<UIImage> m_selectedImage;
};

class TitleStripMenu_Shop : public TitleStripMenu {
public:
    static constexpr double kArrowWidth = 25;
    static constexpr double kArrowHeight = 44;

    void initWithFrame(CGRect frame) override;
    void reloadData() override;
    void buttonTapped(UIButton* button) override;

    // The arrow under the selected title.
    std::shared_ptr<UIImageView> imageView() const { return m_imageView; }

    // What the tab screens answer as this strip's data source: a pattern of the skin's
    // "Shop分类栏 背景@2x" behind it, and "分类栏 被选中@2x" stretched (cap insets 0, 5, 0, 10)
    // under the selected title.
    static UIColor stripBackgroundColor();
    static std::shared_ptr<UIImage> stripSelectedImage();

private:
    void moveArrowInto(UIButton* button);

    std::shared_ptr<UIImageView> m_imageView;
};
