#pragma once
// The mail composer stand-in: a modal compose screen with recipients, subject,
// body and attachments. Send writes the message as an .eml file into the outbox
// (see Outbox.h) and reports sent; Cancel reports cancelled; an outbox that
// cannot be written reports failed. The delegate dismisses the composer.
//
// Whether the phone can send mail is the setting can_send_mail (on unless 0/no/false).

#include "platform/services/ComposeSheet.h"
#include "platform/services/MimeMessage.h"
#include "platform/services/ServiceError.h"

#include <optional>

enum MFMailComposeResult {
    MFMailComposeResultCancelled = 0,
    MFMailComposeResultSaved = 1,
    MFMailComposeResultSent = 2,
    MFMailComposeResultFailed = 3
};

class MFMailComposeViewController;

struct MFMailComposeViewControllerDelegate {
    virtual ~MFMailComposeViewControllerDelegate() = default;
    virtual void mailComposeController_didFinishWithResult_error(MFMailComposeViewController* controller,
                                                                 MFMailComposeResult result,
                                                                 const std::optional<ServiceError>& error) = 0;
};

class MFMailComposeViewController : public ComposeSheet {
public:
    static bool canSendMail();

    void setMailComposeDelegate(std::weak_ptr<MFMailComposeViewControllerDelegate> delegate)
    {
        m_delegate = std::move(delegate);
    }
    void setSubject(const std::string& subject) { m_message.subject = subject; }
    void setToRecipients(const std::vector<std::string>& recipients) { m_message.to = recipients; }
    void setCcRecipients(const std::vector<std::string>& recipients) { m_message.cc = recipients; }
    void setBccRecipients(const std::vector<std::string>& recipients) { m_message.bcc = recipients; }
    void setMessageBody_isHTML(const std::string& body, bool isHTML)
    {
        m_message.body = body;
        m_message.bodyIsHTML = isHTML;
    }
    void addAttachmentData_mimeType_fileName(const std::string& data, const std::string& mimeType,
                                             const std::string& fileName)
    {
        m_message.attachments.push_back({data, mimeType, fileName});
    }
    const MimeMessage& message() const { return m_message; }
    // The .eml file the last Send wrote.
    const std::string& sentFile() const { return m_sentFile; }

    void send() override;
    void cancel() override;

    // Opens a mailto: URL in a new composer over the key window: recipients,
    // cc, bcc, subject and body, each component percent-decoded on its own.
    // False when the URL is not mailto or nothing can show the composer.
    static bool openMailtoURL(const std::string& url);
    // The composer a mailto: URL describes (not yet shown); nothing for another scheme.
    static std::shared_ptr<MFMailComposeViewController> composerForMailtoURL(const std::string& url);

protected:
    std::string sheetTitle() const override;
    std::vector<std::pair<std::string, std::string>> sheetFields() const override;
    std::string sheetBody() const override { return m_message.body; }

private:
    void finish(MFMailComposeResult result, const std::optional<ServiceError>& error);

    std::weak_ptr<MFMailComposeViewControllerDelegate> m_delegate;
    // Held while a composer opened from a mailto: URL is on screen.
    std::shared_ptr<MFMailComposeViewControllerDelegate> m_ownDelegate;
    MimeMessage m_message;
    std::string m_sentFile;
};
