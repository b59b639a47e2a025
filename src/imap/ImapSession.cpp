/*
 * A blocking IMAP client on a QSslSocket. open connects by implicit TLS, STARTTLS or, only to
 * loopback, plain TCP, reads the greeting and logs in; later requests go through command or
 * commandWithLiterals, which write a command tagged "T<n>" and call finish, which reads responses
 * through readResponse until the matching tagged one, handing untagged ones to a callback.
 * readResponse feeds socket bytes to m_reader and waits in awaitBytes, which applies the timeout,
 * a minimum rate and cancellation. logout sends LOGOUT only when logged in and always drops the
 * socket; open and the destructor call it first.
 */
#include "imap/ImapSession.h"

#include "imap/ImapTexts.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QHostInfo>
#include <QSslConfiguration>
#include <QSslSocket>

using namespace ImapTexts;

namespace {

// IMAP's quoted strings carry 7-bit text without line breaks; anything
// else (a password "wörd") goes as a literal.
bool quotable(const QByteArray& bytes)
{
    // Only bytes 0x20..0x7E pass: "wörd" in UTF-8 holds bytes above 0x7E, so it goes as a literal.
    for (const char c : bytes) {
        if (uchar(c) > 0x7E || uchar(c) < 0x20)
            return false;
    }
    return true;
}

// An IMAP quoted string of quotable bytes: the user name, the password, a
// folder's name on the wire.
QByteArray quoted(const QByteArray& text)
{
    QByteArray out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + '"';
}

bool onLoopback(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

ImapSession::ImapSession() = default;

ImapSession::~ImapSession()
{
    logout();
}

bool ImapSession::isOpen() const
{
    return m_loggedIn && m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

QString ImapSession::socketError() const
{
    if (!m_socket)
        return kConnectionLost;
    // A failed handshake lists each certificate error, joined by "; ", falling back to the
    // socket's own text when there are none.
    switch (m_socket->error()) {
    case QAbstractSocket::HostNotFoundError:
        return kHostNotFound.arg(m_host);
    case QAbstractSocket::ConnectionRefusedError:
        return kConnectionRefused.arg(m_host).arg(m_port);
    case QAbstractSocket::SocketTimeoutError:
        return kTimedOut;
    case QAbstractSocket::SslHandshakeFailedError: {
        QStringList reasons;
        for (const QSslError& e : m_socket->sslHandshakeErrors())
            reasons << e.errorString();
        return kCertificate.arg(reasons.isEmpty() ? m_socket->errorString() : reasons.join(QStringLiteral("; ")));
    }
    case QAbstractSocket::RemoteHostClosedError:
        return kConnectionLost;
    default:
        return kConnectionLost + QStringLiteral(": ") + m_socket->errorString();
    }
}

bool ImapSession::open(const ImapAccount& account, QString* error)
{
    // Closes any earlier connection first, so a reopened session starts with a fresh socket,
    // reader and tag counter.
    logout();
    // timeoutSeconds of 0 or less becomes 1 s; 30 becomes 30000 ms.
    m_timeoutMs = qMax(1, account.timeoutSeconds) * 1000;
    m_host = account.host;
    m_port = account.port;
    // Plain text to a non-loopback host is refused before any connection is made.
    if (account.tls == ImapAccount::Tls::None && !onLoopback(account.host)) {
        *error = kPlainOnlyOnLoopback;
        return false;
    }
    m_socket = std::make_unique<QSslSocket>();
    // A fresh reader holds no bytes from an earlier connection, and tags start again at T1.
    m_reader = ImapResponseReader();
    m_tag = 0;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    if (!account.verify) {
        tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    } else if (!account.caFile.isEmpty()) {
        // Certificates from caFile replace the default CA set; a file yielding none is an error
        // rather than silently trusting nothing.
        const QList<QSslCertificate> trusted = QSslCertificate::fromPath(account.caFile, QSsl::Pem);
        if (trusted.isEmpty()) {
            *error = kNoCaFile.arg(account.caFile);
            return false;
        }
        tls.setCaCertificates(trusted);
    }
    m_socket->setSslConfiguration(tls);
    m_socket->setPeerVerifyName(account.host);
    if (account.tls == ImapAccount::Tls::Implicit) {
        m_socket->connectToHostEncrypted(account.host, account.port);
        if (!m_socket->waitForEncrypted(m_timeoutMs)) {
            *error = socketError();
            return false;
        }
    } else {
        m_socket->connectToHost(account.host, account.port);
        if (!m_socket->waitForConnected(m_timeoutMs)) {
            *error = socketError();
            return false;
        }
    }
    ImapResponse greeting;
    if (!readResponse(&greeting, error))
        return false;
    if (greeting.status != "OK" && greeting.status != "PREAUTH") {
        *error = kGreeting.arg(QString::fromUtf8(greeting.statusText));
        return false;
    }
    if (account.tls == ImapAccount::Tls::StartTls && !startTls(account, error))
        return false;
    ImapResponse tagged;
    // tagged tells a refusal (NO or BAD) from a lost connection, whose error from readResponse is
    // kept as is.
    if (!login(account.user.toUtf8(), account.password.toUtf8(), error, &tagged)) {
        if (tagged.status == "NO" || tagged.status == "BAD")
            *error = kLoginRefused.arg(QString::fromUtf8(tagged.statusText));
        return false;
    }
    m_loggedIn = true;
    return true;
}

bool ImapSession::startTls(const ImapAccount& account, QString* error)
{
    Q_UNUSED(account);
    ImapResponse tagged;
    if (!command("STARTTLS", {}, error, &tagged)) {
        // An empty status means no tagged answer arrived, so the connection error already in
        // *error stays.
        if (!tagged.status.isEmpty())
            *error = kNoStartTls.arg(QString::fromUtf8(tagged.statusText));
        return false;
    }
    // Nothing read before the handshake may be taken as said under TLS.
    m_reader = ImapResponseReader();
    m_socket->startClientEncryption();
    if (!m_socket->waitForEncrypted(m_timeoutMs)) {
        *error = socketError();
        return false;
    }
    return true;
}

// waited runs from this call's start and received counts only this call's bytes, which raise
// awaitBytes' allowance. Buffered bytes are parsed before the connection state is checked, so a
// response that arrived before the server closed is still returned.
bool ImapSession::readResponse(ImapResponse* response, QString* error)
{
    QElapsedTimer waited;
    waited.start();
    qint64 received = 0;
    while (true) {
        QString why;
        switch (m_reader.next(response, &why)) {
        case ImapResponseReader::State::Complete:
            return true;
        case ImapResponseReader::State::Error:
            *error = kBadResponse.arg(why);
            m_socket->abort();
            return false;
        case ImapResponseReader::State::NeedMore:
            break;
        }
        if (m_socket->state() != QAbstractSocket::ConnectedState && m_socket->bytesAvailable() == 0) {
            *error = socketError();
            return false;
        }
        // Waits only when nothing is readable yet.
        if (m_socket->bytesAvailable() == 0 && !awaitBytes(waited, received, error))
            return false;
        const QByteArray bytes = m_socket->readAll();
        received += bytes.size();
        m_reader.feed(bytes);
    }
}

// A server silent for the timeout has timed out; one that keeps sending a
// few bytes must still bring a response at a kilobyte a second on average
// after the timeout's grace, else it would hold the run for hours. Waits
// in slices, so that a cancel closes the connection at once.
bool ImapSession::awaitBytes(const QElapsedTimer& waited, qint64 received, QString* error)
{
    constexpr int kSliceMs = 100;
    QElapsedTimer idle;
    idle.start();
    while (true) {
        if (m_cancelled && m_cancelled()) {
            m_socket->abort();
            *error = kCancelled;
            return false;
        }
        // The allowance grows one millisecond per byte received: with a 30000 ms timeout and 60000
        // bytes received, it gives up after 90 s.
        if (waited.elapsed() > m_timeoutMs + received) {
            m_socket->abort();
            *error = kTooSlow;
            return false;
        }
        // Waits at most 100 ms, less when the idle timeout is nearer, and never less than 1 ms.
        if (m_socket->waitForReadyRead(int(qMin<qint64>(kSliceMs, qMax<qint64>(1, m_timeoutMs - idle.elapsed())))))
            return true;
        // waitForReadyRead returning false with SocketTimeoutError only means the slice ran out;
        // any other error is a real failure.
        if (m_socket->error() != QAbstractSocket::SocketTimeoutError) {
            *error = socketError();
            return false;
        }
        if (idle.elapsed() >= m_timeoutMs) {
            *error = kTimedOut;
            return false;
        }
    }
}

bool ImapSession::login(const QByteArray& user, const QByteArray& password, QString* error, ImapResponse* tagged)
{
    // Either both go quoted or both go as literals.
    if (quotable(user) && quotable(password))
        return command("LOGIN " + quoted(user) + ' ' + quoted(password), {}, error, tagged);
    return commandWithLiterals("LOGIN", {user, password}, {}, error, tagged);
}

bool ImapSession::commandWithLiterals(const QByteArray& verb, const QList<QByteArray>& arguments,
                                      const std::function<void(const ImapResponse&)>& untagged, QString* error,
                                      ImapResponse* tagged)
{
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState) {
        *error = kConnectionLost;
        return false;
    }
    // Each literal is sent when the server has said to go on.
    const QByteArray tag = 'T' + QByteArray::number(++m_tag);
    QByteArray line = tag + ' ' + verb;
    for (const QByteArray& argument : arguments) {
        m_socket->write(line + " {" + QByteArray::number(argument.size()) + "}\r\n");
        if (!awaitContinuation(tag, verb, error, tagged))
            return false;
        line = argument;
    }
    m_socket->write(line + "\r\n");
    return finish(tag, verb, untagged, error, tagged);
}

// Untagged responses arriving before the "+" are dropped; a tagged answer in its place is a
// refusal.
bool ImapSession::awaitContinuation(const QByteArray& tag, const QByteArray& verb, QString* error, ImapResponse* tagged)
{
    while (true) {
        ImapResponse response;
        if (!readResponse(&response, error))
            return false;
        if (response.isContinuation())
            return true;
        if (response.tag == tag) {
            if (tagged)
                *tagged = response;
            *error = kRefused.arg(QString::fromLatin1(verb), QString::fromUtf8(response.statusText));
            return false;
        }
    }
}

bool ImapSession::command(const QByteArray& text, const std::function<void(const ImapResponse&)>& untagged,
                          QString* error, ImapResponse* taggedOut)
{
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState) {
        *error = kConnectionLost;
        return false;
    }
    const QByteArray tag = 'T' + QByteArray::number(++m_tag);
    m_socket->write(tag + ' ' + text + "\r\n");
    const qsizetype blank = text.indexOf(' ');
    // The name used in errors is the first word: "UID SEARCH UID 5:*" is reported as "UID".
    return finish(tag, text.left(blank < 0 ? text.size() : blank), untagged, error, taggedOut);
}

bool ImapSession::finish(const QByteArray& tag, const QByteArray& name,
                         const std::function<void(const ImapResponse&)>& untagged, QString* error,
                         ImapResponse* taggedOut)
{
    while (true) {
        ImapResponse response;
        if (!readResponse(&response, error))
            return false;
        if (response.tag == tag) {
            if (taggedOut)
                *taggedOut = response;
            if (response.status == "OK")
                return true;
            *error = kRefused.arg(QString::fromLatin1(name), QString::fromUtf8(response.statusText));
            return false;
        }
        // BYE is expected after LOGOUT; for any other command it ends the wait with the server's
        // text.
        if (response.status == "BYE" && name != "LOGOUT") {
            *error = kServerClosed.arg(QString::fromUtf8(response.statusText));
            return false;
        }
        // Continuations are never handed to the callback.
        if (untagged && !response.isContinuation())
            untagged(response);
    }
}

bool ImapSession::listFolders(QList<ImapData::Folder>* folders, QString* error)
{
    // Cleared first; on failure the list holds whatever arrived before it.
    folders->clear();
    return command(
        "LIST \"\" \"*\"",
        [folders](const ImapResponse& r) {
            if (const auto folder = ImapData::listedFolder(r))
                folders->append(*folder);
        },
        error);
}

bool ImapSession::examine(const QByteArray& wireName, Examined* examined, QString* error)
{
    *examined = Examined();
    // "* 42 EXISTS" is two values, giving exists 42; UIDVALIDITY and UIDNEXT come from response
    // codes that ImapData::responseCode picks out.
    const auto untagged = [examined](const ImapResponse& r) {
        if (const auto v = ImapData::responseCode(r, "UIDVALIDITY"))
            examined->uidValidity = *v;
        else if (const auto n = ImapData::responseCode(r, "UIDNEXT"))
            examined->uidNext = *n;
        else if (r.values.size() == 2 && r.values.at(1).isAtom("EXISTS"))
            examined->exists = r.values.at(0).text.toUInt();
    };
    // A name from the server is never sent raw: one with a line break
    // would end the command there and start another ("T99 DELETE INBOX").
    // Such a name goes as a literal; NUL cannot go at all.
    bool ok = false;
    if (quotable(wireName)) {
        ok = command("EXAMINE " + quoted(wireName), untagged, error);
    } else if (wireName.contains('\0')) {
        *error = kUnsendableName;
        return false;
    } else {
        ok = commandWithLiterals("EXAMINE", {wireName}, untagged, error);
    }
    // A successful EXAMINE that never gave a nonzero UIDVALIDITY is reported as kNoUidValidity.
    if (ok && examined->uidValidity == 0) {
        *error = kNoUidValidity;
        return false;
    }
    return ok;
}

bool ImapSession::uidsFrom(quint32 firstUid, QList<quint32>* uids, QString* error)
{
    uids->clear();
    // firstUid 0 is sent as "1:*", the lowest UID IMAP allows.
    const bool ok = command(
        "UID SEARCH UID " + QByteArray::number(qMax<quint32>(1, firstUid)) + ":*",
        [uids](const ImapResponse& r) {
            if (const auto found = ImapData::searchResult(r))
                uids->append(*found);
        },
        error);
    // "n:*" also names the highest UID when it is below n: not new mail.
    uids->erase(std::remove_if(uids->begin(), uids->end(), [firstUid](quint32 uid) { return uid < firstUid; }),
                uids->end());
    std::sort(uids->begin(), uids->end());
    return ok;
}

bool ImapSession::fetch(const QList<quint32>& uids, const std::function<void(const ImapData::Fetched&)>& each,
                        QString* error)
{
    // An empty UID set cannot be sent, so nothing is asked and the call succeeds.
    if (uids.isEmpty())
        return true;
    // BODY.PEEK[] fetches the whole message without setting \Seen; responses for which
    // fetchedMessage returns nothing are skipped.
    return command(
        "UID FETCH " + ImapData::uidSet(uids) + " (UID INTERNALDATE BODY.PEEK[])",
        [&each](const ImapResponse& r) {
            if (const auto fetched = ImapData::fetchedMessage(r))
                each(*fetched);
        },
        error);
}

void ImapSession::logout()
{
    // LOGOUT is sent only on a live, logged-in connection, and its error is ignored; the socket is
    // aborted and released either way.
    if (m_socket && m_socket->state() == QAbstractSocket::ConnectedState && m_loggedIn) {
        QString ignored;
        command("LOGOUT", {}, &ignored);
    }
    m_loggedIn = false;
    if (m_socket) {
        m_socket->abort();
        m_socket.reset();
    }
}
