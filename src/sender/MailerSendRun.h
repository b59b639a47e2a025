#pragma once

#include "sender/SendRun.h"

#include <functional>

class ComposeWindows;
namespace Outlook {
class ApplicationSource;
}

// "メーラーから送信 ": every ticked entry handed to Thunderbird (a
// "-compose" window sent with Ctrl+Enter) or to Outlook through its
// automation interface. No copy goes to the own address on this path.
//
// A message handed to Thunderbird counts as sent only when its compose
// window has closed after Ctrl+Enter; one whose window stays (a question,
// an error, no keystroke possible) is reported as not confirmed, never as
// sent.
class MailerSendRun
{
public:
    enum class Client { Outlook = 0, Thunderbird = 1 };

    // Starts Thunderbird with an argument list and does not wait for it:
    // with Thunderbird running the started process hands the request over
    // and ends; without, it is Thunderbird. False when it could not start.
    using Start = std::function<bool(const QString& program, const QStringList& arguments)>;

    // What became of one recipient's message.
    struct Delivery
    {
        enum class State { Sent, Unconfirmed, Failed };
        State state = State::Failed;
        QString reason;
    };

    MailerSendRun(SendRunHost& host, Client client, SendRunWaits waits = {});

    QString thunderbirdPath; // ThdrPath, "Dummy Data" counting as empty
    // The Thunderbird of the system, used when ThdrPath names none.
    QString installedThunderbird = findInstalledThunderbird();
    QString exchangerAccount;
    Start start;
    ComposeWindows* windows = nullptr;
    // Null, or one that finds no Outlook: Outlook is not available here.
    Outlook::ApplicationSource* outlook = nullptr;
    // Whether a D-Bus session bus is there: a running Thunderbird takes a
    // second start's request through it, and cannot be reached without.
    bool sessionBus = !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS");

    SendRunReport run();
    // ThdrPath when it names a file, else the installed Thunderbird; empty
    // when there is neither.
    static QString thunderbirdProgram(const QString& configured, const QString& installed);
    // The `thunderbird` on the search path; empty when there is none.
    static QString findInstalledThunderbird();
    // The mailer offered when the user never chose one (stored index below
    // 0): Thunderbird where Outlook is not available and Thunderbird is
    // found, else the stored choice or Outlook.
    static Client initialClient(int storedIndex, bool outlookAvailable, bool thunderbirdFound);
    Delivery SendByThunderbird(const QString& senderName, const QString& ownAddress, const QString& address,
                               const QString& displayName, const QString& program);
    bool SendByOutlook(const QString& senderName, const QString& ownAddress, const QString& address,
                       const QString& displayName);

    static inline const QString Question
        = QStringLiteral("[メーラーから送信ボタン］がおされました\r\nこのまま処理を続けますか?");
    static inline const QString NoThunderbird = QStringLiteral("Thunderbird.exeのパス設定をしてください");
    static inline const QString Error = QStringLiteral("ERROR");
    static inline const QString OutlookUnstable
        = QStringLiteral("Outlookの動作環境が不安定です\r\nPCを再起動後、プログラムを実行してください");
    static inline const QString OutlookNoItem
        = QStringLiteral("このメッセージが何度も表示する場合は\r\nOutlook起動後、再度実行してください(2)"
                         "\r\nOutlookはタスクトレイアイコンの状態でOKです");
    static inline const QString NoKeystrokes = QStringLiteral(
        "送信のキー操作（Ctrl+Enter）を送れません: %1\r\nThunderbird の作成ウィンドウで送信してください");

private:
    bool outlookAvailable();
    quint64 waitForComposeWindow(const QList<quint64>& before);
    Delivery pressSend(quint64 window, const QString& address);
    void record(SendRunReport& report, const QString& address, const Delivery& delivery);

    SendRunHost& m_host;
    Client m_client;
    SendRunWaits m_waits;
    bool m_cannotSendKeysSaid = false;
    bool m_confirmationSaid = false;
};
