/*
 * Holds the bulk sender's captions and messages as inline QString constants, with one definition
 * shared by every file that includes the header.
 */
#pragma once

#include <QString>

// The bulk sender's captions and messages, as the user sees them.
namespace SenderTexts {

// %1 is a placeholder for QString::arg, which fills in the file that could not be written.
inline const QString kNotSaved = QStringLiteral("ファイルを書き込めません: %1");
inline const QString ActionCaption = QStringLiteral("Mail Sender");
// The lines are separated by CR LF, the same break the two question texts below use.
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
// The entries are separated by ";;" as Qt file dialogs expect. With no filter chosen, the dialog
// selects the first entry.
inline const QString BodyFilter
    = QStringLiteral("リッチテキストファイル (*.rtf);;テキストファイル (*.txt);;全てのファイル (*.*)");
inline const QString AttachmentFilter = QStringLiteral("pdfファイル (*.pdf);;Excelファイル (*.xlsx);;Wordファイル "
                                                       "(*.docx);;テキストファイル (*.txt);;全てのファイル (*.*)");
inline const QString PrintTitle = QStringLiteral("印刷Title");
} // namespace SenderTexts
