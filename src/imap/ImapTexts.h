/*
 * Holds the user-facing messages of IMAP archiving as inline QString constants, so every file that
 * includes the header shares one definition of each. The first group serves connecting, reading
 * responses and archiving folders; the second serves the account dialog and the window's run.
 * Callers fill the %n placeholders with QString::arg in order. For example, kRunProgress takes the
 * folder, the done count, the total, the rate per second and the seconds left, which is how the
 * controller's showProgress fills it.
 */
#pragma once

#include <QString>

// What archiving from an IMAP server tells the user.
namespace ImapTexts {

inline const QString kHostNotFound = QStringLiteral("IMAP サーバーが見つかりません: %1");
// Takes two arguments: %1 is the host and %2 the port. A caller that passes only one leaves %2 in
// the shown text.
inline const QString kConnectionRefused = QStringLiteral("IMAP サーバーに接続できません: %1 ポート %2");
inline const QString kTimedOut = QStringLiteral("IMAP サーバーが応答しません");
inline const QString kTooSlow = QStringLiteral("IMAP サーバーの応答が遅すぎます");
inline const QString kCancelled = QStringLiteral("中止しました");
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
// Takes two arguments: the command's name first, then the server's reply.
inline const QString kRefused = QStringLiteral("IMAP サーバーが %1 を受け付けません: %2");
inline const QString kNoUidValidity = QStringLiteral("IMAP サーバーがフォルダーの UIDVALIDITY を返しません");

inline const QString kNoSuchFolder = QStringLiteral("IMAP サーバーにフォルダーがありません: %1");
inline const QString kFolderFailed = QStringLiteral("フォルダー %1: %2");
// %1 takes one UID number.
inline const QString kUidNotSent
    = QStringLiteral("UID %1 のメールをサーバーが送りませんでした（次回もう一度取り込みます）");
inline const QString kUnsendableName = QStringLiteral("フォルダー名を安全に送れません（NUL 文字を含みます）");
inline const QString kFullPass
    = QStringLiteral("フォルダー %1: すべてのメールを確認し直しました（アーカイブ済みのメールはそのままです）: %2");
// 4294967295 is the largest value a quint32 can hold, and quint32 is the type ImapSession uses for
// UIDs.
inline const QString kUidAtEnd = QStringLiteral("UID が上限の 4294967295 に達しています");
// Takes two arguments: first the UID kept from before, then the server's next UID.
inline const QString kUidsWentBack = QStringLiteral("サーバーの UID が前回の %1 より小さくなりました（次の UID %2）");
inline const QString kStateFailed = QStringLiteral("フォルダーの取り込み状況を記録できません: %1");

// The account dialog and the window's run.
inline const QString kAccountDialogTitle = QStringLiteral("IMAPアカウント");
inline const QString kAppPasswordHint
    = QStringLiteral("Gmail や Outlook.com など 2 段階認証のアカウントでは、プロバイダーの設定画面で作る"
                     "「アプリ パスワード」を入れてください");
inline const QString kCertificateHint
    = QStringLiteral("空欄: システムの証明書でサーバーを確認します。PEM ファイルのパス: その証明書で確認します。"
                     "NoVerify: 確認しません (勧めません)");
inline const QString kReadOnlyNote = QStringLiteral(
    "サーバーのメールは読むだけです。既読の印も含め、サーバー上では何も変えず、移動も削除もしません。");
inline const QString kNoName = QStringLiteral("アカウントの名前を入れてください");
inline const QString kDuplicateName = QStringLiteral("同じ名前のアカウントがあります: %1");
inline const QString kNoServer = QStringLiteral("サーバーを入れてください");
inline const QString kNoFolderTicked = QStringLiteral("アーカイブするフォルダーにチェックを入れてください");
inline const QString kListingFolders = QStringLiteral("フォルダー一覧を取得しています…");
// The dialog's showFolders passes only the count of folders found on the server. That count is not
// the length of the list, which may also hold ticked folders that are missing.
inline const QString kFoldersListed = QStringLiteral("フォルダー %1 個");
inline const QString kMissingFolderCaption = QStringLiteral("%1 (サーバーにありません)");
inline const QString kAccountsSaved = QStringLiteral("保存しました");
inline const QString kRunStarting = QStringLiteral("%1 に接続しています…");
inline const QString kRunProgress = QStringLiteral("%1: %2 / %3 通 (毎秒 %4 通、残り約 %5 秒)");
inline const QString kNoArchiveChosen = QStringLiteral("アーカイブ先の DB ファイルが設定されていません");

} // namespace ImapTexts
