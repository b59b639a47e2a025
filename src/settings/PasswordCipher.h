#pragma once

#include <QByteArray>

#include <optional>

// The cipher of the stored passwords: 8 bytes of random salt, then the
// plaintext encrypted to exactly its own length. The key is the SHA-256 of
// the salt, the initial vector the AES-256 encryption of a zero block;
// whole blocks are AES-256-CBC, a final partial block is XORed with the
// encryption of the last ciphertext block. The key follows from the file,
// so a sealed password is only hidden from casual reading: the files that
// hold one are also written for their owner alone.
namespace PasswordCipher {

constexpr int kSaltSize = 8;

// Empty when no random salt could be had.
QByteArray seal(const QByteArray& plaintext);
// With a given salt, for fixed test vectors.
QByteArray sealWithSalt(const QByteArray& plaintext, const QByteArray& salt);
// Nothing for a sealed text shorter than its salt or a cipher failure.
std::optional<QByteArray> open(const QByteArray& sealed);

} // namespace PasswordCipher
