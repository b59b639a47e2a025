/*
 * Holds the Japanese captions, questions, file-dialog filters and failure messages of the bulk
 * sender. Numbered placeholders are filled in with QString::arg at the place of use.
 */
#pragma once

#include <QString>

// The bulk sender's captions and messages, as the user sees them.
namespace SenderTexts {

// %1 takes the attachment in question.
inline const QString kAttachmentUnopenable = QStringLiteral("添付ファイルを開けません: %1");
inline const QString kAttachmentUnreadable = QStringLiteral("添付ファイルを読めません: %1");
inline const QString kSendingTo = QStringLiteral("送信中 To:");
// %1 is the number sent and %2 the number failed, as SendRunReport::summary fills them.
inline const QString kRunFailures = QStringLiteral("送信できなかったメールがあります（送信 %1 件、失敗 %2 件）");
// %1 is sent, %2 not confirmed and %3 failed.
inline const QString kRunUnconfirmed
    = QStringLiteral("送信を確認できなかったメールがあります（送信 %1 件、未確認 %2 件、失敗 %3 件）");
// The end of a run that did not send everything, on the status bar.
inline const QString kRunEndedStatus = QStringLiteral("メール送信終了（送信 %1 件、失敗 %2 件）");
// Same order as kRunUnconfirmed: sent, not confirmed, failed.
inline const QString kRunEndedUnconfirmedStatus
    = QStringLiteral("メール送信終了（送信 %1 件、未確認 %2 件、失敗 %3 件）");
// Why a message could not be sent, before libcurl's and the server's words.
inline const QString kSmtpHostUnknown = QStringLiteral("サーバー名が見つかりません");
inline const QString kSmtpCannotConnect = QStringLiteral("接続できません");
inline const QString kSmtpTimedOut = QStringLiteral("時間切れ（サーバーが応答しません）");
inline const QString kSmtpLoginDenied = QStringLiteral("認証に失敗しました");
inline const QString kSmtpCertificate = QStringLiteral("証明書を確認できません");
inline const QString kSmtpTlsFailed = QStringLiteral("TLS で接続できません");
inline const QString kSmtpNoTls = QStringLiteral("サーバーが TLS (STARTTLS) に対応していません");
inline const QString kSmtpConnectionLost = QStringLiteral("通信が途切れました");
// Also chosen when the server's last reply is a 4xx or 5xx refusal of MAIL, RCPT or DATA.
inline const QString kSmtpRefused = QStringLiteral("サーバーに拒否されました");
// The reason for any libcurl code not mapped to one of the texts above.
inline const QString kSmtpFailed = QStringLiteral("送信できません");
// kUnconfirmedHeading and kFailedHeading head the two lists in the run summary.
inline const QString kUnconfirmedHeading = QStringLiteral("送信を確認できませんでした:");
inline const QString kFailedHeading = QStringLiteral("送信できませんでした:");
// The Thunderbird route.
inline const QString kNoComposeWindow = QStringLiteral("%1: Thunderbird の作成ウィンドウが開きませんでした");
inline const QString kComposeStillOpen = QStringLiteral("%1: 作成ウィンドウが閉じませんでした（送信されていません）");
inline const QString kComposeAsks = QStringLiteral("%1: Thunderbird が送信の確認を求めています");
inline const QString kSendFailedInThunderbird
    = QStringLiteral("%1: Thunderbird が送信できませんでした（作成ウィンドウのメッセージを確認してください）");
inline const QString kNotFocused = QStringLiteral("%1: 作成ウィンドウにフォーカスを移せませんでした");
// Shown when Thunderbird asks before sending; it names the preference that turns the question off.
inline const QString kConfirmationSetting = QStringLiteral(
    "Thunderbird が Ctrl+Enter での送信に確認を求めています。作成ウィンドウは開いたままです。\r\n"
    "確認なしで送信するには、Thunderbird の設定エディターで mail.warn_on_send_accel_key を false にしてください。");
inline const QString kThunderbirdUnreachable = QStringLiteral(
    "Thunderbird は起動していますが、このプログラムから呼び出せません（D-Bus のセッションバスがありません）。\r\n"
    "同じデスクトップのセッションから起動するか、Thunderbird を終了してから送信してください。");
inline const QString kOutlookUnavailable
    = QStringLiteral("このシステムでは Outlook を使えません。送信メーラーに Thunderbird を選んでください");
inline const QString kOutlookNotSent = QStringLiteral("%1: Outlook を使えないため送信していません");
// %1 is the one-based position, %2 the number of recipients and %3 the name, else the address.
inline const QString kSendingProgress = QStringLiteral("メール送信中(%1/%2) TO:%3");
// %1 is the port field as typed, before trimming.
inline const QString kBadPort = QStringLiteral("SMTP Port が正しくありません: %1");
// %1 is the trimmed host name.
inline const QString kPasswordNeedsTls = QStringLiteral(
    "%1 は STARTTLS を提供していないため、パスワードを暗号化せずに送ることになるので送信しませんでした");
inline const QString kNotSaved = QStringLiteral("ファイルを書き込めません: %1");
inline const QString ActionCaption = QStringLiteral("Mail Sender");
// The hint contains CRLF line breaks and lists the >J and >U charset options of an entry.
inline const QString EntryHint = QStringLiteral(
    "”宛先名\" <メールアドレス>\r\n(オプションのシンボル)　\r\n  >J : ISO-2022-JP　Encode\r\n  >U : UTF-8 Encode");
inline const QString SelectAll = QStringLiteral("全選択");
inline const QString UnselectAll = QStringLiteral("全解除");
inline const QString SelectAllHint = QStringLiteral("全選択および選択解除をおこないます");
inline const QString EditExternally = QStringLiteral("規定のアプリで編集");
// Both questions break their lines with CRLF.
inline const QString ClearListQuestion
    = QStringLiteral("※（My MailAddress）を除く全てのリストを削除します。\r\n処理を行いますか？");
inline const QString ClearBodyQuestion = QStringLiteral("メッセージの内容を削除します。\r\n処理を行いますか？");
inline const QString CannotStart = QStringLiteral("プログラムが起動できませんでした");
// Qt file-dialog filters: entries are separated by ";;", and each gives its patterns in brackets.
inline const QString ListFilter = QStringLiteral("Txtファイル (*.txt)");
inline const QString BodyFilter
    = QStringLiteral("リッチテキストファイル (*.rtf);;テキストファイル (*.txt);;全てのファイル (*.*)");
// The two adjacent literals join into one filter string.
inline const QString AttachmentFilter = QStringLiteral("pdfファイル (*.pdf);;Excelファイル (*.xlsx);;Wordファイル "
                                                       "(*.docx);;テキストファイル (*.txt);;全てのファイル (*.*)");
inline const QString PrintTitle = QStringLiteral("印刷Title");
} // namespace SenderTexts
