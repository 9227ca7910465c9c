#pragma once
// The modal compose screen shared by the mail and text-message composers (and
// the payment application's stand-in): a bar with Cancel and Send, then one
// line per field (recipients, subject, attachment) and the body. The subclass says what the lines are and what Send
// and Cancel do.

#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIViewController.h"

#include <string>
#include <utility>
#include <vector>

class UIButton;

class ComposeSheet : public UIViewController {
public:
    void loadView() override;

    // What the Send and Cancel buttons do (tests call them as a tap would).
    virtual void send() = 0;
    virtual void cancel() = 0;

    std::shared_ptr<UIButton> sendButton() const { return m_sendButton; }
    std::shared_ptr<UIButton> cancelButton() const { return m_cancelButton; }

    static constexpr double kBarHeight = 44, kFieldHeight = 44;

protected:
    // The bar's colour, its title's and its buttons'.
    struct BarLook {
        UIColor bar, title, buttons;
    };
    // A light bar with a dark title and blue buttons, as the phone's composers have it.
    virtual BarLook barLook() const
    {
        return {UIColor::colorWithRed_green_blue_alpha(0.97, 0.97, 0.97, 1), UIColor::blackColor(),
                UIColor::colorWithRed_green_blue_alpha(0, 0.48, 1, 1)};
    }
    // Title of the bar, then (label, value) lines, then the body.
    virtual std::string sheetTitle() const = 0;
    virtual std::vector<std::pair<std::string, std::string>> sheetFields() const = 0;
    virtual std::string sheetBody() const = 0;

private:
    std::shared_ptr<UIButton> m_sendButton;
    std::shared_ptr<UIButton> m_cancelButton;
};

// Presents `controller` modally, animated, over whatever the key window shows on
// top; false when there is no window to show it in.
bool presentOverKeyWindow(const std::shared_ptr<UIViewController>& controller);
// The outgoing-application switches of the settings: a setting that reads 0, no
// or false (any case) is off, anything else (or none) is on.
bool settingSwitchIsOn(const char* name);
