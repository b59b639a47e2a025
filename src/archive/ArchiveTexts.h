#pragma once

#include <QString>

// Every text the archive subsystem shows the user, in one place so that
// they can be reviewed against what users were promised, and tested.
// The statements' SQL stays with the code that runs it.
namespace ArchiveTexts {

inline const QString kEmptyId = QStringLiteral("このメールデータはDB更新できません");
inline const QString kNoDate = QStringLiteral(
    "メッセージの日付がないため、このメールデータはDB更新できません\r\n"
    "「書誌情報」の「Message Date:」欄に日付を入力してから、もう一度「DB更新」してください (例: 2024/01/05 9:03:07)");
inline const QString kIndexFailed = QStringLiteral("更新できませんでした(Message_IdxTbl)");
inline const QString kDataFailed = QStringLiteral("UPdate できませんでした(Message_DatTBL)");
inline const QString kDone = QStringLiteral("DB更新が完了しました");
inline const QString kNoAttachmentIndex
    = QStringLiteral("この DB には添付ファイルの索引がありません。「tallowin-cli archive reindex」で作成できます");
inline const QString kSetDatabase = QStringLiteral("データベースファイルを設定してください");
inline const QString kNoDataRow
    = QStringLiteral("このメッセージのファイルはアーカイブにありません\r\n(索引だけが登録されています)");
inline const QString kReplaceQuestion
    = QStringLiteral("同じ Message ID と日付で、別のメールが登録されています\r\n登録済みのメールを置き換えますか?");
// The end of a multi-file open or drop.
inline const QString kRunCounts = QStringLiteral("DB更新: 登録 %1 通、登録済み %2 通、登録せず %3 通、失敗 %4 通");
inline const QString kReplaceCancelled = QStringLiteral("DB更新を取りやめました (登録済みのメールはそのままです)");
inline const QString kNoSuchMessage = QStringLiteral("この Message ID と日付のメッセージはアーカイブにありません");
inline const QString kMissingIdReason = QStringLiteral(" (Message-ID がありません)");
inline const QString kReadOnlyArchive
    = QStringLiteral("アーカイブ ファイルに書き込みできないため開けません: %1\r\n"
                     "読み取り専用のファイルは、書き込みできる場所にコピーしてから開いてください");
inline const QString kColonInPath = QStringLiteral(
    "フォルダーのパスに「:」が含まれているため、Firebird はその前をサーバー名と読んでしまい、開けません: %1\r\n"
    "「:」を含まないフォルダーに移してから指定してください");
inline const QString kVerifyCaption = QStringLiteral("アーカイブの検証");
inline const QString kVerifyProgress = QStringLiteral("アーカイブを検証しています (%1 / %2 通)");
inline const QString kVerifyOk = QStringLiteral("アーカイブに問題はありません (%1 通を確認しました)");
inline const QString kVerifyFoundProblems = QStringLiteral("アーカイブに %1 件の問題があります (%2 通を確認しました)");
inline const QString kVerifyNoValidation = QStringLiteral("Firebird の検証ツールを起動できません: %1");
inline const QString kVerifyEngineFound = QStringLiteral("Firebird の検証でページの損傷が見つかりました: ");
inline const QString kVerifyReadFailed = QStringLiteral("アーカイブを読み切れません: ");
inline const QString kVerifyIndexWithoutData = QStringLiteral("索引はありますが、メールのファイルがありません");
inline const QString kVerifyDataWithoutIndex = QStringLiteral("メールのファイルはありますが、索引がありません");
inline const QString kVerifyUnreadable = QStringLiteral("保存されたメールを読めません: ");
inline const QString kVerifyKeyDiffers
    = QStringLiteral("保存されたメールから得られるキー (%1, %2) と一致しません (登録時に書誌情報を編集した場合を除く)");
inline const QString kMergeFailed = QStringLiteral("本文の索引を更新できません (次の登録でもう一度試します): ");
inline const QString kSearching = QStringLiteral("検索しています…");
inline const QString kSearchCancelled = QStringLiteral("検索を中止しました");
inline const QString kPatternTooLong = QStringLiteral("検索する文字列が長すぎます (%1 文字まで)");
inline const QString kImportCaption = QStringLiteral("メールボックスの取り込み");
inline const QString kReplacedNamed = QStringLiteral("置き換えたメール: ");
inline const QString kReplacedMore = QStringLiteral(" ほか %1 通");
inline const QString kImportSummary = QStringLiteral("登録 %1 通、置き換え %2 通、登録済み %3 通、登録できず %4 通");
inline const QString kImportCancelled = QStringLiteral("(途中で取りやめました)");
inline const QString kImportNoId = QStringLiteral("Message-ID がありません");
inline const QString kImportNoDate = QStringLiteral("日付がありません");
inline const QString kImportUnreadable = QStringLiteral("メッセージとして読めません");
inline const QString kVerifyInBackupState
    = QStringLiteral("アーカイブがバックアップ状態のままです (書き込みは .delta "
                     "ファイルに行きます。他に使っているプログラムがなければ、開き直すと終わります)");
inline const QString kImportNotStored = QStringLiteral("保存されませんでした");
inline const QString kImportCommitFailed = QStringLiteral("アーカイブに書き込めません: ");
inline const QString kImportProgress = QStringLiteral("%1 通を処理しました (毎秒 %2 通、残り約 %3 秒)");
inline const QString kUpdating = QStringLiteral("DB更新中です");
inline const QString kNothingShown = QStringLiteral("DB更新できるメッセージが表示されていません");
inline const QString kWorkCopyFailed = QStringLiteral("作業用のコピーを書き込めません: %1");
inline const QString kUnreadable = QStringLiteral("** メール内容が読めませんでした **");
inline const QString kNoMessageId = QStringLiteral("MessageIDが不明です\r\nこのメールデータはDB更新できません");
inline const QString kBatchQuestion
    = QStringLiteral("メールデータを確認せずに一括処理しますか? \r\n[はい]:一括処理\r\n[いいえ]：確認処理");
// The open dialog's filters: each is its caption as the user sees it, then
// the pattern Qt filters by; the dialog hides the second part, so captions
// do not repeat their patterns. "*.*" would hide files without an extension
// on Linux, hence "*".
inline const QString kOpenFilter = QStringLiteral(
    "テキストファイル (*.txt) (*.txt);;E-Mailファイル(*.eml) (*.eml);;Outlook-Msgファイル(*.msg) (*.msg);;"
    "ASCファイル(*.asc) (*.asc);;DATファイル(*.dat) (*.dat);;全てのファイル(*.*) (*);;"
    "メールファイル(*.eml, *.msg) (*.eml *.msg)");
// The filter a first "メールを開く" starts on (0-based): the mail files. It
// comes last so that the stored numbers of the others keep their meaning.
constexpr int kMailFilterIndex = 6;
inline const QString kDeleted = QStringLiteral("メッセージデータを削除しました");
inline const QString kNotDeleted = QStringLiteral("削除できませんでした。");
inline const QString kDeleteCancelled = QStringLiteral("削除処理をキャンセルしました");
inline const QString kDeleteQuestion
    = QStringLiteral("【件名】：%1\r\n【日時】：%2\r\n【送信者】：%3\r\nこのメールデータを削除しますか?");
inline const QString kSaved = QStringLiteral("保存完了");
inline const QString kCopyFailed = QStringLiteral("Error executing copyFile %1");
inline const QString kRowUnreadable = QStringLiteral("データベースデータerror");
inline const QString kSearchCaption = QStringLiteral("DB検索");
inline const QString kDatesReversed = QStringLiteral("日付範囲がとれません\r\n再度設定してください");
inline const QString kListCaption = QStringLiteral("DB List View");
// After a search: the list's caption and the status panel say what it holds.
inline const QString kCountedCaption = QStringLiteral("DB List View（%1 件）");
inline const QString kFilteredCaption = QStringLiteral("DB List View（検索結果 %1 件）");
inline const QString kSearchFound = QStringLiteral("%1 件のメールが該当しました");
inline const QString kFoundInAttachment = QStringLiteral("添付ファイル「%1」で見つかりました");
inline const QString kSearchFoundNothing = QStringLiteral("該当するメールはありません");
// The same, with the received dates searched: a range that missed the
// mail looked for says so.
inline const QString kSearchFoundNothingIn = QStringLiteral("該当するメールはありません（受信日 %1 ～ %2）");
inline const QString kConnected = QStringLiteral("DBと接続しました");
inline const QString kConnectionOk = QStringLiteral("Data Base 接続OK!!");
inline const QString kConnectionNg = QStringLiteral("Data Base 接続NG!!");
inline const QString kDatabaseFilter = QStringLiteral("Firebird DBファイル (*.fdb);;Interbase DBファイル (*.gdb)");

// Switching the archive (the setup dialog).
inline const QString kConvertQuestion
    = QStringLiteral("【データベース名】：\r\n%1\r\nFirebird 5.0 バージョンに更新しますか?");
inline const QString kConverted = QStringLiteral("更新完了しました");
inline const QString kCannotConnect = QStringLiteral("Mail LDBに接続できません");
inline const QString kLockedElsewhere = QStringLiteral("他のアクセスがあります、設定をもどします");
inline const QString kServerDown
    = QStringLiteral("ＤＢサーバーに接続できません。ＤＢサーバーが停止している可能性があります");

} // namespace ArchiveTexts
