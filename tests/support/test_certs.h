#pragma once
// Throwaway certificates for the https tests: a certificate authority, and server certificates
// it signs for the names a test chooses, written as PEM files. Made with OpenSSL in a few
// milliseconds (P-256 keys), valid from an hour ago for a day.
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

namespace zk::test {

class TestCa {
public:
    // A new authority named `name`.
    explicit TestCa(const std::string& name) : key_(newKey()), cert_(X509_new(), X509_free) {
        fill(cert_.get(), name, X509_get_subject_name(cert_.get()), key_.get());
        extend(cert_.get(), cert_.get(), NID_basic_constraints, "critical,CA:TRUE");
        extend(cert_.get(), cert_.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
        if (!X509_sign(cert_.get(), key_.get(), EVP_sha256())) throw std::runtime_error("sign CA");
    }

    // Writes the authority's certificate to `path`: what a client is told to trust.
    void writeCert(const std::string& path) const { writeX509(path, cert_.get()); }

    // A server certificate for `altNames` (e.g. "IP:127.0.0.1,DNS:localhost"), signed by this
    // authority, and its key: written to `certPath` and `keyPath`.
    void issue(const std::string& altNames, const std::string& certPath, const std::string& keyPath) const {
        Key key = newKey();
        std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), X509_free);
        fill(cert.get(), "zellik test server", X509_get_subject_name(cert_.get()), key.get());
        extend(cert.get(), cert_.get(), NID_subject_alt_name, altNames.c_str());
        extend(cert.get(), cert_.get(), NID_basic_constraints, "critical,CA:FALSE");
        extend(cert.get(), cert_.get(), NID_ext_key_usage, "serverAuth");
        if (!X509_sign(cert.get(), key_.get(), EVP_sha256())) throw std::runtime_error("sign server");
        writeX509(certPath, cert.get());
        FILE* f = std::fopen(keyPath.c_str(), "w");
        if (!f || !PEM_write_PrivateKey(f, key.get(), nullptr, nullptr, 0, nullptr, nullptr))
            throw std::runtime_error("write key");
        std::fclose(f);
    }

private:
    using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

    static Key newKey() {
        Key k(EVP_EC_gen("P-256"), EVP_PKEY_free);
        if (!k) throw std::runtime_error("key");
        return k;
    }

    static void fill(X509* c, const std::string& cn, X509_NAME* issuer, EVP_PKEY* key) {
        static long serial = 1;
        X509_set_version(c, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(c), serial++);
        X509_gmtime_adj(X509_getm_notBefore(c), -3600);
        X509_gmtime_adj(X509_getm_notAfter(c), 86400);
        X509_NAME* n = X509_get_subject_name(c);
        X509_NAME_add_entry_by_txt(n, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn.c_str()), -1, -1, 0);
        X509_set_issuer_name(c, issuer == X509_get_subject_name(c) ? n : issuer);
        X509_set_pubkey(c, key);
    }

    static void extend(X509* c, X509* issuer, int nid, const char* value) {
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        X509V3_set_ctx(&ctx, issuer, c, nullptr, nullptr, 0);
        X509_EXTENSION* e = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
        if (!e || !X509_add_ext(c, e, -1)) throw std::runtime_error("extension");
        X509_EXTENSION_free(e);
    }

    static void writeX509(const std::string& path, X509* c) {
        FILE* f = std::fopen(path.c_str(), "w");
        if (!f || !PEM_write_X509(f, c)) throw std::runtime_error("write certificate");
        std::fclose(f);
    }

    Key key_;
    std::unique_ptr<X509, decltype(&X509_free)> cert_;
};

}  // namespace zk::test
