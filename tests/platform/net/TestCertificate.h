/*
 * Builds a P-256 key and a certificate signed with that same key in memory, writes both as PEM
 * files into a folder that must already exist, and returns their paths.
 */
#pragma once

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace platform::net {

// A self-signed certificate and its key as PEM files, for the https tests.
struct TestCertificate {
    std::filesystem::path certificateFile;
    std::filesystem::path keyFile;

    // subjectAltName is in OpenSSL's notation, e.g. "IP:127.0.0.1".
    static TestCertificate Write(const std::filesystem::path& folder, const std::string& subjectAltName) {
        EVP_PKEY* key = EVP_EC_gen("P-256");
        X509* certificate = X509_new();
        // The version field counts from zero, so 2 means X.509 v3, which extensions require.
        X509_set_version(certificate, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
        // Starting an hour in the past keeps the certificate valid at once for a clock that runs
        // slightly behind.
        X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
        X509_gmtime_adj(X509_getm_notAfter(certificate), 24 * 3600);
        X509_set_pubkey(certificate, key);
        X509_NAME* name = X509_get_subject_name(certificate);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("net test"), -1, -1, 0);
        // An issuer equal to the subject makes it self-issued. The name is copied, so its entry
        // has to be added first.
        X509_set_issuer_name(certificate, name);
        X509V3_CTX context;
        X509V3_set_ctx_nodb(&context);
        X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
        for (auto [nid, value] : {std::pair{NID_basic_constraints, "critical,CA:TRUE"},
                                  std::pair{NID_subject_alt_name, subjectAltName.c_str()}}) {
            X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
            // The certificate stores its own copy, so the extension is freed here.
            X509_add_ext(certificate, extension, -1);
            X509_EXTENSION_free(extension);
        }
        // The signature covers every field set above, so signing comes last.
        X509_sign(certificate, key, EVP_sha256());

        TestCertificate files{folder / "certificate.pem", folder / "key.pem"};
        FILE* out = std::fopen(files.certificateFile.c_str(), "w");
        PEM_write_X509(out, certificate);
        std::fclose(out);
        out = std::fopen(files.keyFile.c_str(), "w");
        // Without a cipher the key is written unencrypted and loads without a password.
        PEM_write_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr);
        std::fclose(out);
        X509_free(certificate);
        EVP_PKEY_free(key);
        return files;
    }
};

}  // namespace platform::net
