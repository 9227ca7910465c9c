// Reading an answer's body as text, and which requests go at most once.

#include "platform/net/HttpMessage.h"

#include <gtest/gtest.h>

namespace {

struct TextCase {
    const char* name;
    std::string body;
    const char* contentType;  // nullptr: no Content-Type header
    std::string expected;
};

class DecodeHttpTextTest : public ::testing::TestWithParam<TextCase> { };

TEST_P(DecodeHttpTextTest, GivesUtf8OrNothing)
{
    const TextCase& c = GetParam();
    HttpHeaders headers;
    if (c.contentType)
        headers.emplace_back("content-type", c.contentType);
    EXPECT_EQ(decodeHttpText(c.body, headers), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeHttpTextTest,
    ::testing::Values(TextCase{"NoCharsetMeansUtf8", "{\"msg\":\"\xE4\xB8\xAD\xE6\x96\x87\"}", "text/xml",
                               "{\"msg\":\"\xE4\xB8\xAD\xE6\x96\x87\"}"},
                      TextCase{"NoHeaderAtAll", "plain", nullptr, "plain"}, TextCase{"EmptyBody", "", "text/plain", ""},
                      TextCase{"InvalidUtf8GivesEmptyText", "ok \xC3\x28 bad", "text/plain", ""},
                      TextCase{"TruncatedSequenceAtTheEnd", "ok \xE4\xB8", nullptr, ""},
                      TextCase{"OverlongEncodingIsRejected", "\xC0\xAF", nullptr, ""},
                      TextCase{"DeclaredGbkIsConverted", "\xD6\xD0\xCE\xC4", "text/html; charset=GBK",
                               "\xE4\xB8\xAD\xE6\x96\x87"},
                      TextCase{"QuotedCharsetAmongOtherParameters", "caf\xE9",
                               "text/plain; format=flowed; charset=\"iso-8859-1\"", "caf\xC3\xA9"},
                      TextCase{"DeclaredUtf8StillChecked", "\xFF", "text/plain;charset=utf-8", ""},
                      TextCase{"UnknownCharsetGivesEmptyText", "abc", "text/plain; charset=x-no-such-set", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HttpHeadersTest, LookupIgnoresCaseAndTakesTheFirst)
{
    HttpHeaders headers{{"Set-Cookie", "a"}, {"content-encoding", "gzip"}, {"SET-COOKIE", "b"}};
    EXPECT_EQ(findHttpHeader(headers, "Content-Encoding"), "gzip");
    EXPECT_EQ(findHttpHeader(headers, "set-cookie"), "a");
    EXPECT_EQ(findHttpHeader(headers, "Location"), std::nullopt);
}

// Whatever may change something on the server goes at most once unless its sender says it only
// reads; a GET that spends something (a token exchange) says so too.
TEST(HttpRequestSpecTest, WhatMayChangeSomethingGoesAtMostOnceUnlessItsSenderSaysOtherwise)
{
    struct Case {
        std::string method;
        std::string body;
        std::optional<bool> said;
        bool once;
    };
    const Case cases[] = {
        {"", "", std::nullopt, false},  // a GET
        {"GET", "", std::nullopt, false},  {"HEAD", "", std::nullopt, false},  {"options", "", std::nullopt, false},
        {"", "a=1", std::nullopt, true},  // a POST
        {"POST", "", std::nullopt, true},  // a form posted by a page
        {"PUT", "x", std::nullopt, true},  {"DELETE", "", std::nullopt, true}, {"PATCH", "x", std::nullopt, true},
        {"POST", "<soap/>", false, false},  // a read sent by POST keeps the resend
        {"GET", "", true, true},  // a GET that spends a one-time code
    };
    for (const auto& c : cases) {
        HttpRequestSpec spec;
        spec.method = c.method;
        spec.body = c.body;
        spec.atMostOnce = c.said;
        EXPECT_EQ(spec.isSentAtMostOnce(), c.once) << c.method << " " << c.body;
    }
}

}  // namespace
