/*
 * Plays the payment and chat hand-overs from the client's side: an order or message goes out, the
 * other application answers, and the answer comes back as a URL to the application delegate.
 * ClientKitsTest creates the keys in the temporary home, signs orders with the merchant's key and
 * points the payment application at its own key through an environment variable. UrlDelegate
 * records the returned URLs, which the tests then give to the kits' parsers, and payment results
 * are also checked with OpenSSL. Returns arrive on later turns, so the tests move the manual main
 * loop before looking for them.
 */
#include "peers/PaymentKeys.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Text.h"
#include "platform/services/AlipayKit.h"
#include "platform/services/Outbox.h"
#include "platform/services/PaymentApplicationScreen.h"
#include "platform/services/WXApi.h"
#include "tests/platform/services/ServicesTestSupport.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <vector>

namespace {

struct UrlDelegate : UIApplicationDelegate {
    std::vector<std::pair<std::string, std::string>> opened;
    std::optional<bool> application_openURL_sourceApplication_annotation(UIApplication*, const std::string& url,
                                                                         const std::string& source,
                                                                         const Value&) override
    {
        // The URL is kept first and the identifier of the sending application second; the tests
        // read them by that position.
        opened.emplace_back(url, source);
        return true;
    }
};

// Turns bare base64 into PEM text that OpenSSL can read, with lines of 64 characters. A body of
// 100 characters gives one line of 64 and one of 36, so it should come without line breaks or
// header lines.
std::string pemOf(const std::string& body, const char* label)
{
    std::string pem = std::string("-----BEGIN ") + label + "-----\n";
    for (std::size_t i = 0; i < body.size(); i += 64)
        pem += body.substr(i, 64) + "\n";
    return pem + "-----END " + label + "-----\n";
}

// The check the client makes, written here once more with OpenSSL directly.
bool verifies(const std::string& publicKeyBody, const std::string& signedText, const std::string& base64Signature)
{
    std::string pem = pemOf(publicKeyBody, "PUBLIC KEY");
    // The BIO reads from pem's own memory without copying it, so pem has to stay alive and
    // unchanged until the key has been read.
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    EVP_PKEY* key = PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    auto signature = text::base64Decode(base64Signature);
    bool ok = false;
    // An unreadable key or undecodable base64 leaves ok false, so both count as not verified.
    if (key && signature) {
        EVP_MD_CTX* md = EVP_MD_CTX_new();
        // OpenSSL gives 1 for a match, 0 for a mismatch and possibly a negative number for an
        // error. Comparing with 1 keeps an error from counting as true. The digest must be the one
        // used for signing, here SHA-1.
        ok = EVP_DigestVerifyInit(md, nullptr, EVP_sha1(), nullptr, key) == 1 &&
            EVP_DigestVerify(md, reinterpret_cast<const unsigned char*>(signature->data()), signature->size(),
                             reinterpret_cast<const unsigned char*>(signedText.data()), signedText.size()) == 1;
        EVP_MD_CTX_free(md);
    }
    EVP_PKEY_free(key);
    return ok;
}

class ClientKitsTest : public ServicesTest {
protected:
    // The base fixture resets the application in its constructor, so the delegate is set here,
    // after that has run.
    ClientKitsTest() { UIApplication::sharedApplication()->setDelegate(delegate); }

    // The order string as the payment adapter builds and signs it with the merchant's key.
    std::string signedOrder()
    {
        std::string order = "partner=\"2088101568358171\"&seller_id=\"pay@example.com\"&out_trade_no=\"TP20261214001\""
                            "&subject=\"西湖龙井 250g\"&body=\"明前特级\"&total_fee=\"1234567.89\""
                            "&notify_url=\"http://127.0.0.1/notify\"&service=\"mobile.securitypay.pay\""
                            "&_input_charset=\"utf-8\"&payment_type=\"1\"";
        auto merchant = files::readWhole(keyFolder + "/merchant.pem");
        auto sign = AlipayKit::signWithPrivateKeyPEM(order, merchant.value_or(""));
        // The signature covers the text before "&sign=" and is added together with its type
        // afterwards. HandOverAnswers relies on this layout when it cuts the order at that point.
        return order + "&sign=\"" + sign.value_or("") + "\"&sign_type=\"RSA\"";
    }

    // Plays one whole payment: hands over a signed order, waits for the screen, presses send or
    // cancel, and returns the URL that came back, or empty text if there was none. It expects
    // exactly one recorded URL, so a test can call it once.
    std::string payAndChoose(bool pay)
    {
        EXPECT_EQ(AlipayKit::payWithOrder(signedOrder(), "tradeportal"), AlipayKit::kOpened);
        main.loop.advanceBy(1);
        auto screen = AlipayKit::currentPaymentScreen();
        EXPECT_TRUE(screen);
        // The expectation above doesn't stop the test, so this return keeps the lines below from
        // using a null screen.
        if (!screen)
            return "";
        EXPECT_EQ(root->presentedViewController(), screen);
        pay ? screen->send() : screen->cancel();
        main.loop.advanceBy(1);
        EXPECT_FALSE(root->presentedViewController());
        EXPECT_EQ(delegate->opened.size(), 1u);
        return delegate->opened.empty() ? "" : delegate->opened.back().first;
    }

    std::shared_ptr<UrlDelegate> delegate = std::make_shared<UrlDelegate>();
    // The order of these members matters: the folder name is needed to create the keys, and the
    // keys must exist before signedOrder reads merchant.pem from that folder. The base class has
    // already made the home.
    std::string keyFolder = home.path() + "/keys";
    peers::PaymentKeys keys = peers::PaymentKeys::loadOrCreate(keyFolder);
    ScopedEnv keyFile{"TRADEPORTAL_PAYMENT_CLIENT_KEY_FILE", keyFolder + "/payclient.pem"};
};

TEST_F(ClientKitsTest, PaymentRoundTripIsSignedByThePaymentClient)
{
    std::string url = payAndChoose(true);
    EXPECT_EQ(delegate->opened[0].second, "com.alipay.iphoneclient");
    // Searching backwards from position 0 can match only at the start, so this checks the prefix,
    // including the order of the first parameters.
    ASSERT_EQ(url.rfind("tradeportal://safepay/?resultStatus=9000&memo=&result=", 0), 0u) << url;
    auto result = AlipayKit::resultFromURL(url);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->statusCode, 9000);
    EXPECT_EQ(result->signType, "RSA");
    // The result repeats only some of the order's fields: body, notify_url and the service
    // settings are left out, and success is added at the end. This exact text is what the payment
    // client signs.
    EXPECT_EQ(result->resultString,
              "partner=\"2088101568358171\"&seller_id=\"pay@example.com\"&out_trade_no=\"TP20261214001\""
              "&subject=\"西湖龙井 250g\"&total_fee=\"1234567.89\"&success=\"true\"");
    EXPECT_TRUE(verifies(keys.payClientPublicKey, result->resultString, result->signString));

    std::string changedText = result->resultString;
    // The position found is that of the leading 1, so the amount becomes 9234567.89 while the
    // length stays the same.
    changedText[changedText.find("1234567.89")] = '9';
    EXPECT_FALSE(verifies(keys.payClientPublicKey, changedText, result->signString));
    auto signature = *text::base64Decode(result->signString);
    // Flips a single bit and leaves the signature's length alone, so the refusal comes from the
    // check itself and not from a wrong size.
    signature[10] = static_cast<char>(signature[10] ^ 1);
    EXPECT_FALSE(verifies(keys.payClientPublicKey, result->resultString, text::base64Encode(signature)));
    EXPECT_FALSE(verifies(keys.merchantPublicKey, result->resultString, result->signString)) << "another key";
}

TEST_F(ClientKitsTest, CancelledPaymentReportsFalseSuccess)
{
    auto result = AlipayKit::resultFromURL(payAndChoose(false));
    ASSERT_TRUE(result);
    // Cancelling has its own code, and its result is signed like a paid one, so the client can
    // check a refusal in the same way.
    EXPECT_EQ(result->statusCode, 6001);
    EXPECT_EQ(result->statusMessage, "用户中途取消");
    EXPECT_NE(result->resultString.find("&success=\"false\""), std::string::npos);
    EXPECT_TRUE(verifies(keys.payClientPublicKey, result->resultString, result->signString));
}

TEST_F(ClientKitsTest, WithoutItsKeyThePaymentApplicationCannotReportAPayment)
{
    // Takes the place of the fixture's value for this test. The merchant's key is untouched, so
    // the order is still accepted and the screen opens; the failure shows only after send, as 4000
    // instead of 9000.
    ScopedEnv noKey("TRADEPORTAL_PAYMENT_CLIENT_KEY_FILE", home.path() + "/missing.pem");
    auto result = AlipayKit::resultFromURL(payAndChoose(true));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->statusCode, 4000);
    EXPECT_NE(result->resultString.find("&success=\"false\""), std::string::npos);
}

TEST_F(ClientKitsTest, HandOverAnswers)
{
    std::string order = signedOrder();
    // Cutting at "&sign=" removes both the signature and its type. The next case has the field but
    // fills it with text that isn't base64, and gets the same answer.
    EXPECT_EQ(AlipayKit::payWithOrder(order.substr(0, order.find("&sign=")), "tradeportal"),
              AlipayKit::kSignatureRefused);
    EXPECT_EQ(AlipayKit::payWithOrder(order.substr(0, order.find("&sign=")) + "&sign=\"***\"&sign_type=\"RSA\"",
                                      "tradeportal"),
              AlipayKit::kSignatureRefused);
    ScopedEnv missing("TRADEPORTAL_ALIPAY_CLIENT_INSTALLED", "0");
    // The base fixture installed the device services before this variable was set, so the payment
    // application is installed again after it.
    AlipayKit::installPaymentApplication(*UIApplication::sharedApplication());
    EXPECT_EQ(AlipayKit::payWithOrder(order, "tradeportal"), AlipayKit::kClientNotInstalled);
    EXPECT_FALSE(root->presentedViewController());
}

TEST(PaymentResultURL, OnlyTheSafepayHostIsAResult)
{
    // The host must match exactly: a longer name on either side, another host or capital letters
    // are refused, and so is text without a scheme.
    for (const char* url :
         {"tradeportal://safepay.evil.com/?resultStatus=9000", "tradeportal://xsafepay/?resultStatus=9000",
          "tradeportal://item?id=3", "tradeportal://SAFEPAY/?resultStatus=9000", "safepay"})
        EXPECT_FALSE(AlipayKit::resultFromURL(url)) << url;
    // A result that cannot be read is no result either: broken escapes, or no status code.
    for (const char* url :
         {"tradeportal://safepay/?%%%zz&&resultStatus=", "tradeportal://safepay/?resultStatus=9000&memo=%E5%A",
          "tradeportal://safepay/?resultStatus=90%0",
          "tradeportal://safepay/?resultStatus=", "tradeportal://safepay/?resultStatus=9000x",
          "tradeportal://safepay/?resultStatus=-1", "tradeportal://safepay/?resultStatus=99999999999",
          "tradeportal://safepay/?memo=ok", "tradeportal://safepay/", "tradeportal://safepay"})
        EXPECT_FALSE(AlipayKit::resultFromURL(url)) << url;
    // The slash after the host may be missing. Values are unescaped after the query has been
    // split, so the %26 inside result stays part of its value and comes out as a="&" instead of
    // starting a new parameter.
    auto result = AlipayKit::resultFromURL(
        "tradeportal://safepay?resultStatus=4000&memo=%E5%A4%B1%E8%B4%A5&result=a%3D%22%26%22");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->statusCode, 4000);
    EXPECT_EQ(result->statusMessage, "失败");
    EXPECT_EQ(result->resultString, "a=\"&\"");
}

struct ChatDelegate : WXApiDelegate {
    std::vector<int> codes;
    void onResp(const BaseResp& response) override { codes.push_back(response.errCode); }
};

TEST_F(ClientKitsTest, ChatHandOverIsRecordedAndAnswered)
{
    ASSERT_TRUE(WXApi::registerApp("wxd930ea5d5a258f4f"));
    EXPECT_TRUE(WXApi::isWXAppInstalled());
    EXPECT_TRUE(WXApi::isWXAppSupportApi());
    SendMessageToWXReq request;
    request.text = "西湖龙井 & 碧螺春 http://127.0.0.1/item?id=1";
    request.scene = WXSceneTimeline;
    EXPECT_TRUE(WXApi::sendReq(request));
    auto records = outbox::entries("chat");
    ASSERT_EQ(records.size(), 1u);
    Value record = Value::parse(files::readWhole(records[0]).value_or(""), nullptr, false);
    EXPECT_EQ(record["text"], request.text);
    // The timeline scene is stored as its number, 1, so a reader of the record sees the number and
    // not the name.
    EXPECT_EQ(record["scene"], 1);
    EXPECT_EQ(record["app_id"], "wxd930ea5d5a258f4f");

    EXPECT_TRUE(delegate->opened.empty()) << "the client comes back on a later turn";
    main.loop.runUntilIdle();
    ASSERT_EQ(delegate->opened.size(), 1u);
    EXPECT_EQ(delegate->opened[0].second, "com.tencent.xin");
    ChatDelegate chat;
    EXPECT_TRUE(WXApi::handleOpenURL(delegate->opened[0].first, &chat));
    EXPECT_EQ(chat.codes, std::vector<int>{WXSuccess});
    // This URL has the registered scheme but the payment host, and the next has the right form
    // under another scheme. Both are refused without calling onResp, so the count of codes stays
    // at one.
    EXPECT_FALSE(WXApi::handleOpenURL("wxd930ea5d5a258f4f://safepay/?x=1", &chat));
    EXPECT_FALSE(WXApi::handleOpenURL("wxother://wechat/sendresp?errCode=0", &chat));
    EXPECT_EQ(chat.codes.size(), 1u);
}

TEST_F(ClientKitsTest, ChatClientMissing)
{
    ScopedEnv missing("TRADEPORTAL_WECHAT_INSTALLED", "no");
    WXApi::installChatApplication(*UIApplication::sharedApplication());
    // Registering succeeds even though the chat client is missing; the absence shows in
    // isWXAppInstalled and sendReq, and the refused message leaves no record in the outbox.
    ASSERT_TRUE(WXApi::registerApp("wx1"));
    EXPECT_FALSE(WXApi::isWXAppInstalled());
    SendMessageToWXReq request;
    request.text = "hello";
    EXPECT_FALSE(WXApi::sendReq(request));
    EXPECT_TRUE(outbox::entries("chat").empty());
    // A URL scheme must start with a letter and can't contain a space, so this identifier could
    // not serve as one.
    EXPECT_FALSE(WXApi::registerApp("1bad scheme"));
}

}  // namespace
