/*
 * Checks a signature through OpenSSL's EVP interface: raw bytes become a key, the key sets up a
 * context, and one call judges the message. A failed step gives false, just like a mismatch.
 */
#include "Brindlewick/shell/update/Ed25519.h"

#include <memory>
#include <openssl/evp.h>

namespace Ed25519 {

bool verify(const QByteArray& publicKey, const QByteArray& signature, const QByteArray& message)
{
    // Must come first: the key is read below with the constant size, beyond the end of a shorter
    // array.
    if (publicKey.size() != PublicKeySize || signature.size() != SignatureSize)
        return false;
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                    reinterpret_cast<const unsigned char*>(publicKey.constData()), PublicKeySize),
        &EVP_PKEY_free);
    if (!key)
        return false;
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // Compared with 1 because OpenSSL may report failure as a negative number, which would count
    // as true.
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // Ed25519 signs the message itself in one pass, never a digest of it.
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                            size_t(signature.size()), reinterpret_cast<const unsigned char*>(message.constData()),
                            size_t(message.size()))
        == 1;
}

} // namespace Ed25519
