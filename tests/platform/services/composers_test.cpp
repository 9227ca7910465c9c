/*
 * Fills in mail and text message composers, sends or cancels them, and compares what the delegate
 * heard with what was left in the outbox. Sent mail is checked in two ways: as raw text, to see
 * where header lines begin, and through a Python child process, to see the decoded fields. Both
 * kinds of composer report to recorders owned by the fixture, so results pile up when one test
 * uses several composers. Where a test looks at the presented controller, the event loop has to be
 * advanced before a change on screen can be relied on.
 */
#include "platform/foundation/Files.h"
#include "platform/services/MFMailComposeViewController.h"
#include "platform/services/MFMessageComposeViewController.h"
#include "platform/services/Outbox.h"
#include "tests/platform/services/CommandOutput.h"
#include "tests/platform/services/ServicesTestSupport.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Results are kept in order, but hadError is overwritten by each callback and so speaks for the
// latest result alone.
struct MailRecorder : MFMailComposeViewControllerDelegate {
    std::vector<MFMailComposeResult> results;
    bool hadError = false;
    void mailComposeController_didFinishWithResult_error(MFMailComposeViewController* controller,
                                                         MFMailComposeResult result,
                                                         const std::optional<ServiceError>& error) override
    {
        results.push_back(result);
        hadError = error.has_value();
        // The delegate closes the composer from inside the callback. This also happens to
        // composers that were never presented, such as the one built from a mailto URL.
        controller->dismissViewControllerAnimated_completion(false, nullptr);
    }
};

// Unlike the mail recorder, this one leaves the composer open, so a test can go on using it after
// a result.
struct MessageRecorder : MFMessageComposeViewControllerDelegate {
    std::vector<MessageComposeResult> results;
    void messageComposeViewController_didFinishWithResult(MFMessageComposeViewController*,
                                                          MessageComposeResult result) override
    {
        results.push_back(result);
    }
};

// Reads an .eml back with Python's own mail parser, independent of the writer.
std::string parsedByPython(const std::string& path)
{
    // The script sits in single quotes for the shell, so its Python strings use double quotes; the
    // path is quoted the same way and must hold no single quote. The default policy is what gives
    // the message get_body and iter_attachments. Line breaks in the body become "|" so that it
    // prints as one line, and 2>&1 puts a Python traceback into the text that failing expectations
    // print.
    std::string command =
        "python3 -c 'import sys, email, email.policy\n"
        "m = email.message_from_binary_file(open(sys.argv[1], \"rb\"), policy=email.policy.default)\n"
        "print(\"subject=\" + m[\"subject\"])\n"
        "print(\"to=\" + m[\"to\"])\n"
        "print(\"defects=%d\" % len(m.defects))\n"
        "print(\"body=\" + m.get_body((\"plain\",)).get_content().replace(\"\\n\", \"|\"))\n"
        "for a in m.iter_attachments():\n"
        "    d = a.get_content()\n"
        "    print(\"attachment=%s %s %d %s\" % (a.get_filename(), a.get_content_type(), len(d), d[:4].hex()))\n"
        "' '" +
        path + "' 2>&1";
    return commandOutput(command);
}

class ComposersTest : public ServicesTest {
protected:
    std::shared_ptr<MFMailComposeViewController> mailComposer()
    {
        // The delegate is set before presenting, and the loop is advanced so that the animated
        // presentation can run before a test uses the composer.
        auto composer = alloc<MFMailComposeViewController>();
        composer->init();
        composer->setMailComposeDelegate(mail);
        root->presentViewController_animated_completion(composer, true, nullptr);
        main.loop.advanceBy(1);
        return composer;
    }
    std::shared_ptr<MailRecorder> mail = std::make_shared<MailRecorder>();
    std::shared_ptr<MessageRecorder> messages = std::make_shared<MessageRecorder>();
};

TEST_F(ComposersTest, SentMailIsAnEmlThatAnotherParserReadsWithItsAttachment)
{
    auto composer = mailComposer();
    EXPECT_EQ(root->presentedViewController(), composer);
    // One plain address and one with a non-ASCII display name: both must come back from the parser
    // as a single readable To value.
    composer->setToRecipients({"buyer@example.com", "张三 <zhang@example.com>"});
    composer->setSubject("我正在关注这个，你也来看看吧～");
    composer->setMessageBody_isHTML("福建铁观音\n每斤 320.00 元", false);
    // The 8 signature bytes and 300 zero bytes make the 308 expected below, and the first four
    // bytes are the 89504e47 that Python prints. The zeros also show that the data isn't cut at a
    // null byte.
    std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(300, '\0');
    composer->addAttachmentData_mimeType_fileName(png, "png", "image.png");
    composer->addAttachmentData_mimeType_fileName("abc", "image/jpeg", "产品.jpg");
    composer->send();
    // The result is expected as soon as send() returns, with no turn of the loop. This is an
    // ASSERT because the checks after it need a written file.
    ASSERT_EQ(mail->results, std::vector<MFMailComposeResult>{MFMailComposeResultSent});
    EXPECT_FALSE(mail->hadError);
    ASSERT_EQ(outbox::entries("mail").size(), 1u);
    EXPECT_EQ(composer->sentFile(), outbox::entries("mail")[0]);

    std::string parsed = parsedByPython(composer->sentFile());
    EXPECT_NE(parsed.find("subject=我正在关注这个，你也来看看吧～\n"), std::string::npos) << parsed;
    EXPECT_NE(parsed.find("to=buyer@example.com, 张三 <zhang@example.com>\n"), std::string::npos) << parsed;
    EXPECT_NE(parsed.find("defects=0\n"), std::string::npos) << parsed;
    // The expected text stops before the end of the line, so a closing line break, printed as "|",
    // makes no difference.
    EXPECT_NE(parsed.find("body=福建铁观音|每斤 320.00 元"), std::string::npos) << parsed;
    // "png" alone is no MIME type: the attachment travels as bytes, with its name.
    EXPECT_NE(parsed.find("attachment=image.png application/octet-stream 308 89504e47\n"), std::string::npos) << parsed;
    // A full MIME type is kept, here with a non-ASCII file name; "abc" is three bytes, 61 62 63 in
    // hex.
    EXPECT_NE(parsed.find("attachment=产品.jpg image/jpeg 3 616263\n"), std::string::npos) << parsed;
}

TEST_F(ComposersTest, HeaderValuesCannotStartHeadersOfTheirOwn)
{
    auto composer = mailComposer();
    // Each value that ends up in a header carries its own CRLF: recipient, subject, attachment
    // type and file name. The file name adds a double quote, which could end a quoted parameter
    // early.
    composer->setToRecipients({"a@example.com\r\nBcc: victim@example.com"});
    composer->setSubject("Hello\r\nBcc: victim@example.com");
    composer->addAttachmentData_mimeType_fileName("x", "text/plain\r\nX-Evil: 1", "a\"\r\nX-Evil: 2.txt");
    composer->send();
    auto eml = files::readWhole(composer->sentFile());
    ASSERT_TRUE(eml);
    // The search includes the line break, because the words may remain inside a value; they just
    // mustn't begin a line.
    EXPECT_EQ(eml->find("\r\nBcc:"), std::string::npos);
    EXPECT_EQ(eml->find("\r\nX-Evil"), std::string::npos);
    // The remaining text must still be a well-formed message to the parser, so dropping or folding
    // the breaks can't damage the header block.
    std::string parsed = parsedByPython(composer->sentFile());
    EXPECT_NE(parsed.find("defects=0\n"), std::string::npos) << parsed;
}

TEST_F(ComposersTest, CancelWritesNothingAndAnUnwritableOutboxFails)
{
    auto composer = mailComposer();
    composer->cancel();
    EXPECT_EQ(mail->results, std::vector<MFMailComposeResult>{MFMailComposeResultCancelled});
    EXPECT_TRUE(outbox::entries().empty());

    // A file where the outbox folder should be: nothing can be written there.
    ASSERT_TRUE(files::writeAtomically(outbox::folder(), "not a folder"));
    // A new composer with the same recorder, so the Cancelled result of the first one is still at
    // the front of the list and back() is the one to look at.
    auto second = mailComposer();
    second->send();
    EXPECT_EQ(mail->results.back(), MFMailComposeResultFailed);
    EXPECT_TRUE(mail->hadError);

    // This composer is never presented: sending and reporting don't depend on being on screen. Its
    // recorder is fresh, so the whole list can be compared.
    auto sms = alloc<MFMessageComposeViewController>();
    sms->init();
    sms->setMessageComposeDelegate(messages);
    sms->setBody("x");
    sms->send();
    EXPECT_EQ(messages->results, std::vector<MessageComposeResult>{MessageComposeResultFailed});
}

TEST_F(ComposersTest, TextMessageIsWrittenAsAFile)
{
    auto sms = alloc<MFMessageComposeViewController>();
    sms->init();
    sms->setMessageComposeDelegate(messages);
    sms->setRecipients({"13800138000"});
    sms->setBody("商铺：茶香阁 电话 0571-88886666");
    root->presentViewController_animated_completion(sms, true, nullptr);
    main.loop.advanceBy(1);
    // The button is looked up only after presenting and advancing the loop, when the composer's
    // view has had its chance to load.
    ASSERT_TRUE(sms->sendButton());
    sms->send();
    EXPECT_EQ(messages->results, std::vector<MessageComposeResult>{MessageComposeResultSent});
    // The whole file is compared: a recipient line, an empty line, then the body with no line
    // break added at the end.
    EXPECT_EQ(files::readWhole(sms->sentFile()),
              std::optional<std::string>("To: 13800138000\n\n商铺：茶香阁 电话 0571-88886666"));
    // A cancel after a send is still reported, so the list now holds Sent and then Cancelled.
    sms->cancel();
    EXPECT_EQ(messages->results.back(), MessageComposeResultCancelled);
}

TEST_F(ComposersTest, CanSendFlagsFollowTheSettings)
{
    EXPECT_TRUE(MFMailComposeViewController::canSendMail());
    EXPECT_TRUE(MFMessageComposeViewController::canSendText());
    // The variables change after the first two calls, so the answer has to be read afresh on each
    // call. "NO" and "0" both count as off.
    ScopedEnv noMail("TRADEPORTAL_CAN_SEND_MAIL", "NO");
    ScopedEnv noText("TRADEPORTAL_CAN_SEND_TEXT", "0");
    EXPECT_FALSE(MFMailComposeViewController::canSendMail());
    EXPECT_FALSE(MFMessageComposeViewController::canSendText());
}

TEST_F(ComposersTest, MailtoDecodesEachComponentOnItsOwn)
{
    // The URL must be split at its separators before percent-decoding. In the body, 1%262%3D3
    // becomes 1&2=3; decoded first, its "&" would start a new field. The subject hides a CRLF in
    // the same way.
    auto composer = MFMailComposeViewController::composerForMailtoURL(
        "mailto:a%40example.com,b@example.com?subject=%E9%82%AE%E4%BB%B6%E5%88%86%E4%BA%AB%0D%0ABcc%3A%20x%40evil.com"
        "&body=1%262%3D3%0A%E7%AC%AC%E4%BA%8C%E8%A1%8C&cc=c@example.com");
    ASSERT_TRUE(composer);
    EXPECT_EQ(composer->message().to, (std::vector<std::string>{"a@example.com", "b@example.com"}));
    EXPECT_EQ(composer->message().cc, std::vector<std::string>{"c@example.com"});
    EXPECT_EQ(composer->message().body, "1&2=3\n第二行");
    composer->setMailComposeDelegate(mail);
    composer->send();
    auto eml = files::readWhole(composer->sentFile());
    ASSERT_TRUE(eml);
    // The subject's decoded line break must not reach the file as the start of a new header.
    EXPECT_EQ(eml->find("\r\nBcc:"), std::string::npos);
    // The scheme decides: "mailto:" further along in an http URL gives no composer.
    EXPECT_FALSE(MFMailComposeViewController::composerForMailtoURL("http://x/?mailto:a@b"));
}

TEST_F(ComposersTest, OpeningAMailtoURLShowsTheComposerWhichDismissesItself)
{
    // The test sets no delegate here, so the closing seen below can't come from MailRecorder.
    EXPECT_TRUE(UIApplication::sharedApplication()->openURL("mailto:info@example.com?subject=Hi&body=Text"));
    main.loop.advanceBy(1);
    // The cast gives null both when nothing is presented and when it is some other controller, so
    // one ASSERT covers both.
    auto composer = std::dynamic_pointer_cast<MFMailComposeViewController>(root->presentedViewController());
    ASSERT_TRUE(composer);
    composer->send();
    main.loop.advanceBy(1);
    EXPECT_FALSE(root->presentedViewController());
    EXPECT_EQ(outbox::entries("mail").size(), 1u);
}

}  // namespace
