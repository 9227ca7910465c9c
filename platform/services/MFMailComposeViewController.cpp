/*
 * Composes a mail on the shared sheet and "sends" it by writing a message file to the outbox. Send
 * and cancel both end in finish, which reports the result to the delegate, and it is the delegate
 * that dismisses the screen. A mailto: URL takes another way in: it is parsed into a filled
 * composer, which gets a delegate of its own and is presented over the key window.
 */
#include "platform/services/MFMailComposeViewController.h"

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Text.h"
#include "platform/services/Outbox.h"
#include "platform/services/ServiceURL.h"

#include <ctime>

namespace {

// The composer opened for a mailto: URL has no screen of the client behind it:
// it dismisses itself.
struct SelfDismissing : MFMailComposeViewControllerDelegate {
    void mailComposeController_didFinishWithResult_error(MFMailComposeViewController* controller, MFMailComposeResult,
                                                         const std::optional<ServiceError>&) override
    {
        controller->dismissViewControllerAnimated_completion(true, nullptr);
    }
};

// Blank entries are dropped, so "a, ,b" gives two addresses and an empty component gives none.
std::vector<std::string> addressesOf(const std::string& component)
{
    std::vector<std::string> out;
    for (const auto& piece : text::split(component, ",")) {
        std::string address = text::trim(piece);
        if (!address.empty())
            out.push_back(address);
    }
    return out;
}

}  // namespace

bool MFMailComposeViewController::canSendMail() { return settingSwitchIsOn("can_send_mail"); }

std::string MFMailComposeViewController::sheetTitle() const
{
    return m_message.subject.empty() ? "新邮件" : m_message.subject;
}

std::vector<std::pair<std::string, std::string>> MFMailComposeViewController::sheetFields() const
{
    std::vector<std::pair<std::string, std::string>> fields = {{"收件人:", text::join(m_message.to, ", ")},
                                                               {"主题:", m_message.subject}};
    // Inserted at index 1, the copy line stands between the recipients and the subject, and it is
    // left out when there are none. Blind copies get no line on the sheet.
    if (!m_message.cc.empty())
        fields.insert(fields.begin() + 1, {"抄送:", text::join(m_message.cc, ", ")});
    for (const auto& attachment : m_message.attachments)
        fields.push_back({"附件:", attachment.fileName});
    return fields;
}

void MFMailComposeViewController::send()
{
    // The sender and date are set on a copy at the moment of sending, so the composer's own
    // message stays as it was.
    MimeMessage message = m_message;
    message.from = settings::text("mail_from_address");
    if (message.from.empty())
        message.from = "user@localhost";
    message.date = static_cast<long long>(std::time(nullptr));
    auto path = outbox::write("mail", ".eml", message.serialize());
    if (!path) {
        finish(MFMailComposeResultFailed, ServiceError{"MFMailComposeErrorDomain", 1, "The outbox cannot be written"});
        return;
    }
    // Stored before finish, so the path is already in place when the delegate is called.
    m_sentFile = *path;
    finish(MFMailComposeResultSent, std::nullopt);
}

void MFMailComposeViewController::cancel() { finish(MFMailComposeResultCancelled, std::nullopt); }

void MFMailComposeViewController::finish(MFMailComposeResult result, const std::optional<ServiceError>& error)
{
    // The delegate may dismiss the screen and drop the last other reference to it. This one keeps
    // the object alive until the reset below has run.
    auto keep = shared_from_this();
    // The delegate is held weakly. If it is gone or was never set, the result is reported to
    // nobody and the sheet is not dismissed from here.
    if (auto delegate = m_delegate.lock())
        delegate->mailComposeController_didFinishWithResult_error(this, result, error);
    m_ownDelegate.reset();
}

std::shared_ptr<MFMailComposeViewController> MFMailComposeViewController::composerForMailtoURL(const std::string& url)
{
    if (serviceURL::scheme(url) != "mailto")
        return nullptr;
    // Skips the seven characters of "mailto:". For "mailto:a?cc=b" the rest is then split into the
    // recipient part "a" and the query "cc=b".
    std::string rest = url.substr(7);
    std::string query;
    if (auto mark = rest.find('?'); mark != std::string::npos) {
        query = rest.substr(mark + 1);
        rest = rest.substr(0, mark);
    }
    auto composer = alloc<MFMailComposeViewController>();
    composer->init();
    std::vector<std::string> to = addressesOf(text::percentDecode(rest));
    std::string body;
    // Each component is decoded on its own, after splitting, so an encoded "&" or
    // "=" stays inside its value; the message writer keeps line breaks out of headers.
    for (auto [name, value] : serviceURL::queryPairs(query)) {
        // Names match in any case. A "to" adds to the recipients before the question mark, whereas
        // a repeated cc, bcc, subject or body replaces the earlier one. Other names are ignored.
        name = serviceURL::asciiLower(name);
        if (name == "to")
            for (auto& address : addressesOf(value))
                to.push_back(address);
        else if (name == "cc")
            composer->m_message.cc = addressesOf(value);
        else if (name == "bcc")
            composer->m_message.bcc = addressesOf(value);
        else if (name == "subject")
            composer->m_message.subject = value;
        else if (name == "body")
            body = value;
    }
    composer->m_message.to = to;
    composer->m_message.body = body;
    return composer;
}

bool MFMailComposeViewController::openMailtoURL(const std::string& url)
{
    auto composer = composerForMailtoURL(url);
    if (!composer)
        return false;
    // The composer has to own this delegate, because the weak reference alone would let it go at
    // once. finish releases it after the callback.
    composer->m_ownDelegate = std::make_shared<SelfDismissing>();
    composer->setMailComposeDelegate(composer->m_ownDelegate);
    // The result is false when there is no window to present over, just as for a URL that is not
    // mailto:.
    return presentOverKeyWindow(composer);
}
