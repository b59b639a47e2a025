#pragma once

#include <QString>

// What archiving from an IMAP server tells the user.
namespace ImapTexts {

inline const QString kHostNotFound = QStringLiteral("IMAP サーバーが見つかりません: %1");
inline const QString kConnectionRefused = QStringLiteral("IMAP サーバーに接続できません: %1 ポート %2");
inline const QString kTimedOut = QStringLiteral("IMAP サーバーが応答しません");
inline const QString kCertificate = QStringLiteral("IMAP サーバーの証明書を確認できません: %1");
inline const QString kNoCaFile = QStringLiteral("証明書ファイルを読めません: %1");
inline const QString kConnectionLost = QStringLiteral("IMAP サーバーとの接続が切れました");
inline const QString kServerClosed = QStringLiteral("IMAP サーバーが接続を閉じました: %1");
inline const QString kGreeting = QStringLiteral("IMAP サーバーが接続を受け付けません: %1");
inline const QString kLoginRefused = QStringLiteral("ログインできません: %1");
inline const QString kNoStartTls = QStringLiteral("IMAP サーバーが STARTTLS を受け付けません: %1");
inline const QString kPlainOnlyOnLoopback
    = QStringLiteral("暗号化なしの接続は、このコンピューター上のサーバー (localhost) にだけ使えます");
inline const QString kBadResponse = QStringLiteral("IMAP サーバーの応答を読めません: %1");
inline const QString kRefused = QStringLiteral("IMAP サーバーが %1 を受け付けません: %2");
inline const QString kNoUidValidity = QStringLiteral("IMAP サーバーがフォルダーの UIDVALIDITY を返しません");

inline const QString kNoSuchFolder = QStringLiteral("IMAP サーバーにフォルダーがありません: %1");
inline const QString kFolderFailed = QStringLiteral("フォルダー %1: %2");
inline const QString kStateFailed = QStringLiteral("フォルダーの取り込み状況を記録できません: %1");

} // namespace ImapTexts
