#include "sender/PassCode.h"

#include "base/TextLines.h"
#include "reading/Charsets.h"
#include "settings/ListFiles.h"

#include <QDir>

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <iconv.h>

#include <array>
#include <optional>

namespace PassCode {

namespace {

using Block = std::array<unsigned char, 16>;
constexpr int kSaltSize = 8;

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
        m_ok = m_ctx && EVP_EncryptInit_ex(m_ctx, EVP_aes_256_ecb(), nullptr, key, nullptr) == 1
            && EVP_CIPHER_CTX_set_padding(m_ctx, 0) == 1;
    }
    ~BlockCipher() { EVP_CIPHER_CTX_free(m_ctx); }
    BlockCipher(const BlockCipher&) = delete;
    BlockCipher& operator=(const BlockCipher&) = delete;

    bool ok() const { return m_ok; }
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
    Block previous = cipher.encrypt(Block{});
    QByteArray out(in.size(), '\0');
    const qsizetype whole = in.size() / 16 * 16;
    for (qsizetype at = 0; at < whole; at += 16) {
        Block block;
        for (int i = 0; i < 16; ++i)
            block[i] = uchar(in.at(at + i));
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
            SHA256(reinterpret_cast<const unsigned char*>(salt.constData()), size_t(salt.size()), key);
            Block plain{};
            int length = 0;
            const bool ok = ctx && EVP_DecryptInit_ex(ctx, EVP_aes_256_ecb(), nullptr, key, nullptr) == 1
                && EVP_CIPHER_CTX_set_padding(ctx, 0) == 1
                && EVP_DecryptUpdate(ctx, plain.data(), &length, block.data(), 16) == 1 && length == 16;
            EVP_CIPHER_CTX_free(ctx);
            if (!ok)
                return std::nullopt;
            for (int i = 0; i < 16; ++i)
                out[at + i] = char(plain[i] ^ previous[i]);
            previous = block;
        }
    }
    if (whole < in.size()) {
        const Block stream = cipher.encrypt(previous);
        for (qsizetype i = whole; i < in.size(); ++i)
            out[i] = char(uchar(in.at(i)) ^ stream[size_t(i - whole)]);
    }
    if (!cipher.ok())
        return std::nullopt;
    return out;
}

// Code page 932 through glibc's iconv; a character it lacks becomes "?",
// as the Windows conversion does.
QByteArray toCp932(const QString& text)
{
    QByteArray out;
    iconv_t cd = iconv_open("CP932", "UTF-8");
    if (cd == iconv_t(-1))
        return text.toLatin1();
    for (qsizetype i = 0; i < text.size(); ++i) {
        qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        QByteArray utf8 = text.mid(i, length).toUtf8();
        i += length - 1;
        char* in = utf8.data();
        size_t inLeft = size_t(utf8.size());
        char buffer[8];
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) == size_t(-1))
            out += '?';
        else
            out.append(buffer, outPtr - buffer);
    }
    iconv_close(cd);
    return out;
}

} // namespace

QByteArray encryptWithSalt(const QString& password, const QByteArray& salt)
{
    const std::optional<QByteArray> cipher = crypt(toCp932(trimmedOfControls(password)), salt, true);
    return cipher ? salt + *cipher : QByteArray();
}

QByteArray Encrypt_PassCode(const QString& password)
{
    QByteArray salt(kSaltSize, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), kSaltSize) != 1)
        return QByteArray();
    return encryptWithSalt(password, salt);
}

QString Decrypt_PassCode(const QByteArray& file)
{
    if (file.size() < kSaltSize)
        return QString();
    const std::optional<QByteArray> plain = crypt(file.mid(kSaltSize), file.left(kSaltSize), false);
    if (!plain)
        return QString();
    return Charsets::decodeWithIconvName(*plain, "CP932", "CP932");
}

QString readPasswordFile(const QString& appDataFolder)
{
    bool unreadable = false;
    const QByteArray file
        = ListFiles::loadBytes(QDir(appDataFolder).filePath(ListFileNames::SMTPPassCode), &unreadable);
    return unreadable ? QString() : Decrypt_PassCode(file);
}

bool writePasswordFile(const QString& appDataFolder, const QString& password)
{
    return ListFiles::saveBytes(QDir(appDataFolder).filePath(ListFileNames::SMTPPassCode), Encrypt_PassCode(password));
}

} // namespace PassCode
