/*
 * Keeps a small certificate chain on disk: a self-signed authority and one server certificate
 * signed by it. Loading first tries to parse the three files and returns their paths if that
 * works. Otherwise it makes two fresh keys, builds the authority's certificate, signs the server's
 * with it, and writes the results out. Failures along the way are thrown as exceptions, and the
 * smart pointers release the OpenSSL objects and open files.
 */
#include "peers/TlsAuthority.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>

namespace peers {
namespace {

struct KeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct X509Free {
    void operator()(X509* x) const { X509_free(x); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, X509Free>;
using File = std::unique_ptr<FILE, int (*)(FILE*)>;

// The context gives OpenSSL both certificates because values such as "hash" and "keyid:always" are
// computed from their keys and extensions, not taken literally.
void addExtension(X509* cert, X509* issuer, int nid, const char* value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext)
        throw std::runtime_error("peers: cannot make a certificate extension");
    // X509_add_ext stores a copy, at the end of the list for -1, so the original is still freed
    // here.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// A null issuer makes the certificate self-signed: it names itself as issuer and is signed with
// its own key.
Cert makeCertificate(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey, long serial, bool ca)
{
    Cert cert(X509_new());
    // The field counts from zero, so 2 means X.509 version 3, the version that allows extensions.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
    // Starting an hour in the past tolerates a peer whose clock runs slightly behind; the end is
    // 825 days from now.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 60L * 60 * 24 * 825);
    // Has to come before the extensions, since the subject key identifier is a hash of this key.
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("peers test"), -1, -1,
                               0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    X509* signer = issuer ? issuer : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
    if (ca) {
        addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
        addExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
    } else {
        addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(cert.get(), signer, NID_key_usage, "critical,digitalSignature,keyEncipherment");
        addExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
        // Clients match the host they dialled against these entries, and an address needs an IP
        // entry, not a DNS one.
        addExtension(cert.get(), signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
        // Taken from the issuer's subject key identifier, so the authority must already carry that
        // extension.
        addExtension(cert.get(), signer, NID_authority_key_identifier, "keyid:always");
    }
    // Signing comes last because the signature covers all the fields and extensions set above.
    if (!X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256()))
        throw std::runtime_error("peers: cannot sign a certificate");
    return cert;
}

// Written beside, then renamed, so a half-written file is never taken for a good one.
void writePem(const std::filesystem::path& path, bool secret, const std::function<int(FILE*)>& write)
{
    std::filesystem::path tmp = path;
    tmp += ".tmp";
    File f(std::fopen(tmp.c_str(), "w"), &std::fclose);
    if (!f)
        throw std::runtime_error("peers: cannot write " + tmp.string());
    // The mode is narrowed while the file is still empty, before the key is written into it.
    if (secret)
        ::chmod(tmp.c_str(), 0600);
    if (!write(f.get()))
        throw std::runtime_error("peers: cannot write " + tmp.string());
    // Closing flushes the buffered text, so the file is complete before it takes its final name.
    f.reset();
    std::filesystem::rename(tmp, path);
}

// Parses each file instead of testing that it exists, so a truncated PEM also counts as
// unreadable.
bool readable(const TlsAuthority& tls)
{
    for (const auto& file : {tls.caFile, tls.certFile})
        if (File f(std::fopen(file.c_str(), "r"), &std::fclose);
            !f || !Cert(PEM_read_X509(f.get(), nullptr, nullptr, nullptr)))
            return false;
    File f(std::fopen(tls.keyFile.c_str(), "r"), &std::fclose);
    return f && Key(PEM_read_PrivateKey(f.get(), nullptr, nullptr, nullptr));
}

}  // namespace

TlsAuthority TlsAuthority::loadOrCreate(const std::string& folder)
{
    std::filesystem::path dir(folder);
    std::filesystem::create_directories(dir);
    ::chmod(dir.c_str(), 0700);
    TlsAuthority tls{(dir / "ca.pem").string(), (dir / "server.pem").string(), (dir / "server.key").string()};
    // One bad file means remaking all three: without the authority's private key, a new server
    // certificate could not be signed under the old ca.pem.
    if (readable(tls))
        return tls;

    Key caKey(EVP_EC_gen("P-256"));
    Key serverKey(EVP_EC_gen("P-256"));
    if (!caKey || !serverKey)
        throw std::runtime_error("peers: cannot make TLS keys");
    Cert ca = makeCertificate(caKey.get(), "peers throw-away CA", nullptr, nullptr, 1, true);
    // The authority must be finished first, as its name and key identifier are copied in here.
    // Serials 1 and 2 keep the two certificates distinct under the same issuer name.
    Cert server = makeCertificate(serverKey.get(), "127.0.0.1", ca.get(), caKey.get(), 2, false);
    // The authority's key is not kept: nothing is ever signed with it again.
    writePem(tls.keyFile, true,
             [&](FILE* f) { return PEM_write_PrivateKey(f, serverKey.get(), nullptr, nullptr, 0, nullptr, nullptr); });
    writePem(tls.certFile, false, [&](FILE* f) { return PEM_write_X509(f, server.get()); });
    // On a first start, stopping before this write leaves ca.pem missing, so the next start makes
    // the whole set again.
    writePem(tls.caFile, false, [&](FILE* f) { return PEM_write_X509(f, ca.get()); });
    return tls;
}

}  // namespace peers
