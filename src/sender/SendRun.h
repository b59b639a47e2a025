#pragma once

#include "sender/SenderProfile.h"

#include <QString>
#include <QStringList>

class Prompt;

// What a send run reads and tells as it goes: the window's controls, or
// the command line's stored settings. Each entry, its tick, the body and
// the settings are read again when the entry's turn comes.
class SendRunHost
{
public:
    virtual ~SendRunHost() = default;
    virtual Prompt& prompt() = 0;
    virtual int entryCount() = 0;
    virtual QString entry(int index) = 0;
    virtual bool ticked(int index) = 0;
    virtual void clearSelection() { }
    virtual SenderProfile profile() = 0;
    // Where the run is (the window's message panel).
    virtual void progress(const QString& text) = 0;
    // A note beside it (the window's left panel): a message went in UTF-8.
    virtual void note(const QString& text) = 0;
    // Waits, keeping a window usable.
    virtual void wait(int milliseconds) = 0;
};

// The waits of a run; tests shorten them.
struct SendRunWaits
{
    int beforeRecipient = 5000;
    int beforeSending = 500;
    int thunderbirdRecipient = 4000;
    int outlookRecipient = 5000;
    int keystroke = 1000;
    int composeWindow = 30000; // for Thunderbird's compose window to appear
    int sending = 30000;       // for it to close after Ctrl+Enter
    int dialog = 1500;         // a window of its own this long above it: a question
    int settle = 2000;         // off screen this long after Ctrl+Enter: sent
    int poll = 100;
};

// How a run ended: how many messages went out and which did not.
struct SendRunReport
{
    bool started = false; // false: stopped before the first recipient
    int sent = 0;
    QStringList failures;    // "address: reason"
    QStringList unconfirmed; // handed to a mail client that did not show it sent: "address: reason"
    QStringList recipients;  // the mailer route, in order: "sent ADDRESS", "not confirmed ...", "failed ..."
    QStringList sentInUtf8;  // addresses whose message went in UTF-8, not ISO-2022-JP

    // "送信完了しました" when every message was sent; otherwise how many
    // were sent, not confirmed and failed, and which, with the reason.
    QString summary() const;
    // The status bar's last word: "メール送信完了" only when every message
    // was sent, else the counts.
    QString statusLine() const;
};

namespace SendRunTexts {
inline const QString Completed = QStringLiteral("送信完了しました");
inline const QString RecipientCount = QStringLiteral("\r\n（送信先 %1 件）");
inline const QString Utf8Recipients = QStringLiteral("ISO-2022-JP にない文字のため UTF-8 で送信したメール: %1");
// The run's opening question with the number of ticked recipients.
QString question(const QString& text, SendRunHost& host);
inline const QString CompletedStatus = QStringLiteral("メール送信完了");
inline const QString NothingListed = QStringLiteral("送信先アドレスが選択されていません");
inline const QString EmptySubject = QStringLiteral("Subject が空白です\r\nこのまま送信しますか?");
// "メール送信中(i/n) TO:" and the name, else the address.
QString progress(int index, int count, const QString& name, const QString& address);
} // namespace SendRunTexts
