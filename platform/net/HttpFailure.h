#pragma once
// Why a request ended without an HTTP answer. The numbers are part of the
// contract: the request centre maps them onto its table of failure texts, and
// anything it does not know maps to the empty text there. An HTTP error status
// (404, 500 ...) is never a failure: it is an answer.

#include <string>

enum class HttpFailureKind : int {
    ConnectionFailure = 1,  // no connection, refused, reset, TLS handshake or check failed
    RequestTimedOut = 2,  // nothing moved for the request's time-out
    Authentication = 3,  // the server or a proxy refused our credentials
    RequestCancelled = 4,  // cancelled by its owner or its queue
    UnableToCreateRequest = 5,  // the URL cannot be used (malformed, not http/https)
    InternalErrorWhileBuildingRequest = 6,  // a method or header that cannot be sent, a transfer that cannot be set up
    InternalErrorWhileApplyingCredentials = 7,  // reserved: this client applies no credentials of its own
    FileManagement = 8,  // the body could not be read or stored
    TooMuchRedirection = 9,  // more redirects than the request allows
    UnhandledException = 10,  // the client itself failed unexpectedly
    Compression = 11,  // a compressed answer could not be decoded
};

struct HttpFailure {
    HttpFailureKind kind;
    // A technical detail for logs (libcurl's own words); never shown to users.
    std::string detail;

    int code() const { return static_cast<int>(kind); }
};

// A short English name of the kind, for logs and test output.
const char* httpFailureKindName(HttpFailureKind kind);
