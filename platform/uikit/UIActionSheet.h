#pragma once
// A sheet of buttons rising from the bottom of the screen. Button indices: the
// destructive button first (when there is one), then the other buttons in the
// order given, then the cancel button last. A tap tells the delegate
// actionSheet:clickedButtonAtIndex:, then will-dismiss and did-dismiss.

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIView.h"

#include <memory>
#include <string>
#include <vector>

class UIActionSheet;
class UIAlertWindow;

enum class UIActionSheetStyle { Automatic = -1, Default = 0, BlackTranslucent = 2, BlackOpaque = 1 };

struct UIActionSheetDelegate {
    virtual ~UIActionSheetDelegate() = default;
    virtual void actionSheet_clickedButtonAtIndex(UIActionSheet*, long buttonIndex) { (void)buttonIndex; }
    virtual void actionSheet_willDismissWithButtonIndex(UIActionSheet*, long buttonIndex) { (void)buttonIndex; }
    virtual void actionSheet_didDismissWithButtonIndex(UIActionSheet*, long buttonIndex) { (void)buttonIndex; }
    virtual void willPresentActionSheet(UIActionSheet*) { }
};

class UIActionSheet : public UIView {
public:
    // Empty titles mean no such button (and no title).
    virtual void initWithTitle_delegate_cancelButtonTitle_destructiveButtonTitle_otherButtonTitles(
        const std::string& title, std::weak_ptr<UIActionSheetDelegate> delegate, const std::string& cancelButtonTitle,
        const std::string& destructiveButtonTitle, const std::vector<std::string>& otherButtonTitles);

    const std::string& title() const { return m_title; }
    std::shared_ptr<UIActionSheetDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<UIActionSheetDelegate> delegate) { m_delegate = std::move(delegate); }
    UIActionSheetStyle actionSheetStyle() const { return m_style; }
    void setActionSheetStyle(UIActionSheetStyle style)
    {
        m_style = style;
        setNeedsDisplay();
    }

    long addButtonWithTitle(const std::string& title);
    long numberOfButtons() const { return long(m_buttonTitles.size()); }
    std::string buttonTitleAtIndex(long index) const;
    long cancelButtonIndex() const { return m_cancelIndex; }
    void setCancelButtonIndex(long index) { m_cancelIndex = index; }
    long destructiveButtonIndex() const { return m_destructiveIndex; }
    long firstOtherButtonIndex() const;
    bool isVisible() const { return m_window != nullptr; }

    // Shown over the whole screen whatever the view; the view only names the screen.
    void showInView(const std::shared_ptr<UIView>& view);
    void clickButtonAtIndex(long index);
    void dismissWithClickedButtonIndex_animated(long index, bool animated);

    const std::vector<std::shared_ptr<UIButton>>& buttons() const { return m_buttons; }
    static std::vector<std::shared_ptr<UIActionSheet>> visibleActionSheets();

    void layoutSubviews() override;
    void drawRect(CGRect rect) override;
    bool addDrawingState(DrawingState& state) const override;

    static constexpr double kButtonHeight = 44;
    static constexpr double kAnimationDuration = 0.3;

private:
    void rebuildButtons();
    double layoutHeight();

    std::string m_title;
    std::weak_ptr<UIActionSheetDelegate> m_delegate;
    UIActionSheetStyle m_style = UIActionSheetStyle::Default;
    std::vector<std::string> m_buttonTitles;
    long m_cancelIndex = -1, m_destructiveIndex = -1;
    std::vector<std::shared_ptr<UIButton>> m_buttons;
    std::shared_ptr<UILabel> m_titleLabel;
    std::shared_ptr<UIAlertWindow> m_window;
};
