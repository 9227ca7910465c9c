/*
 * Keeps two RSA key pairs as PEM files in one folder and hands them out as bare Base64 texts. Each
 * pair is read from its file or generated by loadOrCreatePair, then describe writes both halves to
 * memory as PEM and strips the marker lines. The OpenSSL handles live only during the load; the
 * result holds plain strings.
 */
#include "peers/PaymentKeys.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace peers {
namespace {

struct PkeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct BioFree {
    void operator()(BIO* b) const { BIO_free(b); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

std::string bioText(BIO* bio)
{
    char* data = nullptr;
    long n = BIO_get_mem_data(bio, &data);
    // The bytes still belong to the BIO, so they are copied out before the caller frees it.
    return std::string(data, static_cast<size_t>(n));
}

// The Base64 body of a PEM text: its lines without the markers, joined.
std::string pemBody(const std::string& pem)
{
    std::istringstream in(pem);
    std::string line, out;
    while (std::getline(in, line))
        if (line.rfind("-----", 0) != 0)
            out += line;
    return out;
}

// A file that is missing, cannot be opened or holds no readable private key leads to a new pair,
// which replaces the file.
Pkey loadOrCreatePair(const std::filesystem::path& file)
{
    if (std::filesystem::exists(file)) {
        std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(file.c_str(), "r"), &std::fclose);
        if (f) {
            Pkey key(PEM_read_PrivateKey(f.get(), nullptr, nullptr, nullptr));
            if (key)
                return key;
        }
    }
    Pkey key(EVP_RSA_gen(1024));
    if (!key)
        throw std::runtime_error("cannot generate an RSA key");
    std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
    // The traditional writer gives the PKCS#1 form promised in the header;
    // PEM_write_bio_PrivateKey would give PKCS#8.
    PEM_write_bio_PrivateKey_traditional(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    std::filesystem::path tmp = file;
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << bioText(bio.get());
    }
    ::chmod(tmp.c_str(), 0600);
    // The rename within one folder swaps the file in one step, so a reader never meets a
    // half-written key under the final name.
    std::filesystem::rename(tmp, file);
    return key;
}

void describe(EVP_PKEY* key, std::string& privateBody, std::string& publicBody)
{
    std::unique_ptr<BIO, BioFree> priv(BIO_new(BIO_s_mem()));
    PEM_write_bio_PrivateKey_traditional(priv.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
    privateBody = pemBody(bioText(priv.get()));
    std::unique_ptr<BIO, BioFree> pub(BIO_new(BIO_s_mem()));
    PEM_write_bio_PUBKEY(pub.get(), key);
    publicBody = pemBody(bioText(pub.get()));
}

}  // namespace

PaymentKeys PaymentKeys::loadOrCreate(const std::string& folder)
{
    std::filesystem::create_directories(folder);
    ::chmod(folder.c_str(), 0700);
    PaymentKeys keys;
    Pkey merchant = loadOrCreatePair(std::filesystem::path(folder) / "merchant.pem");
    Pkey payClient = loadOrCreatePair(std::filesystem::path(folder) / "payclient.pem");
    describe(merchant.get(), keys.merchantPrivateKey, keys.merchantPublicKey);
    describe(payClient.get(), keys.payClientPrivateKey, keys.payClientPublicKey);
    return keys;
}

}  // namespace peers
