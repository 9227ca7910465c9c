#pragma once
// What travels through a transport: the request as it goes on the wire and
// what came back. Plain values, copied into the transport's thread, so the
// worker never reads an object the main thread may still change.

#include "platform/net/HttpFailure.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Header lines in the order they were given or received; names keep their case.
using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// Header names (and URL schemes) compare without regard to ASCII case.
bool httpNameEquals(std::string_view a, std::string_view b);

// The value of the first header called `name` (compared without case), if any.
std::optional<std::string> findHttpHeader(const HttpHeaders& headers, std::string_view name);

struct HttpRequestSpec {
    std::string url;
    // Empty: POST when there is a body, GET when there is none.
    std::string method;
    HttpHeaders headers;
    std::string body;
    // Seconds during which nothing may move (connecting, sending or receiving)
    // before the request fails as timed out.
    double timeOutSeconds = 60;
    int maxRedirects = 5;
    // The most body bytes (after decompression) the answer may bring; past
    // it the transfer stops and the request fails (FileManagement), so a
    // hostile or broken server cannot fill the memory. 0: no limit.
    std::size_t maxBodyBytes = 0;
    // Sent at most once. When a kept-open connection turns out closed before any byte of the
    // answer came, libcurl sends the request again on a new connection unasked: harmless for a
    // read, but the server may have done the work before the connection died, and a request
    // that changes something would then do it twice. Such a request goes out on a connection
    // of its own, which libcurl never retries; if that connection dies, the request fails
    // (ConnectionFailure) and its sender decides whether to try again.
    // Unset, the method decides: every method but GET, HEAD and OPTIONS may change something,
    // so it goes at most once, whatever host it goes to. A read sent by POST (the portal's
    // operations that only fetch) says false and keeps the resend; a GET that changes something
    // (a token exchange spending a one-time code) says true.
    std::optional<bool> atMostOnce;

    std::string effectiveMethod() const;
    bool isSentAtMostOnce() const;
};

struct HttpResult {
    // Set when the request ended without an answer; the other fields are then empty.
    std::optional<HttpFailure> failure;
    int statusCode = 0;
    // The headers of the final answer (those of redirects are dropped).
    HttpHeaders headers;
    // The body as delivered, already decoded from gzip or deflate.
    std::string body;

    static HttpResult failed(HttpFailureKind kind, std::string detail = {});
};

// The body as UTF-8 text: converted from the character set the Content-Type
// names, read as UTF-8 when it names none. Bytes that are not valid in that
// character set (or a set we cannot convert) give the empty text, never a
// half-decoded one.
std::string decodeHttpText(std::string_view body, const HttpHeaders& headers);
// True when the body already is the text decodeHttpText makes of it (UTF-8, declared or
// assumed, and valid): a reader of a large answer can then take it as it is, without a copy.
bool isUtf8Text(std::string_view body, const HttpHeaders& headers);
