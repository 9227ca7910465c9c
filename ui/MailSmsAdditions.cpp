/*
 * Opens a mail or text-message composer over a screen and brings its outcome back to that screen.
 * Each composer gets a fresh ComposerDelegate, which forwards the result to the free function of
 * the same name while the screen still exists; that function then closes the composer. The
 * delegates are owned by one static list, and delegateFor clears out the entries of vanished
 * composers before it adds a new one. Where the composer cannot send mail, a mailto: URL goes to
 * the system instead, and no result comes back here.
 */
#include "ui/MailSmsAdditions.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/Text.h"
#include "platform/uikit/Alloc.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIViewController.h"

#include <algorithm>
#include <vector>

namespace UIViewControllerAdditions {

namespace {

// Composers hold their delegates weakly; this one answers for the screen that
// opened the composer and lives as long as the composer does.
class ComposerDelegate : public MFMailComposeViewControllerDelegate, public MFMessageComposeViewControllerDelegate {
public:
    // The screen is held weakly so that the static list, which owns this delegate, does not keep a
    // closed screen alive.
    explicit ComposerDelegate(std::weak_ptr<UIViewController> screen) : m_screen(std::move(screen)) { }

    void mailComposeController_didFinishWithResult_error(MFMailComposeViewController* controller,
                                                         MFMailComposeResult result,
                                                         const std::optional<ServiceError>&) override
    {
        // The lock keeps the screen alive for the whole call. When the screen is gone, there is
        // nothing to dismiss from and the result is dropped. The error argument is not passed on:
        // the handler works from the result code alone.
        if (auto screen = m_screen.lock())
            UIViewControllerAdditions::mailComposeController_didFinishWithResult_error(screen, controller, result);
    }
    void messageComposeViewController_didFinishWithResult(MFMessageComposeViewController* controller,
                                                          MessageComposeResult result) override
    {
        if (auto screen = m_screen.lock())
            UIViewControllerAdditions::messageComposeViewController_didFinishWithResult(screen, controller, result);
    }

private:
    std::weak_ptr<UIViewController> m_screen;
};

// Ties a delegate's lifetime to its composer: the delegate is owned, the composer only watched. An
// owning pointer to the composer would keep it from expiring, and the entry would then stay in the
// list for good.
struct Held {
    std::weak_ptr<UIViewController> composer;
    std::shared_ptr<ComposerDelegate> delegate;
};

std::vector<Held>& heldDelegates()
{
    // Created on first use and shared by the mail and text-message composers of all screens.
    // Nothing locks it, so the calls that reach it must stay on one thread.
    static std::vector<Held> held;
    return held;
}

std::shared_ptr<ComposerDelegate> delegateFor(const std::shared_ptr<UIViewController>& screen,
                                              const std::shared_ptr<UIViewController>& composer)
{
    auto& held = heldDelegates();
    // Old entries are swept out when the next composer opens, not at the moment one closes. The
    // new composer is added afterwards, so the sweep cannot touch it.
    std::erase_if(held, [](const Held& h) { return h.composer.expired(); });
    auto delegate = std::make_shared<ComposerDelegate>(screen);
    held.push_back({composer, delegate});
    return delegate;
}

// Keeps the order and any duplicates, and skips elements that are not strings: ["A", 5, null, "B"]
// gives "A" and "B". An empty string is still a string and stays in the list.
std::vector<std::string> recipientsOf(const Value& recipients)
{
    std::vector<std::string> out;
    if (!recipients.is_array())
        return out;
    for (const auto& r : recipients)
        if (r.is_string())
            out.push_back(r.get<std::string>());
    return out;
}

std::string subjectOrDefault(const std::optional<std::string>& subject)
{
    return subject ? *subject : localized("邮件分享");
}

bool nonEmpty(const std::optional<std::string>& s) { return s && !s->empty(); }

// The cast gives null for a screen that does not implement UIAlertViewDelegate; the alert is then
// set up without a delegate.
void showAlert(const std::shared_ptr<UIViewController>& screen, const std::string& message)
{
    auto alert = alloc<UIAlertView>();
    alert->initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles(
        localized("提示"), message, std::dynamic_pointer_cast<UIAlertViewDelegate>(screen), localized("关闭"), {});
    alert->show();
}

}  // namespace

void showMailPickerTo_withSubject_content_mimeType_fileName_data(
    const std::shared_ptr<UIViewController>& screen, const Value& recipients, const std::optional<std::string>& subject,
    const std::optional<std::string>& content, const std::optional<std::string>& mimeType,
    const std::optional<std::string>& fileName, const std::optional<std::string>& data)
{
    // A mailto: URL built here has no room for an attachment, so mimeType, fileName and data count
    // in the composer branch alone. The other branch does not need the screen either.
    if (MFMailComposeViewController::canSendMail())
        displayComposerSheetTo_withSubject_content_mimeType_fileName_data(screen, recipients, subject, content,
                                                                          mimeType, fileName, data);
    else
        launchMailAppOnDeviceTo_withSubject_content(recipients, subject, content);
}

std::shared_ptr<MFMailComposeViewController> displayComposerSheetTo_withSubject_content_mimeType_fileName_data(
    const std::shared_ptr<UIViewController>& screen, const Value& recipients, const std::optional<std::string>& subject,
    const std::optional<std::string>& content, const std::optional<std::string>& mimeType,
    const std::optional<std::string>& fileName, const std::optional<std::string>& data)
{
    auto composer = alloc<MFMailComposeViewController>();
    composer->init();
    // Set before the composer is presented, so the outcome has a receiver from the moment the user
    // can act.
    composer->setMailComposeDelegate(delegateFor(screen, composer));
    composer->setSubject(subjectOrDefault(subject));
    // With no usable recipient the field is left untouched for the user to fill in.
    if (auto to = recipientsOf(recipients); !to.empty())
        composer->setToRecipients(to);
    composer->setMessageBody_isHTML(content.value_or(""), false);
    // All three parts are needed. The type and the name must have text, while the data need only
    // be present, so an empty file is still attached.
    if (nonEmpty(mimeType) && nonEmpty(fileName) && data)
        composer->addAttachmentData_mimeType_fileName(*data, *mimeType, *fileName);
    screen->presentModalViewController_animated(composer, true);
    return composer;
}

// The recipients are encoded one by one and joined afterwards, which keeps the separating commas
// plain. Without recipients or content the URL still has its full shape:
// "mailto:?subject=…&body=", with the subject filled by subjectOrDefault.
std::string mailtoURL(const Value& recipients, const std::optional<std::string>& subject,
                      const std::optional<std::string>& content)
{
    std::vector<std::string> encoded;
    for (const auto& r : recipientsOf(recipients))
        encoded.push_back(text::percentEncodeComponent(r));
    return "mailto:" + text::join(encoded, ",") +
        "?subject=" + text::percentEncodeComponent(subjectOrDefault(subject)) +
        "&body=" + text::percentEncodeComponent(content.value_or(""));
}

void launchMailAppOnDeviceTo_withSubject_content(const Value& recipients, const std::optional<std::string>& subject,
                                                 const std::optional<std::string>& content)
{
    UIApplication::sharedApplication()->openURL(mailtoURL(recipients, subject, content));
}

void mailComposeController_didFinishWithResult_error(const std::shared_ptr<UIViewController>& screen,
                                                     MFMailComposeViewController*, MFMailComposeResult result)
{
    // The result is only logged, with unlisted values taking the last text. The dismissal below
    // runs for every result.
    switch (result) {
    case MFMailComposeResultCancelled: logging::debug("Result: canceled"); break;
    case MFMailComposeResultSaved: logging::debug("Result: saved"); break;
    case MFMailComposeResultSent: logging::debug("Result: sent"); break;
    case MFMailComposeResultFailed: logging::debug("Result: failed"); break;
    default: logging::debug("Result: not sent"); break;
    }
    screen->dismissModalViewControllerAnimated(true);
}

void showSMSPickerTo_withContent(const std::shared_ptr<UIViewController>& screen, const Value& recipients,
                                 const std::string& content)
{
    // The composer class always exists on this platform, so only the phone's
    // ability to send decides; the other message stays for older systems.
    if (!MFMessageComposeViewController::canSendText()) {
        showAlert(screen, "设备没有短信功能");
        return;
    }
    auto composer = alloc<MFMessageComposeViewController>();
    composer->init();
    composer->setMessageComposeDelegate(delegateFor(screen, composer));
    // Unlike the mail composer, this one is given the list even when it is empty.
    composer->setRecipients(recipientsOf(recipients));
    composer->setBody(content);
    screen->presentModalViewController_animated(composer, true);
}

// Sent and failed each raise an alert; another result, such as a cancel, closes the composer
// without a word.
void messageComposeViewController_didFinishWithResult(const std::shared_ptr<UIViewController>& screen,
                                                      MFMessageComposeViewController*, MessageComposeResult result)
{
    if (result == MessageComposeResultSent)
        showAlert(screen, localized("发送成功"));
    else if (result == MessageComposeResultFailed)
        showAlert(screen, localized("发送失败"));
    screen->dismissModalViewControllerAnimated(true);
}

}  // namespace UIViewControllerAdditions
