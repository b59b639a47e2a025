/*
 * Sends one message to one recipient over SMTP with libcurl. send checks the port, runs one
 * attempt, and may run a second attempt without a login; attempt picks TLS from the port, records
 * each server reply through libcurl's debug callback, and drives the transfer through the multi
 * interface so that the caller's pump keeps running. On failure the Japanese reason comes first,
 * then libcurl's error and the server's last refusal.
 */
#include "sender/SmtpClient.h"

#include "sender/SenderTexts.h"

#include <curl/curl.h>

#include <QRegularExpression>
#include <QStringList>

#include <mutex>

namespace SmtpClient {

namespace {

void initialiseCurl()
{
    static std::once_flag once;
    // std::call_once runs libcurl's global initialisation once per process, even when send is
    // reached from several threads.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Upload
{
    // A reference: the message must outlive the transfer, and attempt holds it for the whole call.
    const QByteArray& bytes;
    qsizetype at = 0;
};

// libcurl's read callback copies up to size*count bytes from the current offset and advances it;
// once all bytes are out it returns 0, which ends the upload. A 10000-byte message with 16384
// bytes of room gives 10000, then 0.
size_t readMessage(char* buffer, size_t size, size_t count, void* user)
{
    auto* upload = static_cast<Upload*>(user);
    const size_t room = size * count;
    const size_t left = size_t(upload->bytes.size() - upload->at);
    const size_t n = std::min(room, left);
    memcpy(buffer, upload->bytes.constData() + upload->at, n);
    upload->at += qsizetype(n);
    return n;
}

// The server's replies, for the capabilities and the last word on a failure.
struct Transcript
{
    QStringList replies;
    bool offersAuth() const
    {
        // mid(4) skips the three-digit code and its separator: "250-AUTH PLAIN LOGIN" becomes
        // "AUTH PLAIN LOGIN".
        for (const QString& line : replies)
            if (line.mid(4).startsWith(QLatin1String("AUTH"), Qt::CaseInsensitive))
                return true;
        return false;
    }
    bool offersLogin() const
    {
        for (const QString& line : replies) {
            const QString rest = line.mid(4);
            // Splitting on spaces and '=' accepts both "AUTH PLAIN LOGIN" and "AUTH=LOGIN"; each
            // word is compared whole, ignoring case.
            if (rest.startsWith(QLatin1String("AUTH"), Qt::CaseInsensitive)
                && rest.split(QRegularExpression(QStringLiteral("[ =]")), Qt::SkipEmptyParts)
                       .contains(QStringLiteral("LOGIN"), Qt::CaseInsensitive))
                return true;
        }
        return false;
    }
    // The server's last refusal (a 4xx or 5xx reply), else its last word.
    QString last() const
    {
        // Scans from the end, so the latest 4xx or 5xx reply wins over earlier ones.
        for (qsizetype i = replies.size() - 1; i >= 0; --i)
            if (replies.at(i).startsWith(u'4') || replies.at(i).startsWith(u'5'))
                return replies.at(i);
        return replies.isEmpty() ? QString() : replies.last();
    }
};

int recordReply(CURL*, curl_infotype type, char* data, size_t size, void* user)
{
    // Only incoming header data is kept, which for SMTP is the server's reply lines; each is
    // trimmed, empty ones are dropped, and at most 1000 are kept. The callback must return 0.
    if (type == CURLINFO_HEADER_IN) {
        auto* transcript = static_cast<Transcript*>(user);
        const QString line = QString::fromUtf8(data, qsizetype(size)).trimmed();
        if (!line.isEmpty() && transcript->replies.size() < 1000)
            transcript->replies << line;
    }
    return 0;
}

struct Attempt
{
    CURLcode code = CURLE_OK;
    QString error;
    Transcript transcript;
};

Attempt attempt(const SmtpSettings& s, int port, bool authenticate, const QByteArray& from, const QByteArray& to,
                const QByteArray& message, const std::function<void()>& pump)
{
    Attempt result;
    CURL* curl = curl_easy_init();
    if (!curl) {
        result.code = CURLE_FAILED_INIT;
        return result;
    }
    const TlsMode mode = tlsModeForPort(port);
    QString host = s.host.trimmed();
    // An IPv6 literal is bracketed so its colons are not read as the port: "::1" becomes "[::1]";
    // a host already in brackets is left alone.
    if (host.contains(u':') && !host.startsWith(u'['))
        host = u'[' + host + u']';
    const QByteArray url = QStringLiteral("%1://%2:%3")
                               .arg(mode == TlsMode::Implicit ? QStringLiteral("smtps") : QStringLiteral("smtp"), host)
                               .arg(port)
                               .toUtf8();
    // Zeroed, so an empty buffer after the transfer means libcurl wrote no message.
    char errors[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errors);
    // Keeps libcurl from using signals for its timeouts.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Connecting may take 30 seconds; the whole transfer is bounded by timeoutSeconds, where 0
    // means no limit to libcurl.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, long(s.timeoutSeconds));
    // Each reply waits at most the timeout, and the connection closes with
    // the transfer, under these settings: left in libcurl's cache, its QUIT
    // to a server that had stopped answering was awaited two more minutes.
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(s.timeoutSeconds));
    curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
    // Set when a password will be sent but the settings do not let it go unencrypted.
    const bool passwordNeedsTls = authenticate && !s.passwordMayGoPlain();
    // Ports 25 and 465 always require TLS. Port 587 tries STARTTLS and any other port skips TLS,
    // but either one requires it when the password needs TLS, so libcurl fails with
    // CURLE_USE_SSL_FAILED instead of sending the password in clear.
    switch (mode) {
    case TlsMode::StartTlsRequired:
    case TlsMode::Implicit:
        curl_easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
        break;
    case TlsMode::StartTlsIfOffered:
        curl_easy_setopt(curl, CURLOPT_USE_SSL, long(passwordNeedsTls ? CURLUSESSL_ALL : CURLUSESSL_TRY));
        break;
    case TlsMode::None:
        curl_easy_setopt(curl, CURLOPT_USE_SSL, long(passwordNeedsTls ? CURLUSESSL_ALL : CURLUSESSL_NONE));
        break;
    }
    // TLS 1.2 is the lowest version accepted.
    curl_easy_setopt(curl, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    const QByteArray caFile = s.caFile.toLocal8Bit();
    if (!s.verify) {
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 0L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 0L);
    } else {
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        // A value of 2 also checks that the certificate names the host.
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!caFile.isEmpty())
            curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.constData());
    }
    const QByteArray user = s.user.toUtf8();
    const QByteArray password = s.password.toUtf8();
    if (authenticate) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
        // Only the LOGIN mechanism is allowed, which is why send may run a second attempt without
        // a login.
        curl_easy_setopt(curl, CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN");
    }
    // SMTP's MAIL FROM and RCPT TO take the addresses in angle brackets.
    const QByteArray mailFrom = '<' + from + '>';
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, mailFrom.constData());
    const QByteArray rcpt = '<' + to + '>';
    // One recipient per call.
    curl_slist* recipients = curl_slist_append(nullptr, rcpt.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
    Upload upload{message};
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, readMessage);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(message.size()));
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, recordReply);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &result.transcript);
    // Verbose mode is what makes libcurl call the debug function that fills the transcript.
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);

    // The multi interface, so that the caller's pump runs while the
    // transfer waits on the network.
    CURLM* multi = curl_multi_init();
    curl_multi_add_handle(multi, curl);
    int running = 1;
    // Each pass lets libcurl work, waits at most 20 ms for socket activity while the transfer
    // runs, then calls the pump; a multi-interface error ends the loop.
    while (running) {
        if (curl_multi_perform(multi, &running) != CURLM_OK)
            break;
        if (running)
            curl_multi_poll(multi, nullptr, 0, 20, nullptr);
        if (pump)
            pump();
    }
    int left = 0;
    // Preset to a failure, so an attempt whose loop broke before a done message still counts as
    // failed.
    result.code = CURLE_RECV_ERROR;
    while (CURLMsg* msg = curl_multi_info_read(multi, &left))
        if (msg->msg == CURLMSG_DONE)
            result.code = msg->data.result;
    curl_multi_remove_handle(multi, curl);
    curl_multi_cleanup(multi);
    if (result.code != CURLE_OK)
        result.error = errors[0] ? QString::fromUtf8(errors) : QString::fromUtf8(curl_easy_strerror(result.code));
    // When TLS was required only to protect the password, the error says so and keeps libcurl's
    // words in brackets.
    if (result.code == CURLE_USE_SSL_FAILED && passwordNeedsTls)
        result.error
            = SenderTexts::kPasswordNeedsTls.arg(s.host.trimmed()) + QStringLiteral(" (") + result.error + u')';
    // The recipient list is freed only after the handle has left the multi handle, and the handle
    // is cleaned up last.
    curl_slist_free_all(recipients);
    curl_easy_cleanup(curl);
    return result;
}

} // namespace

// Takes an int so that callers need not include curl.h. Every certificate error shares one text,
// and so does every lost connection.
QString failureReason(int curlCode)
{
    switch (CURLcode(curlCode)) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return SenderTexts::kSmtpHostUnknown;
    case CURLE_COULDNT_CONNECT:
        return SenderTexts::kSmtpCannotConnect;
    case CURLE_OPERATION_TIMEDOUT:
        return SenderTexts::kSmtpTimedOut;
    case CURLE_LOGIN_DENIED:
        return SenderTexts::kSmtpLoginDenied;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
        return SenderTexts::kSmtpCertificate;
    case CURLE_SSL_CONNECT_ERROR:
        return SenderTexts::kSmtpTlsFailed;
    case CURLE_USE_SSL_FAILED:
        return SenderTexts::kSmtpNoTls;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
        return SenderTexts::kSmtpConnectionLost;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_QUOTE_ERROR:
    case CURLE_UPLOAD_FAILED:
        return SenderTexts::kSmtpRefused;
    default:
        return SenderTexts::kSmtpFailed;
    }
}

bool isLoopbackHost(const QString& host)
{
    // Brackets are stripped and case is ignored; "localhost", "::1" and any "127.d.d.d" form with
    // one to three digits per part count as loopback.
    QString h = host.trimmed().toLower();
    if (h.startsWith(u'[') && h.endsWith(u']'))
        h = h.mid(1, h.size() - 2);
    if (h == QLatin1String("localhost") || h == QLatin1String("::1"))
        return true;
    static const QRegularExpression v4(QStringLiteral("^127\\.\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}$"));
    return v4.match(h).hasMatch();
}

TlsMode tlsModeForPort(int port)
{
    // Any port other than 25, 465 and 587, such as 2525, gets no TLS unless the password needs it.
    switch (port) {
    case 25:
        return TlsMode::StartTlsRequired;
    case 465:
        return TlsMode::Implicit;
    case 587:
        return TlsMode::StartTlsIfOffered;
    default:
        return TlsMode::None;
    }
}

SmtpOutcome send(const SmtpSettings& settings, const QByteArray& envelopeFrom, const QByteArray& envelopeTo,
                 const QByteArray& message, const std::function<void()>& pump)
{
    initialiseCurl();
    SmtpOutcome outcome;
    bool portOk = false;
    // The port field is trimmed, so " 587 " is accepted; "abc", "0" and "70000" are refused before
    // any connection is made.
    const int port = settings.port.trimmed().toInt(&portOk);
    if (!portOk || port <= 0 || port > 65535) {
        outcome.error = SenderTexts::kBadPort.arg(settings.port);
        return outcome;
    }
    // A login is tried only when a user name is set.
    const bool withUser = !settings.user.isEmpty();
    Attempt a = attempt(settings, port, withUser, envelopeFrom, envelopeTo, message, pump);
    // A server that offers authentication but not LOGIN: the message goes
    // without it, as it does to a server that offers none.
    if (withUser && a.code == CURLE_LOGIN_DENIED && a.transcript.offersAuth() && !a.transcript.offersLogin())
        a = attempt(settings, port, false, envelopeFrom, envelopeTo, message, pump);
    outcome.ok = a.code == CURLE_OK;
    if (!outcome.ok) {
        // The reason in Japanese first, then libcurl's and the server's own words.
        QString detail = a.error;
        const QString reply = a.transcript.last();
        // The reply is added only when libcurl's text does not already contain it.
        if (!reply.isEmpty() && !detail.contains(reply))
            detail += QStringLiteral(" / ") + reply;
        // libcurl gives a refused MAIL, RCPT or DATA the code of a failed
        // send: the server's 4xx or 5xx reply says what it was.
        const bool refusedByServer = a.code != CURLE_LOGIN_DENIED && (reply.startsWith(u'4') || reply.startsWith(u'5'));
        // The result reads "reason（detail）", with full-width brackets.
        outcome.error = (refusedByServer ? SenderTexts::kSmtpRefused : failureReason(int(a.code)))
            + QStringLiteral("（") + detail + QStringLiteral("）");
    }
    return outcome;
}

} // namespace SmtpClient

bool SmtpSettings::passwordMayGoPlain() const
{
    return allowPlainPassword || (loopbackIsSafe && SmtpClient::isLoopbackHost(host));
}
