#pragma once

#include <QByteArray>

// Ed25519 signatures, checked with the system's OpenSSL.
namespace Ed25519 {

inline constexpr int PublicKeySize = 32;
inline constexpr int SignatureSize = 64;

// True only when `signature` is a valid signature of exactly `message` made
// with the private half of `publicKey` (the raw 32-byte key). Keys and
// signatures of the wrong size are false.
bool verify(const QByteArray& publicKey, const QByteArray& signature, const QByteArray& message);

} // namespace Ed25519
