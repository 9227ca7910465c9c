// Reading an answer's body as text.

#include "platform/net/HttpMessage.h"

#include <gtest/gtest.h>

namespace {

struct TextCase {
    const char* name;
    std::string body;
    const char* contentType;  // nullptr: no Content-Type header
    std::string expected;
};

class DecodeHttpTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(DecodeHttpTextTest, GivesUtf8OrNothing) {
    const TextCase& c = GetParam();
    HttpHeaders headers;
    if (c.contentType) headers.emplace_back("content-type", c.contentType);
    EXPECT_EQ(decodeHttpText(c.body, headers), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeHttpTextTest,
    ::testing::Values(
        TextCase{"NoCharsetMeansUtf8", "{\"msg\":\"\xE4\xB8\xAD\xE6\x96\x87\"}", "text/xml", "{\"msg\":\"\xE4\xB8\xAD\xE6\x96\x87\"}"},
        TextCase{"NoHeaderAtAll", "plain", nullptr, "plain"},
        TextCase{"EmptyBody", "", "text/plain", ""},
        TextCase{"InvalidUtf8GivesEmptyText", "ok \xC3\x28 bad", "text/plain", ""},
        TextCase{"TruncatedSequenceAtTheEnd", "ok \xE4\xB8", nullptr, ""},
        TextCase{"OverlongEncodingIsRejected", "\xC0\xAF", nullptr, ""},
        TextCase{"DeclaredGbkIsConverted", "\xD6\xD0\xCE\xC4", "text/html; charset=GBK", "\xE4\xB8\xAD\xE6\x96\x87"},
        TextCase{"QuotedCharsetAmongOtherParameters", "caf\xE9", "text/plain; format=flowed; charset=\"iso-8859-1\"", "caf\xC3\xA9"},
        TextCase{"DeclaredUtf8StillChecked", "\xFF", "text/plain;charset=utf-8", ""},
        TextCase{"UnknownCharsetGivesEmptyText", "abc", "text/plain; charset=x-no-such-set", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HttpHeadersTest, LookupIgnoresCaseAndTakesTheFirst) {
    HttpHeaders headers{{"Set-Cookie", "a"}, {"content-encoding", "gzip"}, {"SET-COOKIE", "b"}};
    EXPECT_EQ(findHttpHeader(headers, "Content-Encoding"), "gzip");
    EXPECT_EQ(findHttpHeader(headers, "set-cookie"), "a");
    EXPECT_EQ(findHttpHeader(headers, "Location"), std::nullopt);
}

}  // namespace
