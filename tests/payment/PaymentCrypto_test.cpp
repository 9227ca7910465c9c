// The order signer and result verifier against the openssl command-line tool.

#include "payment/OrderSigner.h"
#include "payment/ResultVerifier.h"
#include "platform/foundation/Text.h"
#include "tests/payment/OpenSslTool.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Undoes the percent-encoding of the signer's answer (it only ever encodes bytes).
std::string percentDecoded(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An escape needs two characters after the percent sign. In a text ending in "%3D" the D
        // is at i + 2, the last valid index; a percent sign closer to the end is copied as it
        // stands.
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            // Skips the two hex digits; the loop's own step then moves past the percent sign.
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Text that cannot be decoded becomes an empty string, which the tests then see as a wrong size or
// a refused signature.
std::string bytesFromBase64(const std::string& text) { return text::base64Decode(text).value_or(""); }

std::string base64FromBytes(const std::string& bytes) { return text::base64Encode(bytes); }

// Breaks a key body into lines of `width` characters ended by CR/LF.
std::string brokenIntoLines(const std::string& body, std::size_t width)
{
    // The last line may be shorter and also gets its CR/LF: 130 characters at width 64 give lines
    // of 64, 64 and 2. A width of 0 would never end the loop.
    std::string out;
    for (std::size_t i = 0; i < body.size(); i += width)
        out += body.substr(i, width) + "\r\n";
    return out;
}

// The text holds quotes and Chinese characters, so the signer and the tool must work on the same
// UTF-8 bytes. The tampering test relies on the 25.00 in it.
const std::string kOrderText =
    "partner=\"2088000000000001\"&seller_id=\"shop@example.com\"&out_trade_no=\"NO20260101\""
    "&subject=\"手机 壳\"&body=\"红色\"&total_fee=\"25.00\"&notify_url=\"http://127.0.0.1/notify\""
    "&service=\"mobile.securitypay.pay\"&_input_charset=\"utf-8\"&payment_type=\"1\"";

// The tests share one tool and its folder, since making RSA keys is slow. The helpers overwrite
// the files "message" and "signature" on each call, so a result must be read before the next call.
class PaymentCrypto : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. The tests refer to the three pairs by these
    // names, and the sizes decide the signature lengths: 1024 bits give 128 bytes, 2048 give 256
    // and 3072 give 384.
    static void SetUpTestSuite()
    {
        tool = std::make_unique<OpenSslTool>();
        ASSERT_TRUE(tool->makeKeyPair("merchant", 1024));
        ASSERT_TRUE(tool->makeKeyPair("service", 2048));
        ASSERT_TRUE(tool->makeKeyPair("large", 3072));
    }
    // Destroying the tool also removes its temporary folder with all the keys in it.
    static void TearDownTestSuite() { tool.reset(); }

    // True when `openssl dgst -sha1 -verify` accepts the signer's answer for the text.
    static bool openSslVerifies(const std::string& publicKeyFile, const std::string& text,
                                const std::string& encodedSignature)
    {
        tool->write("message", text);
        // The signer percent-encodes its Base64 text, so the two layers come off in the reverse
        // order; the tool expects the raw signature bytes.
        tool->write("signature", bytesFromBase64(percentDecoded(encodedSignature)));
        return tool->run("dgst -sha1 -verify " + publicKeyFile + " -signature signature message");
    }

    // The Base64 signature `openssl dgst -sha1 -sign` makes of the text.
    static std::string openSslSignature(const std::string& privateKeyFile, const std::string& text)
    {
        tool->write("message", text);
        // EXPECT is used because ASSERT can only stand in a function that returns void.
        EXPECT_TRUE(tool->run("dgst -sha1 -sign " + privateKeyFile + " -out signature message"));
        return base64FromBytes(tool->read("signature"));
    }

    static std::unique_ptr<OpenSslTool> tool;
};

std::unique_ptr<OpenSslTool> PaymentCrypto::tool;

TEST_F(PaymentCrypto, SignaturesOfTheSignerVerifyWithTheOpenSslTool)
{
    for (const char* name : {"merchant", "service", "large"}) {
        OrderSigner signer(tool->pemBody(std::string(name) + ".key"));
        auto signature = signer.sign(kOrderText);
        // Must stop the test here, since the next lines dereference the optional.
        ASSERT_TRUE(signature) << name;
        EXPECT_TRUE(openSslVerifies(std::string(name) + ".pub", kOrderText, *signature)) << name;
        // A single added space must break the signature, which shows that the tool's acceptance
        // above depends on the text.
        EXPECT_FALSE(openSslVerifies(std::string(name) + ".pub", kOrderText + " ", *signature)) << name;
    }
}

TEST_F(PaymentCrypto, SignatureIsSizedFromTheKeyAndPercentEncoded)
{
    OrderSigner small(tool->pemBody("merchant.key"));
    auto signature = small.sign(kOrderText);
    ASSERT_TRUE(signature);
    std::string base64 = percentDecoded(*signature);
    // A 1024-bit key gives 128 bytes. That is 42 groups of three and two bytes over, so Base64
    // needs 43 groups of four characters, 172 in all, with one "=" at the end.
    EXPECT_EQ(bytesFromBase64(base64).size(), 128u);
    EXPECT_EQ(base64.size(), 172u);
    EXPECT_EQ(base64.back(), '=');
    EXPECT_EQ(signature->substr(signature->size() - 3), "%3D");
    // Plus signs, slashes and equals signs of the Base64 text must all appear in escaped form,
    // leaving only letters, digits and percent signs.
    EXPECT_EQ(signature->find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789%"),
              std::string::npos);

    // A key longer than 2048 bits gets a buffer of its own size (384 bytes).
    OrderSigner large(tool->pemBody("large.key"));
    auto longSignature = large.sign(kOrderText);
    ASSERT_TRUE(longSignature);
    EXPECT_EQ(bytesFromBase64(percentDecoded(*longSignature)).size(), 384u);
}

TEST_F(PaymentCrypto, KeyTextWithLineBreaksSignsLikeTheSameTextOnOneLine)
{
    std::string body = tool->pemBody("merchant.key");
    auto oneLine = OrderSigner(body).sign(kOrderText);
    auto broken = OrderSigner(brokenIntoLines(body, 64)).sign(kOrderText);
    auto brokenAt76 = OrderSigner(brokenIntoLines(body, 76)).sign(kOrderText);
    // Without this check the comparisons below would also pass if all three keys gave no
    // signature. Comparing signatures directly works because this RSA padding has no random part:
    // the same key and text give the same bytes.
    ASSERT_TRUE(oneLine);
    EXPECT_EQ(broken, oneLine);
    EXPECT_EQ(brokenAt76, oneLine);
}

TEST_F(PaymentCrypto, UnusableKeysGiveNoSignature)
{
    EXPECT_FALSE(OrderSigner("").sign(kOrderText));
    EXPECT_FALSE(OrderSigner("not a key at all").sign(kOrderText));
    // The public key's body in private-key markers cannot be read.
    EXPECT_FALSE(OrderSigner(tool->pemBody("merchant.pub")).sign(kOrderText));

    // A key that reads but whose primes no longer match its modulus fails the key check.
    std::string der = bytesFromBase64(tool->pemBody("merchant.key"));
    // A 1024-bit private key takes about 600 bytes. The modulus and the exponents fill roughly the
    // first 275, and the first prime follows in the next 67, so the middle byte lies inside that
    // prime.
    ASSERT_GT(der.size(), 400u);
    // Flipping one bit changes the prime but no length or tag, so the key can still be parsed and
    // only the key check can refuse it.
    der[der.size() / 2] ^= 0x01;
    EXPECT_FALSE(OrderSigner(base64FromBytes(der)).sign(kOrderText));
}

TEST_F(PaymentCrypto, SignaturesOfTheOpenSslToolVerifyWithTheResultVerifier)
{
    std::string signature = openSslSignature("service.key", kOrderText);
    ResultVerifier verifier(tool->pemBody("service.pub"));
    EXPECT_TRUE(verifier.verify(kOrderText, signature));
    // Line breaks in the public key must make no difference, just as with the signer's key.
    EXPECT_TRUE(ResultVerifier(brokenIntoLines(tool->pemBody("service.pub"), 64)).verify(kOrderText, signature));

    std::string tampered = kOrderText;
    tampered.replace(tampered.find("25.00"), 5, "2.50");
    EXPECT_FALSE(verifier.verify(tampered, signature));
    // The key is valid but belongs to another pair.
    EXPECT_FALSE(ResultVerifier(tool->pemBody("merchant.pub")).verify(kOrderText, signature));
    EXPECT_FALSE(ResultVerifier("").verify(kOrderText, signature));
    // The body of a private key is not accepted where a public key is expected.
    EXPECT_FALSE(ResultVerifier(tool->pemBody("service.key")).verify(kOrderText, signature));
    EXPECT_FALSE(verifier.verify(kOrderText, ""));
    EXPECT_FALSE(verifier.verify(kOrderText, "%%%%"));
    // The 256-byte signature is 344 characters long. Without the last four it is still valid
    // Base64, but holds only 255 bytes.
    EXPECT_FALSE(verifier.verify(kOrderText, signature.substr(0, signature.size() - 4)));
    // The verifier takes plain Base64, not the percent-encoded form that the signer returns. The
    // "=" at the end of this signature makes sure that the two forms differ.
    EXPECT_FALSE(verifier.verify(kOrderText, text::percentEncodeComponent(signature)));
}

// The order as it was handed to the payment client.
AlipayOrderFields handedOver(const std::string& orderNo)
{
    // These values match the default arguments of resultText below, so a test case can make a
    // single field disagree.
    AlipayOrderFields order;
    order.partner = "2088000000000001";
    order.seller = "shop@example.com";
    order.tradeNO = orderNo;
    order.amount = "25.00";
    return order;
}

// What the payment service signs when it reports a payment.
std::string resultText(const std::string& orderNo, const std::string& success, const std::string& amount = "25.00",
                       const std::string& partner = "2088000000000001", const std::string& seller = "shop@example.com")
{
    return "partner=\"" + partner + "\"&seller_id=\"" + seller + "\"&out_trade_no=\"" + orderNo +
        "\"&subject=\"水杯\"&total_fee=\"" + amount + "\"&success=\"" + success + "\"";
}

TEST_F(PaymentCrypto, APaidResultMustBeSignedAndNameTheHandedOverOrderWithSuccess)
{
    ResultVerifier verifier(tool->pemBody("service.pub"));
    // Signs whatever text it is given with the service key. The cases called genuine therefore
    // carry a valid signature, and only their content can get them refused.
    auto signedResult = [](const std::string& text, int status = PaymentResult::kPaid) {
        PaymentResult result;
        result.statusCode = status;
        result.resultString = text;
        result.signString = openSslSignature("service.key", text);
        result.signType = "RSA";
        return result;
    };

    PaymentResult paid = signedResult(resultText("NO20260101", "true"));
    EXPECT_TRUE(verifier.verifyPaidResult(paid, handedOver("NO20260101")));

    struct Case {
        const char* what;
        PaymentResult result;
        AlipayOrderFields order;
    };
    // Here the text changes after signing and the old signature stays.
    PaymentResult tampered = paid;
    tampered.resultString.replace(tampered.resultString.find("25.00"), 5, "0.01");
    PaymentResult forgedOrder = paid;
    forgedOrder.resultString = resultText("NO20269999", "true");
    // The text and signature remain valid; only the status code differs.
    PaymentResult notPaidStatus = paid;
    notPaidStatus.statusCode = 6001;
    AlipayOrderFields noAmount = handedOver("NO20260101");
    // An empty amount on our side must refuse the result, not switch the comparison off.
    noAmount.amount.clear();
    // Amounts are compared as written, so a signed "25" does not confirm "25.00". A field given
    // twice is refused even when one of its values is right, and an empty order number confirms
    // nothing although both sides agree on it.
    const Case cases[] = {
        {"tampered text", tampered, handedOver("NO20260101")},
        {"text names another order", forgedOrder, handedOver("NO20260101")},
        {"genuine result of another order", signedResult(resultText("NO20269999", "true")), handedOver("NO20260101")},
        {"genuine result of another amount", signedResult(resultText("NO20260101", "true", "0.01")),
         handedOver("NO20260101")},
        {"the amount written otherwise", signedResult(resultText("NO20260101", "true", "25")),
         handedOver("NO20260101")},
        {"genuine result for another partner",
         signedResult(resultText("NO20260101", "true", "25.00", "2088000000000002")), handedOver("NO20260101")},
        {"genuine result for another seller",
         signedResult(resultText("NO20260101", "true", "25.00", "2088000000000001", "x@example.com")),
         handedOver("NO20260101")},
        {"no amount in the result",
         signedResult("partner=\"2088000000000001\"&seller_id=\"shop@example.com\"&out_trade_no=\"NO20260101\"&success="
                      "\"true\""),
         handedOver("NO20260101")},
        {"no amount was handed over", paid, noAmount},
        {"not successful", signedResult(resultText("NO20260101", "false")), handedOver("NO20260101")},
        {"no success field", signedResult("out_trade_no=\"NO20260101\""), handedOver("NO20260101")},
        {"order named twice", signedResult(resultText("NO20269999", "true") + "&out_trade_no=\"NO20260101\""),
         handedOver("NO20260101")},
        {"status other than 9000", notPaidStatus, handedOver("NO20260101")},
        {"no pending order number", signedResult(resultText("", "true")), handedOver("")},
        {"signed by another key",
         [&] {
             // The text, status and order are all the accepted ones, so nothing but the signature
             // check can refuse this result.
             PaymentResult r = paid;
             tool->write("message", r.resultString);
             EXPECT_TRUE(tool->run("dgst -sha1 -sign merchant.key -out signature message"));
             r.signString = base64FromBytes(tool->read("signature"));
             return r;
         }(),
         handedOver("NO20260101")},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(verifier.verifyPaidResult(c.result, c.order)) << c.what;
}

TEST(ResultText, ConfirmsOnlyAWellFormedTextNamingTheOrder)
{
    // This check reads the text alone, without a key or signature, which is why these tests do
    // without the fixture.
    EXPECT_TRUE(ResultVerifier::resultTextConfirmsOrder(resultText("A1", "true"), handedOver("A1")));
    // Fields are found by name, so they may come in another order and without quotes.
    EXPECT_TRUE(ResultVerifier::resultTextConfirmsOrder(
        "success=true&total_fee=25.00&seller_id=shop@example.com&partner=2088000000000001&out_trade_no=A1",
        handedOver("A1")));
    // The whole number must match; "A" is only the beginning of "A1".
    EXPECT_FALSE(ResultVerifier::resultTextConfirmsOrder(resultText("A1", "true"), handedOver("A")));
    // The trailing "&" leaves an empty field at the end, which makes the whole text malformed.
    EXPECT_FALSE(ResultVerifier::resultTextConfirmsOrder(resultText("A1", "true") + "&", handedOver("A1")));
    // The quote before A1 is never closed; the next line has a stray quote inside the value.
    // Neither may be repaired by guessing.
    EXPECT_FALSE(ResultVerifier::resultTextConfirmsOrder("out_trade_no=\"A1&success=\"true\"", handedOver("A1")));
    EXPECT_FALSE(ResultVerifier::resultTextConfirmsOrder(resultText("A1\"x", "true"), handedOver("A1")));
    // The first total_fee is right, but a second one contradicts it.
    EXPECT_FALSE(
        ResultVerifier::resultTextConfirmsOrder(resultText("A1", "true") + "&total_fee=\"0.01\"", handedOver("A1")));
    EXPECT_FALSE(ResultVerifier::resultTextConfirmsOrder("", handedOver("A1")));
}

}  // namespace
