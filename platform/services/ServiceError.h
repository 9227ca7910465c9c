#pragma once
// What a service reports when it fails: a domain, a code within it and a text
// for the log (the platform's error object, reduced to what callers read).

#include <string>

struct ServiceError {
    std::string domain;
    int code = 0;
    std::string localizedDescription;

    std::string description() const
    {
        return "Error Domain=" + domain + " Code=" + std::to_string(code) + " \"" + localizedDescription + "\"";
    }
};
