/*
 * Writes the composed recipients and body as a text file into the outbox and reports the outcome
 * through finish. The file's path is stored before a sent result goes out, so the delegate can
 * read sentFile() inside its callback.
 */
#include "platform/services/MFMessageComposeViewController.h"

#include "platform/foundation/Text.h"
#include "platform/services/MimeMessage.h"
#include "platform/services/Outbox.h"

bool MFMessageComposeViewController::canSendText() { return settingSwitchIsOn("can_send_text"); }

std::vector<std::pair<std::string, std::string>> MFMessageComposeViewController::sheetFields() const
{
    return {{"收件人:", text::join(m_recipients, ", ")}};
}

void MFMessageComposeViewController::send()
{
    // Control characters become spaces here, so a recipient cannot end the To line early.
    std::vector<std::string> recipients;
    for (const auto& r : m_recipients)
        recipients.push_back(mimeHeaderSafe(r));
    std::string file = "To: " + text::join(recipients, ", ") + "\n\n" + m_body;
    auto path = outbox::write("sms", ".txt", file);
    if (!path) {
        finish(MessageComposeResultFailed);
        return;
    }
    m_sentFile = *path;
    finish(MessageComposeResultSent);
}

void MFMessageComposeViewController::cancel() { finish(MessageComposeResultCancelled); }

void MFMessageComposeViewController::finish(MessageComposeResult result)
{
    // Keeps the composer alive should the delegate drop its last other owner.
    auto keep = shared_from_this();
    if (auto delegate = m_delegate.lock())
        delegate->messageComposeViewController_didFinishWithResult(this, result);
}
