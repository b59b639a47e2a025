#pragma once

#include "sender/SendRun.h"
#include "sender/SmtpClient.h"

#include <functional>

// "SMTP 送信": every ticked entry gets its own message over its own
// connection, then the own address a closing copy unless a ticked entry
// holds it. A failed recipient does not stop the run; the report names it.
class SmtpSendRun
{
public:
    using Transport = std::function<SmtpOutcome(const SmtpSettings&, const QByteArray& from, const QByteArray& to,
                                                const QByteArray& message)>;

    SmtpSendRun(SendRunHost& host, SmtpSettings settings, SendRunWaits waits = {});

    // The whole run, from the question to the closing message.
    SendRunReport run();
    // One message: personalised, built and sent. charsetOption: the
    // recipient's option, else the Encoding choice decides.
    SmtpOutcome SendSmtpMessage(const QString& senderName, const QString& ownAddress, const QString& address,
                                const QString& displayName, const QString& charsetOption);

    // Tests may record instead of sending; by default libcurl sends.
    Transport transport;

    static inline const QString Question
        = QStringLiteral("[SMTP送信ボタン］がおされました\r\nこのまま処理を続けますか?");

private:
    SendRunHost& m_host;
    SmtpSettings m_settings;
    SendRunWaits m_waits;
};
