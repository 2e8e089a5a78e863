#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <openssl/evp.h>

// A fresh Ed25519 key pair for the tests, and feeds signed with it.
class TestSigner {
public:
    TestSigner()
        : m_key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), &EVP_PKEY_free)
    {
    }

    // The public key as the information dictionary holds it.
    QString publicKey() const
    {
        QByteArray raw(32, '\0');
        size_t length = size_t(raw.size());
        EVP_PKEY_get_raw_public_key(m_key.get(), reinterpret_cast<unsigned char*>(raw.data()), &length);
        return QString::fromLatin1(raw.toBase64());
    }

    QByteArray sign(const QByteArray& message) const
    {
        const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
        EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, m_key.get());
        QByteArray signature(64, '\0');
        size_t length = size_t(signature.size());
        EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(message.constData()), size_t(message.size()));
        return signature;
    }

    // A feed whose first line signs the payload.
    QByteArray feed(const QByteArray& payload) const { return sign(payload).toBase64() + '\n' + payload; }

    static QByteArray release(const QByteArray& version)
    {
        return "{\"version\": \"" + version
            + "\", \"url\": \"https://brindlewick.example/download\", \"notes\": \"Faster.\"}";
    }

private:
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> m_key;
};
