#pragma once
// The peers' own throw-away certificate authority and the server certificate it signs for
// 127.0.0.1 and localhost, made on first start into <data>/tls/ (keys readable by the owner only)
// and reused afterwards. The client trusts ca.pem through its TRADEPORTAL_CA_FILE setting; no
// check of certificate or host is ever switched off on either side.

#include <string>

namespace peers {

struct TlsAuthority {
    std::string caFile;  // ca.pem: the authority's certificate
    std::string certFile;  // server.pem
    std::string keyFile;  // server.key

    // Loads the files from `folder` or makes all of them again when any is missing or unreadable.
    static TlsAuthority loadOrCreate(const std::string& folder);
};

}  // namespace peers
