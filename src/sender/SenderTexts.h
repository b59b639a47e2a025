#pragma once

#include <QString>

// The bulk sender's captions and messages, as the user sees them.
namespace SenderTexts {

inline const QString kAttachmentUnopenable = QStringLiteral("添付ファイルを開けません: %1");
inline const QString kAttachmentUnreadable = QStringLiteral("添付ファイルを読めません: %1");
inline const QString kSendingTo = QStringLiteral("送信中 To:");
inline const QString kRunFailures = QStringLiteral("送信できなかったメールがあります（送信 %1 件、失敗 %2 件）");
inline const QString kSendingProgress = QStringLiteral("メール送信中(%1/%2) TO:%3");
inline const QString kBadPort = QStringLiteral("SMTP Port が正しくありません: %1");
inline const QString kPasswordNeedsTls = QStringLiteral(
    "%1 は STARTTLS を提供していないため、パスワードを暗号化せずに送ることになるので送信しませんでした");
inline const QString kNotSaved = QStringLiteral("ファイルを書き込めません: %1");
inline const QString ActionCaption = QStringLiteral("Mail Sender");
inline const QString EntryHint = QStringLiteral(
    "”宛先名\" <メールアドレス>\r\n(オプションのシンボル)　\r\n  >J : ISO-2022-JP　Encode\r\n  >U : UTF-8 Encode");
inline const QString SelectAll = QStringLiteral("全選択");
inline const QString UnselectAll = QStringLiteral("全解除");
inline const QString SelectAllHint = QStringLiteral("全選択および選択解除をおこないます");
inline const QString EditExternally = QStringLiteral("規定のアプリで編集");
inline const QString ClearListQuestion
    = QStringLiteral("※（My MailAddress）を除く全てのリストを削除します。\r\n処理を行いますか？");
inline const QString ClearBodyQuestion = QStringLiteral("メッセージの内容を削除します。\r\n処理を行いますか？");
inline const QString CannotStart = QStringLiteral("プログラムが起動できませんでした");
inline const QString ListFilter = QStringLiteral("Txtファイル (*.txt)");
inline const QString BodyFilter
    = QStringLiteral("リッチテキストファイル (*.rtf);;テキストファイル (*.txt);;全てのファイル (*.*)");
inline const QString AttachmentFilter = QStringLiteral("pdfファイル (*.pdf);;Excelファイル (*.xlsx);;Wordファイル "
                                                       "(*.docx);;テキストファイル (*.txt);;全てのファイル (*.*)");
inline const QString PrintTitle = QStringLiteral("印刷Title");
} // namespace SenderTexts
