#pragma once

#include <QString>

// Every text the OpenPGP decryption shows the user.
namespace PgpTexts {

// The waiting text, in the spelling of the displays (full-width
// parentheses) and of the attachment command (ASCII parentheses).
inline const QString kWaiting
    = QStringLiteral("［GnuPGP]復号処理エージェント起動中です -- お待ちください（起動に長時間がかかる場合があります）");
inline const QString kWaitingAscii
    = QStringLiteral("［GnuPGP]復号処理エージェント起動中です -- お待ちください(起動に長時間がかかる場合があります)");
inline const QString kDone = QStringLiteral("復号完了");
inline const QString kWatchdog
    = QStringLiteral("GPG(Kleopatra) が機能していません\r\n"
                     "パスキー入力画面が表示しないときはKleopatraを起動して再度実行してください");
inline const QString kGpg2Path = QStringLiteral("GPG2.exeのパス設定をしてください");
inline const QString kGpgPath = QStringLiteral("GPG.exeのパス設定をしてください");
inline const QString kNotGpgData = QStringLiteral("このデータはGPG暗号化データではありません");
inline const QString kNotEncryptedFile = QStringLiteral("暗号化ファイルではありません");
inline const QString kAlreadyDecrypted = QStringLiteral("復号済みです");
inline const QString kUntitledAttachment = QStringLiteral("無題の添付ファイル");
inline const QString kNoSuchPart = QStringLiteral("添付ファイルを書き出せません: %1");
inline const QString kBusy = QStringLiteral("ERROR");
// GnuPG wrote no plaintext: its own words follow.
inline const QString kFailed = QStringLiteral("復号できませんでした\r\n%1");

// Why the agent gave no key, where GnuPG itself ends on "No secret key".
inline const QString kCannotAsk
    = QStringLiteral("GnuPG がパスフレーズを尋ねられませんでした（入力ウィンドウ pinentry を開けません）\r\n"
                     "デスクトップの画面から実行し、pinentry-qt などのパスフレーズ入力プログラムを"
                     "使えるようにしてください");
inline const QString kPassphraseCancelled = QStringLiteral("パスフレーズの入力が取り消されました");
inline const QString kBadPassphrase = QStringLiteral("パスフレーズが違います");
// GnuPG is not set: the message stays shown as it came.
inline const QString kShownEncrypted = QStringLiteral(
    "暗号化されたまま表示しています -- パラメータ設定の GPGPath に gpg のパスを設定すると復号できます");
// After a PGP/MIME mail is shown: how to decrypt it.
inline const QString kPgpMimeHint = QStringLiteral("「%1」をダブルクリックすると復号します");

inline const QString kNoEncryptedData = QStringLiteral("OpenPGP で暗号化されたデータがありません");

} // namespace PgpTexts
