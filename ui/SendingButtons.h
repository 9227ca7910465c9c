#pragma once
// One request per tap on a button that changes something the portal or a platform keeps (a
// favourite, a delete, a log-in, a registration, a feedback, a post): from the tap until that
// request's reply or failure its button is inert (disabled, so further taps do nothing), then
// live again for the next try. Without it a second quick tap, or a tap while the answer is slow,
// sends the same change twice and the user is then told of a refusal after a save that worked.
//
// A screen keeps one, names each request by its operation, calls begin() before it sends (and
// sends only when it answers true) and end() (or endFor() with the RequestUserInfo) first thing in
// both its reply and its failure handler. A screen that also enables its button by other rules
// (a send button live only while there is text) asks isSending() there.

#include "platform/foundation/Value.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIControl.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

class SendingButtons {
public:
    // A button that goes inert while its request is on its way, held weakly: a control, a bar
    // button item, or any other view's enabled switch.
    class Button {
    public:
        Button(const std::shared_ptr<UIControl>& control);
        // Any control: a button, a switch.
        template <class Control, class = std::enable_if_t<std::is_base_of_v<UIControl, Control>>>
        Button(const std::shared_ptr<Control>& control) : Button(std::shared_ptr<UIControl>(control))
        {
        }
        Button(const std::shared_ptr<UIBarButtonItem>& item);
        explicit Button(std::function<void(bool enabled)> setEnabled) : m_setEnabled(std::move(setEnabled)) { }
        void setEnabled(bool enabled) const
        {
            if (m_setEnabled)
                m_setEnabled(enabled);
        }

    private:
        std::function<void(bool)> m_setEnabled;
    };

    // False while a request of `operate` is on its way: the tap sends nothing. Otherwise the
    // buttons go inert, the request counts as on its way, and the caller sends it.
    bool begin(const std::string& operate, std::vector<Button> buttons = {});
    // The request of `operate` ended (answered, refused or failed): its buttons are live again.
    void end(const std::string& operate);
    // end() for the "operate" of a RequestUserInfo.
    void endFor(const Value& userInfo);
    bool isSending(const std::string& operate) const { return m_sending.contains(operate); }
    bool isSendingAny() const { return !m_sending.empty(); }

private:
    std::map<std::string, std::vector<Button>> m_sending;
};
