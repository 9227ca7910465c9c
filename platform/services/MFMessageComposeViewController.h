#pragma once
// The text-message composer stand-in: recipients and body on a modal compose
// screen. Send writes the message as a text file into the outbox and reports
// sent; Cancel reports cancelled; an outbox that cannot be written reports failed.
//
// Whether the phone can send text messages is the setting can_send_text (on
// unless 0/no/false).

#include "platform/services/ComposeSheet.h"

enum MessageComposeResult {
    MessageComposeResultCancelled = 0,
    MessageComposeResultSent = 1,
    MessageComposeResultFailed = 2
};

class MFMessageComposeViewController;

struct MFMessageComposeViewControllerDelegate {
    virtual ~MFMessageComposeViewControllerDelegate() = default;
    virtual void messageComposeViewController_didFinishWithResult(MFMessageComposeViewController* controller,
                                                                  MessageComposeResult result) = 0;
};

class MFMessageComposeViewController : public ComposeSheet {
public:
    static bool canSendText();

    void setMessageComposeDelegate(std::weak_ptr<MFMessageComposeViewControllerDelegate> delegate)
    {
        m_delegate = std::move(delegate);
    }
    void setRecipients(const std::vector<std::string>& recipients) { m_recipients = recipients; }
    const std::vector<std::string>& recipients() const { return m_recipients; }
    void setBody(const std::string& body) { m_body = body; }
    const std::string& body() const { return m_body; }
    const std::string& sentFile() const { return m_sentFile; }

    void send() override;
    void cancel() override;

protected:
    std::string sheetTitle() const override { return "新信息"; }
    std::vector<std::pair<std::string, std::string>> sheetFields() const override;
    std::string sheetBody() const override { return m_body; }

private:
    void finish(MessageComposeResult result);

    std::weak_ptr<MFMessageComposeViewControllerDelegate> m_delegate;
    std::vector<std::string> m_recipients;
    std::string m_body;
    std::string m_sentFile;
};
