/*
 * Checks PassCode's password file against the same scheme rebuilt with the openssl and iconv
 * tools. The SHA-256 of the salt is the AES-256 key, and the encryption of a zero block is the IV.
 * Whole 16-byte blocks go through CBC without padding, and a trailing partial block is XORed with
 * the encryption of the last cipher block, or of the IV when there is none. The file is the salt
 * followed by the cipher text. Further tests pin sizes, a fresh salt per save, and an empty
 * password for short input.
 */
#include "sender/PassCode.h"

#include <QProcess>
#include <QtTest>

namespace {

// The openssl and iconv commands, as an independent implementation of the
// file's scheme.
QByteArray runTool(const QString& program, const QStringList& arguments, const QByteArray& input)
{
    QProcess p;
    p.start(program, arguments);
    p.write(input);
    // Without closing the write channel the tool keeps waiting for input, and only the 30-second
    // wait would end it.
    p.closeWriteChannel();
    // If the tool cannot start, the output is empty, and the comparisons then fail instead of
    // passing.
    p.waitForFinished(30000);
    return p.readAllStandardOutput();
}

QByteArray aesEcb(const QByteArray& key, const QByteArray& block)
{
    // With -nopad, one 16-byte input block gives exactly one 16-byte output block. This is used
    // both for the IV and for the key stream of the tail.
    return runTool("openssl", {"enc", "-aes-256-ecb", "-nopad", "-K", QString::fromLatin1(key.toHex())}, block);
}

QByteArray expectedFile(const QByteArray& salt, const QByteArray& plain)
{
    const QByteArray key = runTool("openssl", {"dgst", "-sha256", "-binary"}, salt);
    const QByteArray iv = aesEcb(key, QByteArray(16, '\0'));
    // For "correct horse battery", 21 bytes, this gives 16 whole bytes and 5 bytes for the tail.
    const qsizetype whole = plain.size() / 16 * 16;
    QByteArray cipher;
    if (whole > 0)
        cipher = runTool("openssl",
                         {"enc", "-aes-256-cbc", "-nopad", "-K", QString::fromLatin1(key.toHex()), "-iv",
                          QString::fromLatin1(iv.toHex())},
                         plain.left(whole));
    if (whole < plain.size()) {
        // The tail uses at most 15 bytes of this one block. For "abc" there is no whole block, so
        // the IV itself is encrypted.
        const QByteArray stream = aesEcb(key, whole > 0 ? cipher.right(16) : iv);
        for (qsizetype i = whole; i < plain.size(); ++i)
            cipher += char(plain.at(i) ^ stream.at(i - whole));
    }
    // With the 8-byte salt, "abc" gives an 11-byte file, the size sizesAndSalt expects.
    return salt + cipher;
}

} // namespace

class TestPassCode : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void matchesAnIndependentImplementation_data();
    void matchesAnIndependentImplementation();
    void sizesAndSalt();
    void unreadableFilesGiveNoPassword();
};

void TestPassCode::matchesAnIndependentImplementation_data()
{
    QTest::addColumn<QString>("password");
    QTest::newRow("three characters") << "abc";
    QTest::newRow("one whole block") << "0123456789abcdef";
    QTest::newRow("a block and a part") << "correct horse battery";
    QTest::newRow("two blocks and blanks around") << "  0123456789abcdef0123456789ABCDEF\t";
    QTest::newRow("code page 932") << QStringLiteral("パスワード①ｶﾀｶﾅ");
}

void TestPassCode::matchesAnIndependentImplementation()
{
    QFETCH(QString, password);
    const QByteArray salt = QByteArray::fromHex("0123456789abcdef");
    // The password is trimmed before conversion, so the blanks and tab in the "two blocks" row are
    // never encrypted, and decryption returns the trimmed text.
    const QByteArray plain = runTool("iconv", {"-f", "UTF-8", "-t", "CP932"}, password.trimmed().toUtf8());
    // Empty output means iconv failed or could not run, which would otherwise compare two wrong
    // files.
    QVERIFY(!plain.isEmpty());
    // The fixed salt makes the output comparable. Encrypt_PassCode picks its own salt, as the
    // inequality in sizesAndSalt shows.
    const QByteArray file = PassCode::encryptWithSalt(password, salt);
    QCOMPARE(file.toHex(), expectedFile(salt, plain).toHex());
    QCOMPARE(PassCode::Decrypt_PassCode(file), password.trimmed());
}

void TestPassCode::sizesAndSalt()
{
    // The file is 8 salt bytes plus cipher text as long as the plain text, so 3 bytes give 11 and
    // 16 bytes give 24.
    QCOMPARE(PassCode::Encrypt_PassCode("abc").size(), 11);
    QCOMPARE(PassCode::Encrypt_PassCode("0123456789abcdef").size(), 24);
    const QByteArray blanks = PassCode::Encrypt_PassCode("   ");
    // Three blanks trim to nothing, so the file holds only the salt.
    QCOMPARE(blanks.size(), 8);
    QCOMPARE(PassCode::Decrypt_PassCode(blanks), QString());
    const QByteArray first = PassCode::Encrypt_PassCode("secret");
    const QByteArray second = PassCode::Encrypt_PassCode("secret");
    QVERIFY(first != second); // a new salt on every save
    QCOMPARE(PassCode::Decrypt_PassCode(first), QStringLiteral("secret"));
    QCOMPARE(PassCode::Decrypt_PassCode(second), QStringLiteral("secret"));
}

void TestPassCode::unreadableFilesGiveNoPassword()
{
    // Seven bytes are shorter than the salt, and eight bytes are the salt with nothing after it.
    // Each case, like empty input, gives an empty password.
    QCOMPARE(PassCode::Decrypt_PassCode(QByteArray()), QString());
    QCOMPARE(PassCode::Decrypt_PassCode("1234567"), QString());
    QCOMPARE(PassCode::Decrypt_PassCode("12345678"), QString());
}

QTEST_APPLESS_MAIN(TestPassCode)
#include "tst_PassCode.moc"
