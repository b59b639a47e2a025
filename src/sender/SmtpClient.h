#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// What one connection to the SMTP server needs.
struct SmtpSettings
{
    QString host = QStringLiteral("localhost");
    QString port = QStringLiteral("25"); // text, as typed
    QString user;                        // empty: no authentication
    QString password;
    // The server's certificate is checked against the system's trust store
    // and the host name. caFile: a PEM file to trust instead (a server with
    // a private certificate); verify false: no check at all.
    QString caFile;
    bool verify = true;
    int timeoutSeconds = 120;

    // The parameter-table row naming the certificate rule for the server.
    // A password never goes over a connection without TLS, unless the
    // server is on this machine or the parameter-table row allows it.
    bool allowPlainPassword = false;
    bool loopbackIsSafe = true; // a server on the loopback address may take it plain
    static inline const QString PlainPasswordKey = QStringLiteral("SMTP_PlainPassword");
    // Its value "Allow" (any case) allows it; anything else does not.
    void setPlainPasswordSetting(const QString& value)
    {
        allowPlainPassword = value.trimmed().compare(QLatin1String("Allow"), Qt::CaseInsensitive) == 0;
    }
    bool passwordMayGoPlain() const;

    static inline const QString CertificateKey = QStringLiteral("SMTP_CAFile");
    // Its value: a PEM file to trust, "NoVerify" (any case) for no check,
    // empty for the system's trust store.
    void setCertificateSetting(const QString& value)
    {
        const QString v = value.trimmed();
        verify = v.compare(QLatin1String("NoVerify"), Qt::CaseInsensitive) != 0;
        caFile = verify ? v : QString();
    }
};

struct SmtpOutcome
{
    bool ok = false;
    QString error; // libcurl's text and the server's last reply
    // Set by the send run: the message went in UTF-8 because ISO-2022-JP
    // could not carry its text.
    bool inUtf8 = false;
};

// One message over its own connection, through libcurl. TLS by port: 25
// STARTTLS required, 465 TLS from the first byte, 587 STARTTLS when
// offered, any other port plain; TLS 1.2 or newer. AUTH LOGIN when a user
// is set and the server offers LOGIN; otherwise the message goes without
// authentication. With a user set, STARTTLS is required on every port
// unless the password may go plain. Every reply, the one to the closing
// QUIT included, is awaited at most the timeout.
namespace SmtpClient {

enum class TlsMode { StartTlsRequired, Implicit, StartTlsIfOffered, None };
TlsMode tlsModeForPort(int port);
// localhost, 127.0.0.0/8, ::1.
bool isLoopbackHost(const QString& host);
// Why libcurl's code means a message was not sent, as the user is told.
QString failureReason(int curlCode);

// pump: called while the transfer runs, so that a window stays usable.
SmtpOutcome send(const SmtpSettings& settings, const QByteArray& envelopeFrom, const QByteArray& envelopeTo,
                 const QByteArray& message, const std::function<void()>& pump = {});

} // namespace SmtpClient
