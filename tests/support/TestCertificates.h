/*
 * Generates two P-256 keys, builds a self-signed authority certificate from the first, then a
 * certificate for the second that the authority signs, all held in owning pointers. Each step
 * stops at the first failure and leaves the later members null, so callers check isValid() before
 * handing serverCertificate() and serverKey() to a server and authorityPem() to a client.
 */
#pragma once

// A certificate authority made for one test run, and a server certificate it signed for
// 127.0.0.1 and localhost, both valid for a day. Nothing is written to disk.

#include <QByteArray>
#include <memory>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

class TestCertificates
{
public:
    struct KeyDeleter
    {
        void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
    };
    struct CertificateDeleter
    {
        void operator()(X509* cert) const { X509_free(cert); }
    };
    using Key = std::unique_ptr<EVP_PKEY, KeyDeleter>;
    using Certificate = std::unique_ptr<X509, CertificateDeleter>;

    // Both keys are made in the initialiser list, before the body that signs with them; on any
    // failure the body returns early and isValid() reports false.
    TestCertificates()
        : m_authorityKey(EVP_EC_gen("P-256"))
        , m_serverKey(EVP_EC_gen("P-256"))
    {
        if (!m_authorityKey || !m_serverKey)
            return;
        // A null issuer makes make() use the new certificate as its own issuer, signed with the
        // authority key; serial 1 here, 2 for the server.
        m_authority
            = make(m_authorityKey.get(), "Harrowfinch test authority", nullptr, m_authorityKey.get(), 1,
                   {{NID_basic_constraints, "critical,CA:TRUE"},
                    {NID_key_usage, "critical,keyCertSign,cRLSign"},
                    {NID_subject_key_identifier, "hash"}});
        if (!m_authority)
            return;
        m_server = make(m_serverKey.get(), "127.0.0.1", m_authority.get(), m_authorityKey.get(), 2,
                        {{NID_basic_constraints, "critical,CA:FALSE"},
                         {NID_key_usage, "critical,digitalSignature"},
                         {NID_ext_key_usage, "serverAuth"},
                         {NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"},
                         {NID_authority_key_identifier, "keyid:always"}});
    }

    bool isValid() const { return m_authority && m_server; }
    X509* serverCertificate() const { return m_server.get(); }
    EVP_PKEY* serverKey() const { return m_serverKey.get(); }

    // The authority's certificate as PEM text, for the client to trust.
    QByteArray authorityPem() const
    {
        // The memory BIO collects the PEM text, and the unique_ptr frees it with BIO_free on every
        // return.
        std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
        if (!bio || !PEM_write_bio_X509(bio.get(), m_authority.get()))
            return {};
        char* data = nullptr;
        // data points into the BIO's own buffer, so QByteArray copies it before bio is freed.
        const long size = BIO_get_mem_data(bio.get(), &data);
        return QByteArray(data, size);
    }

private:
    struct Extension
    {
        int nid;
        const char* value;
    };

    // A certificate for key named commonName, signed by issuerKey as issuer (itself when null).
    static Certificate make(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey,
                            long serial, std::initializer_list<Extension> extensions)
    {
        Certificate cert(X509_new());
        // Version value 2 means X.509 v3, which extensions need; validity runs from an hour ago to
        // a day ahead.
        if (!cert || !X509_set_version(cert.get(), 2)
            || !ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial)
            || !X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600)
            || !X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600)
            || !X509_set_pubkey(cert.get(), key))
            return {};
        X509_NAME* name = X509_get_subject_name(cert.get());
        if (!X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                        reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0))
            return {};
        X509* signer = issuer ? issuer : cert.get();
        if (!X509_set_issuer_name(cert.get(), X509_get_subject_name(signer)))
            return {};
        X509V3_CTX context;
        X509V3_set_ctx_nodb(&context);
        // Tells the extension code which certificate is issuer and which is subject, so hash and
        // keyid values come from the right keys.
        X509V3_set_ctx(&context, signer, cert.get(), nullptr, nullptr, 0);
        for (const Extension& e : extensions) {
            X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, e.nid, e.value);
            const bool added = extension && X509_add_ext(cert.get(), extension, -1);
            // Freed whether or not it was added; X509_add_ext keeps its own copy.
            X509_EXTENSION_free(extension);
            if (!added)
                return {};
        }
        // Signing comes last because the signature covers every field set above.
        if (!X509_sign(cert.get(), issuerKey, EVP_sha256()))
            return {};
        return cert;
    }

    Key m_authorityKey;
    Key m_serverKey;
    Certificate m_authority;
    Certificate m_server;
};
