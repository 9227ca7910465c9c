#pragma once
// A modal alert: title, message and buttons in a box over a dimmed screen. The
// cancel button, when there is one, has index 0 and the other buttons follow in
// the order given. A tap on a button tells the delegate
// alertView:clickedButtonAtIndex:, then will-dismiss and did-dismiss. Screens
// subclass it to carry their own data (KXAlertView's userInfo).

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIView.h"

#include <memory>
#include <string>
#include <vector>

class UIAlertView;
class UIAlertWindow;

struct UIAlertViewDelegate {
    virtual ~UIAlertViewDelegate() = default;
    virtual void alertView_clickedButtonAtIndex(UIAlertView*, long buttonIndex) { (void)buttonIndex; }
    virtual void alertView_willDismissWithButtonIndex(UIAlertView*, long buttonIndex) { (void)buttonIndex; }
    virtual void alertView_didDismissWithButtonIndex(UIAlertView*, long buttonIndex) { (void)buttonIndex; }
    virtual void willPresentAlertView(UIAlertView*) { }
    virtual void didPresentAlertView(UIAlertView*) { }
};

class UIAlertView : public UIView {
public:
    // An empty cancel title means no cancel button.
    virtual void initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles(
        const std::string& title, const std::string& message, std::weak_ptr<UIAlertViewDelegate> delegate,
        const std::string& cancelButtonTitle, const std::vector<std::string>& otherButtonTitles);

    const std::string& title() const { return m_title; }
    void setTitle(const std::string& title);
    const std::string& message() const { return m_message; }
    void setMessage(const std::string& message);
    std::shared_ptr<UIAlertViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<UIAlertViewDelegate> delegate) { m_delegate = std::move(delegate); }

    long addButtonWithTitle(const std::string& title);
    long numberOfButtons() const { return long(m_buttonTitles.size()); }
    std::string buttonTitleAtIndex(long index) const;
    long cancelButtonIndex() const { return m_cancelIndex; }
    void setCancelButtonIndex(long index)
    {
        m_cancelIndex = index;
        setNeedsLayout();
    }
    long firstOtherButtonIndex() const;
    bool isVisible() const { return m_window != nullptr; }

    void show();
    // As a tap on the button: the delegate hears clicked, will-dismiss and did-dismiss.
    void clickButtonAtIndex(long index);
    // Dismisses without telling the delegate of a click.
    void dismissWithClickedButtonIndex_animated(long index, bool animated);

    // The buttons as laid out (index i is button i).
    const std::vector<std::shared_ptr<UIButton>>& buttons() const { return m_buttons; }
    // Alerts on screen now, oldest first (for the scripted driver).
    static std::vector<std::shared_ptr<UIAlertView>> visibleAlertViews();

    void layoutSubviews() override;
    void drawRect(CGRect rect) override;
    bool addDrawingState(DrawingState& state) const override;

    static constexpr double kWidth = 284;
    static constexpr double kButtonHeight = 44;

private:
    void rebuildButtons();
    double contentHeight();

    std::string m_title, m_message;
    std::weak_ptr<UIAlertViewDelegate> m_delegate;
    std::vector<std::string> m_buttonTitles;
    long m_cancelIndex = -1;
    std::vector<std::shared_ptr<UIButton>> m_buttons;
    std::shared_ptr<UILabel> m_titleLabel, m_messageLabel;
    std::shared_ptr<UIAlertWindow> m_window;
};
