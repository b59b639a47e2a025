/*
 * Seals and opens stored passwords with one AES-256 block cipher, keyed by the SHA-256 of the
 * salt, driven by hand instead of through a library mode. crypt chains whole blocks CBC-style and
 * XORs any trailing bytes with one more block of keystream, so the output is as long as the input.
 * seal draws a random salt, sealWithSalt puts the salt in front of crypt's output, and open splits
 * the salt off again and runs crypt in the decrypting direction. An OpenSSL failure ends in an
 * empty array or std::nullopt, never in partial output.
 */
#include "settings/PasswordCipher.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <array>

namespace PasswordCipher {

namespace {

using Block = std::array<unsigned char, 16>;

// One AES-256 block encryption (ECB of a single block): CBC and the final
// partial block are put together here, since the file's scheme is not one
// of OpenSSL's modes.
class BlockCipher
{
public:
    explicit BlockCipher(const QByteArray& salt)
    {
        unsigned char key[SHA256_DIGEST_LENGTH];
        SHA256(reinterpret_cast<const unsigned char*>(salt.constData()), size_t(salt.size()), key);
        m_ctx = EVP_CIPHER_CTX_new();
        // Padding is off so that each 16-byte update yields exactly 16 bytes; any failure here
        // leaves m_ok false and crypt gives up at once.
        m_ok = m_ctx && EVP_EncryptInit_ex(m_ctx, EVP_aes_256_ecb(), nullptr, key, nullptr) == 1
            && EVP_CIPHER_CTX_set_padding(m_ctx, 0) == 1;
    }
    ~BlockCipher() { EVP_CIPHER_CTX_free(m_ctx); }
    BlockCipher(const BlockCipher&) = delete;
    BlockCipher& operator=(const BlockCipher&) = delete;

    bool ok() const { return m_ok; }
    // A failed or short update clears m_ok for good and still returns a block, so crypt checks
    // ok() once at the end instead of after every block.
    Block encrypt(const Block& in)
    {
        Block out{};
        int length = 0;
        if (EVP_EncryptUpdate(m_ctx, out.data(), &length, in.data(), 16) != 1 || length != 16)
            m_ok = false;
        return out;
    }

private:
    EVP_CIPHER_CTX* m_ctx = nullptr;
    bool m_ok = false;
};

// encrypt: true for the file, false to read it back.
std::optional<QByteArray> crypt(const QByteArray& in, const QByteArray& salt, bool encrypt)
{
    BlockCipher cipher(salt);
    if (!cipher.ok())
        return std::nullopt;
    // The chaining value starts as the encryption of a zero block. It is the same in both
    // directions because both build it with this encrypting context.
    Block previous = cipher.encrypt(Block{});
    QByteArray out(in.size(), '\0');
    // whole rounds down to a multiple of 16. For 37 input bytes it is 32, giving two chained
    // blocks and a 5-byte tail; below 16 bytes it is 0 and only the tail step runs.
    const qsizetype whole = in.size() / 16 * 16;
    for (qsizetype at = 0; at < whole; at += 16) {
        Block block;
        for (int i = 0; i < 16; ++i)
            block[i] = uchar(in.at(at + i));
        // Sealing: each output block is the encryption of the input XOR previous, and that output
        // becomes the next previous.
        if (encrypt) {
            for (int i = 0; i < 16; ++i)
                block[i] ^= previous[i];
            previous = cipher.encrypt(block);
            for (int i = 0; i < 16; ++i)
                out[at + i] = char(previous[i]);
        } else {
            // CBC decryption needs the inverse cipher; the ciphertext block
            // is kept as the next chaining value.
            EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
            unsigned char key[SHA256_DIGEST_LENGTH];
            // The decrypting key is derived from the salt exactly as in BlockCipher, so both
            // directions use the same key.
            SHA256(reinterpret_cast<const unsigned char*>(salt.constData()), size_t(salt.size()), key);
            Block plain{};
            int length = 0;
            const bool ok = ctx && EVP_DecryptInit_ex(ctx, EVP_aes_256_ecb(), nullptr, key, nullptr) == 1
                && EVP_CIPHER_CTX_set_padding(ctx, 0) == 1
                && EVP_DecryptUpdate(ctx, plain.data(), &length, block.data(), 16) == 1 && length == 16;
            EVP_CIPHER_CTX_free(ctx);
            // A failed decryption ends the whole call with nothing, so no half-filled buffer is
            // returned.
            if (!ok)
                return std::nullopt;
            for (int i = 0; i < 16; ++i)
                out[at + i] = char(plain[i] ^ previous[i]);
            previous = block;
        }
    }
    if (whole < in.size()) {
        // The tail's keystream is the encryption of previous, which is the last ciphertext block
        // in both directions, or the initial vector when there is no whole block. The same XOR
        // therefore seals and opens. With 37 bytes, bytes 32 to 36 are XORed with stream[0] to
        // stream[4].
        const Block stream = cipher.encrypt(previous);
        for (qsizetype i = whole; i < in.size(); ++i)
            out[i] = char(uchar(in.at(i)) ^ stream[size_t(i - whole)]);
    }
    // Catches a failure latched by any BlockCipher::encrypt call, including the initial-vector and
    // tail steps.
    if (!cipher.ok())
        return std::nullopt;
    return out;
}

} // namespace

QByteArray sealWithSalt(const QByteArray& plaintext, const QByteArray& salt)
{
    const std::optional<QByteArray> cipher = crypt(plaintext, salt, true);
    // The result is the salt followed by a ciphertext as long as the plaintext: with the 8-byte
    // salt, 20 plaintext bytes give 28. It is empty when the cipher fails.
    return cipher ? salt + *cipher : QByteArray();
}

QByteArray seal(const QByteArray& plaintext)
{
    QByteArray salt(kSaltSize, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), kSaltSize) != 1)
        return QByteArray();
    return sealWithSalt(plaintext, salt);
}

std::optional<QByteArray> open(const QByteArray& sealed)
{
    // A sealed text of exactly kSaltSize bytes holds an empty plaintext and opens to an empty
    // array.
    if (sealed.size() < kSaltSize)
        return std::nullopt;
    return crypt(sealed.mid(kSaltSize), sealed.left(kSaltSize), false);
}

} // namespace PasswordCipher
