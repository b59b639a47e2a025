#pragma once

#include <QString>

// Every text the reading subsystem shows the user, in one place so that
// they can be reviewed against what users were promised, and tested.
namespace ReadingTexts {

inline const QString kShown = QStringLiteral("メッセージを表示しました");
// What the empty text pane says while a mail without a text part is shown
// (in place of the drop prompt, which belongs to an empty window).
inline const QString kNoTextPart = QStringLiteral("（このメールにはテキスト部分がありません）");
inline const QString kLoading = QStringLiteral("メッセージを読込中です -- お待ちください");
inline const QString kRowError = QStringLiteral("データベースデータError");
inline const QString kDerivedKey = QStringLiteral(
    "このメールには Message-ID がないため、内容から作ったキーを表示しています (別の ID を入力することもできます)");
inline const QString kWriteFailed = QStringLiteral("ファイルを書き込めません: %1");
inline const QString kNotReplaced = QStringLiteral("同じ名前のファイルがあるため保存しませんでした: %1");
inline const QString kFileUnreadable = QStringLiteral("ファイルを読めません: %1 (%2)");
inline const QString kNotMail = QStringLiteral("メールファイルではありません");
inline const QString kNotShown = QStringLiteral("メッセージを表示できませんでした\r\n");
inline const QString kNoProgram = QStringLiteral("このファイルは起動できる規定のプログラムがありません");
inline const QString kCannotStart = QStringLiteral("プログラムが起動できませんでした");
inline const QString kAscUnsupported = QStringLiteral("ascファイルは未対応です");
inline const QString kSaveDataMissing = QStringLiteral("Save Data がみつかりません\r\nプログラムの修正が必要です");

// Mailboxes and message files that cannot be read (imports, the command line).
inline const QString kMailboxUnreadable = QStringLiteral("メールボックスを読めません: %1 (%2)");
inline const QString kMessageTooLarge = QStringLiteral("メールが大きすぎます: %1");
inline const QString kMailboxMessageTooLarge = QStringLiteral("メールが大きすぎます: %1 (%2 通目)");
inline const QString kNotRegularFile = QStringLiteral("通常のファイルではありません: %1");
inline const QString kMessageFileUnreadable = QStringLiteral("メールを読めません: %1 (%2)");
inline const QString kNotAMailbox = QStringLiteral("mbox ファイルでも Maildir フォルダーでもありません: %1");
inline const QString kNotAMessage = QStringLiteral("メッセージとして読めません: %1");
inline const QString kNotAMessageBecause = QStringLiteral("メッセージとして読めません: %1 (%2)");
inline const QString kNotAMessageAtAll = QStringLiteral("メッセージとして読めません");
inline const QString kDisplayEnded = QStringLiteral("メッセージの表示が途中で終わりました: %1");
inline const QString kEmptyFile = QStringLiteral("ファイルが空です: %1");
inline const QString kNotOutlookMessage = QStringLiteral("Outlook メッセージとして読めません: %1 (%2)");

inline const QString kAttachmentsLeftOut
    = QStringLiteral("添付ファイルが多すぎるため、%1 件は一覧に表示していません (表示は %2 件まで)");

} // namespace ReadingTexts
