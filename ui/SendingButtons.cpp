/*
 * Keeps buttons disabled while a named operation is being sent: begin records them under the
 * operation's name, and end or endFor enables them again.
 */
#include "ui/SendingButtons.h"

#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIControl.h"

SendingButtons::Button::Button(const std::shared_ptr<UIControl>& control)
{
    // The closure holds the control weakly, so a pending operation does not keep a closed screen's
    // button alive.
    std::weak_ptr<UIControl> weak = control;
    m_setEnabled = [weak](bool enabled) {
        if (auto c = weak.lock())
            c->setEnabled(enabled);
    };
}

SendingButtons::Button::Button(const std::shared_ptr<UIBarButtonItem>& item)
{
    std::weak_ptr<UIBarButtonItem> weak = item;
    m_setEnabled = [weak](bool enabled) {
        if (auto i = weak.lock())
            i->setEnabled(enabled);
    };
}

// A second begin under a name still in progress returns false and leaves its buttons untouched.
bool SendingButtons::begin(const std::string& operate, std::vector<Button> buttons)
{
    if (isSending(operate))
        return false;
    for (const auto& button : buttons)
        button.setEnabled(false);
    m_sending.emplace(operate, std::move(buttons));
    return true;
}

void SendingButtons::end(const std::string& operate)
{
    auto it = m_sending.find(operate);
    if (it == m_sending.end())
        return;
    // The entry is removed before the buttons are enabled, so the operation no longer counts as
    // sending by then.
    const std::vector<Button> buttons = std::move(it->second);
    m_sending.erase(it);
    for (const auto& button : buttons)
        button.setEnabled(true);
}

void SendingButtons::endFor(const Value& userInfo)
{
    if (userInfo.is_object() && userInfo.contains("operate") && userInfo["operate"].is_string())
        end(userInfo["operate"].get<std::string>());
}
