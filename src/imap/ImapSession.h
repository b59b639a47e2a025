#pragma once

#include "imap/ImapData.h"
#include "imap/ImapResponse.h"

#include <QString>

#include <functional>
#include <memory>

class QElapsedTimer;
class QSslSocket;

// Where an IMAP account is and how to reach it.
struct ImapAccount
{
    enum class Tls { Implicit, StartTls, None };
    QString host;
    quint16 port = 993;
    Tls tls = Tls::Implicit;
    QString user;
    QString password;
    // The server's certificate is checked against the system's trust store
    // and the host name; caFile: a PEM file to trust instead; verify false:
    // no check (the same rule as the SMTP server's).
    QString caFile;
    bool verify = true;
    int timeoutSeconds = 60;
};

// One connection to an IMAP server, read-only: it logs in, lists folders,
// EXAMINEs one (never SELECT, which may change the server's \Recent
// state), searches UIDs and fetches messages with BODY.PEEK[], so no flag
// changes and nothing is moved or deleted. Commands block until their end
// (the command line and the window's worker use it alike).
//
// The transport is Qt's QSslSocket (TLS from the first byte, or STARTTLS),
// and the few commands are written here: libcurl's IMAP drops the
// literals of a batched UID FETCH (tried against Dovecot), and the IMAP
// libraries Debian packages bring their own TLS without this program's
// certificate rule.
class ImapSession
{
public:
    ImapSession();
    ~ImapSession();
    ImapSession(const ImapSession&) = delete;
    ImapSession& operator=(const ImapSession&) = delete;

    // Connects, secures and logs in; the error names what failed (host
    // not found, the certificate, the server's words for a refused login).
    bool open(const ImapAccount& account, QString* error);
    bool isOpen() const;
    // Asked while waiting for the server, at least every tenth of a second;
    // true closes the connection at once and fails the command.
    void setCancelCheck(std::function<bool()> cancelled) { m_cancelled = std::move(cancelled); }

    bool listFolders(QList<ImapData::Folder>* folders, QString* error);

    struct Examined
    {
        quint32 uidValidity = 0;
        quint32 uidNext = 0;
        quint32 exists = 0;
    };
    bool examine(const QByteArray& wireName, Examined* examined, QString* error);
    // The UIDs of the examined folder from firstUid on, ascending.
    bool uidsFrom(quint32 firstUid, QList<quint32>* uids, QString* error);
    // Many messages in one command; each is handed on as it arrives.
    bool fetch(const QList<quint32>& uids, const std::function<void(const ImapData::Fetched&)>& each, QString* error);

    void logout();

private:
    bool command(const QByteArray& text, const std::function<void(const ImapResponse&)>& untagged, QString* error,
                 ImapResponse* tagged = nullptr);
    // Reads up to the command's tagged end; name: the command, for the error.
    bool finish(const QByteArray& tag, const QByteArray& name, const std::function<void(const ImapResponse&)>& untagged,
                QString* error, ImapResponse* tagged);
    bool login(const QByteArray& user, const QByteArray& password, QString* error, ImapResponse* tagged);
    // A command whose arguments go as literals, each sent once the server
    // has said to go on.
    bool commandWithLiterals(const QByteArray& verb, const QList<QByteArray>& arguments,
                             const std::function<void(const ImapResponse&)>& untagged, QString* error,
                             ImapResponse* tagged = nullptr);
    bool awaitContinuation(const QByteArray& tag, const QByteArray& verb, QString* error, ImapResponse* tagged);
    bool readResponse(ImapResponse* response, QString* error);
    // Waits for more bytes of a response begun waited.elapsed() ago, of
    // which received have come.
    bool awaitBytes(const QElapsedTimer& waited, qint64 received, QString* error);
    bool startTls(const ImapAccount& account, QString* error);
    QString socketError() const;

    std::unique_ptr<QSslSocket> m_socket;
    ImapResponseReader m_reader;
    int m_tag = 0;
    int m_timeoutMs = 60000;
    QString m_host;
    quint16 m_port = 0;
    bool m_loggedIn = false;
    std::function<bool()> m_cancelled;
};
