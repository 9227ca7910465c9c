/*
 * Maps a failure kind to a fixed phrase held in a string literal, so the caller can keep the
 * pointer and must not free it.
 */
#include "platform/net/HttpFailure.h"

const char* httpFailureKindName(HttpFailureKind kind)
{
    switch (kind) {
    case HttpFailureKind::ConnectionFailure: return "connection failed";
    case HttpFailureKind::RequestTimedOut: return "timed out";
    case HttpFailureKind::Authentication: return "authentication failed";
    case HttpFailureKind::RequestCancelled: return "cancelled";
    case HttpFailureKind::UnableToCreateRequest: return "cannot create request";
    case HttpFailureKind::InternalErrorWhileBuildingRequest: return "internal error building the request";
    case HttpFailureKind::InternalErrorWhileApplyingCredentials: return "internal error applying credentials";
    case HttpFailureKind::FileManagement: return "file-management error";
    case HttpFailureKind::TooMuchRedirection: return "too many redirects";
    case HttpFailureKind::UnhandledException: return "unhandled exception";
    case HttpFailureKind::Compression: return "compression error";
    }
    // Reached only by a number that matches no enumerator; without a default case, compilers can
    // warn when a new kind is missing above.
    return "unknown";
}
