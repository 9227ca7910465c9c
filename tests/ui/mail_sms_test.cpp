/*
 * Checks how a screen shares text by mail and by text message: the mailto URL that is built, the
 * composer sheets that are presented, and what happens when the device can't send. URLs are
 * checked by parsing them back into a composer and reading its message, so building and parsing
 * are tested as a pair. Two environment variables switch the device's ability to send off, and the
 * clock is advanced by hand between presenting, finishing and dismissing.
 */
#include "UiTestSupport.h"

#include "platform/uikit/Alloc.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIViewController.h"
#include "ui/MailSmsAdditions.h"

#include <cstdlib>

namespace {

namespace A = UIViewControllerAdditions;

class MailSmsTest : public UiTest {
protected:
    MailSmsTest()
    {
        window = makeWindow();
        screen = alloc<UIViewController>();
        screen->init();
        window->setRootViewController(screen);
        advance(0.1);
    }
    // Environment variables belong to the whole process, so they are cleared here rather than at
    // the end of a test; this also runs when an ASSERT leaves a test early.
    ~MailSmsTest() override
    {
        ::unsetenv("TRADEPORTAL_CAN_SEND_MAIL");
        ::unsetenv("TRADEPORTAL_CAN_SEND_TEXT");
    }
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UIViewController> screen;
};

TEST_F(MailSmsTest, HostileRecipientAddsNoHeaderToTheMailtoURL)
{
    // The first recipient carries its own "?bcc=". Left unescaped, it would start the header part
    // of the URL, and the parser would find a bcc that the caller did not pass. The '&' in the
    // subject would split that value in the same way.
    const std::string url =
        A::mailtoURL(Value::array({"a@b.cn?bcc=x@y.cn", "c@d.cn"}), std::string("茶&报价"), std::nullopt);
    auto composer = MFMailComposeViewController::composerForMailtoURL(url);
    ASSERT_TRUE(composer);
    EXPECT_TRUE(composer->message().bcc.empty());
    EXPECT_TRUE(composer->message().cc.empty());
    EXPECT_EQ(composer->message().to, (std::vector<std::string>{"a@b.cn?bcc=x@y.cn", "c@d.cn"}));
    EXPECT_EQ(composer->message().subject, "茶&报价");
    // A nil subject becomes the default; an empty one stays empty.
    EXPECT_EQ(
        MFMailComposeViewController::composerForMailtoURL(A::mailtoURL(Value(), std::nullopt, "x"))->message().subject,
        "邮件分享");
    EXPECT_EQ(
        MFMailComposeViewController::composerForMailtoURL(A::mailtoURL(Value(), std::string(), "x"))->message().subject,
        "");
}

TEST_F(MailSmsTest, ComposerTakesRecipientsSubjectBodyAndOnlyCompleteAttachments)
{
    // Only the first row has all three attachment parts. The others each lack one: an empty MIME
    // type, no file name, no data. The last row also passes its recipient as a bare string instead
    // of an array, which yields no recipients.
    struct Case {
        Value recipients;
        // nullopt and an empty string differ for the subject: the first expects the default
        // "邮件分享", the second expects "".
        std::optional<std::string> subject, mime, file, data;
        std::vector<std::string> to;
        std::string expectedSubject;
        size_t attachments;
    } cases[] = {
        {Value::array({"a@b.cn"}),
         std::string("报价"),
         std::string("text/plain"),
         std::string("a.txt"),
         std::string("x"),
         {"a@b.cn"},
         "报价",
         1},
        {Value(), std::nullopt, std::string(""), std::string("a.txt"), std::string("x"), {}, "邮件分享", 0},
        {Value::array(), std::string(""), std::string("text/plain"), std::nullopt, std::string("x"), {}, "", 0},
        {Value("a@b.cn"),
         std::nullopt,
         std::string("text/plain"),
         std::string("a.txt"),
         std::nullopt,
         {},
         "邮件分享",
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expectedSubject);
        auto composer = A::displayComposerSheetTo_withSubject_content_mimeType_fileName_data(
            screen, c.recipients, c.subject, std::string("正文"), c.mime, c.file, c.data);
        EXPECT_EQ(composer->message().to, c.to);
        EXPECT_EQ(composer->message().subject, c.expectedSubject);
        EXPECT_EQ(composer->message().body, "正文");
        EXPECT_FALSE(composer->message().bodyIsHTML);
        EXPECT_EQ(composer->message().attachments.size(), c.attachments);
        EXPECT_EQ(screen->presentedViewController(), composer);
        advance(1);
        composer->cancel();  // the screen dismisses it; no alert
        advance(1);
        EXPECT_EQ(screen->presentedViewController(), nullptr);
        EXPECT_TRUE(UIAlertView::visibleAlertViews().empty());
    }
}

TEST_F(MailSmsTest, MailFallsBackToTheMailtoURLWhenThePhoneCannotSendMail)
{
    ::setenv("TRADEPORTAL_CAN_SEND_MAIL", "0", 1);
    std::string opened;
    // Catches the URL the application would open; returning true reports it as handled.
    UIApplication::sharedApplication()->setURLHandlerForScheme("mailto", [&](const std::string& url) {
        opened = url;
        return true;
    });
    A::showMailPickerTo_withSubject_content_mimeType_fileName_data(screen, Value::array({"a@b.cn?bcc=x@y.cn"}),
                                                                   std::nullopt, std::string("a b"), std::nullopt,
                                                                   std::nullopt, std::nullopt);
    // The fallback replaces the sheet, so nothing may be presented on the screen.
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    EXPECT_EQ(opened, A::mailtoURL(Value::array({"a@b.cn?bcc=x@y.cn"}), std::nullopt, std::string("a b")));
    // The first '?' of the whole URL must be the one that starts "?subject=". A raw '?' from the
    // recipient would come earlier, and the two positions would differ.
    EXPECT_EQ(opened.find('?'), opened.find("?subject="));
}

TEST_F(MailSmsTest, TextMessageResultsShowTheirAlerts)
{
    struct Case {
        // A pointer to member lets one loop body finish the composer either by sending or by
        // cancelling. A null `alert` means that no alert may appear.
        void (MFMessageComposeViewController::*finish)();
        const char* alert;
    } cases[] = {{&MFMessageComposeViewController::send, "发送成功"},
                 {&MFMessageComposeViewController::cancel, nullptr}};
    for (const auto& c : cases) {
        A::showSMSPickerTo_withContent(screen, Value::array(), "好茶一份");
        // The composer is picked up from the screen, which also proves that it was presented.
        auto composer = std::dynamic_pointer_cast<MFMessageComposeViewController>(screen->presentedViewController());
        ASSERT_TRUE(composer);
        EXPECT_EQ(composer->body(), "好茶一份");
        advance(1);
        ((*composer).*c.finish)();
        advance(1);
        EXPECT_EQ(screen->presentedViewController(), nullptr);
        auto alerts = UIAlertView::visibleAlertViews();
        if (c.alert) {
            ASSERT_EQ(alerts.size(), 1u);
            EXPECT_EQ(alerts[0]->title(), "提示");
            EXPECT_EQ(alerts[0]->message(), c.alert);
            EXPECT_EQ(alerts[0]->buttonTitleAtIndex(0), "关闭");
            // Dismissed before the next pass, because the cancel case expects no visible alert at
            // all.
            alerts[0]->dismissWithClickedButtonIndex_animated(0, false);
        } else {
            EXPECT_TRUE(alerts.empty());
        }
        advance(1);
    }
    ::setenv("TRADEPORTAL_CAN_SEND_TEXT", "no", 1);
    // With the variable set to "no" the picker presents no composer and shows an alert instead;
    // this is checked after both result cases, which need sending to work.
    A::showSMSPickerTo_withContent(screen, Value::array(), "x");
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    auto alerts = UIAlertView::visibleAlertViews();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->message(), "设备没有短信功能");
    // A shown alert lives until it is dismissed, as on the phone.
    alerts[0]->dismissWithClickedButtonIndex_animated(0, false);
}

}  // namespace
