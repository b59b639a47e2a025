#pragma once

#include "sender/SendRun.h"

#include <functional>

class Keystrokes;
namespace Outlook {
class ApplicationSource;
}

// "メーラーから送信 ": every ticked entry handed to Thunderbird (a
// "-compose" window sent with Ctrl+Enter) or to Outlook through its
// automation interface. No copy goes to the own address on this path.
class MailerSendRun
{
public:
    enum class Client { Outlook = 0, Thunderbird = 1 };

    // Starting Thunderbird and waiting for it to end: the window's
    // child-process runner. start returns false when it could not start;
    // waitForEnd returns when the process has ended.
    struct Process
    {
        std::function<bool(const QString& program, const QStringList& arguments)> start;
        std::function<void()> waitForEnd;
    };

    MailerSendRun(SendRunHost& host, Client client, SendRunWaits waits = {});

    QString thunderbirdPath; // ThdrPath, "Dummy Data" counting as empty
    QString exchangerAccount;
    Process process;
    Keystrokes* keystrokes = nullptr;
    Outlook::ApplicationSource* outlook = nullptr;

    SendRunReport run();
    bool SendByThunderbird(const QString& senderName, const QString& ownAddress, const QString& address,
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
    SendRunHost& m_host;
    Client m_client;
    SendRunWaits m_waits;
    bool m_keystrokesSaid = false;
};
