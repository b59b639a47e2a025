#pragma once

#include <QString>

// Every text the administration subsystem (database setup and backup)
// shows the user, in one place so that they can be reviewed and tested.
namespace AdminTexts {

inline const QString kBackupBytes = QStringLiteral("%1 / %2 MB をコピーしました");
inline const QString kRegistered = QStringLiteral("gds_db(3050) 登録されています");
inline const QString kRegisteredNow = QStringLiteral("gds_db(3050) 登録済み");
inline const QString kPressRegister = QStringLiteral("登録ボタンをクリックしてください");
inline const QString kCreateArchiveQuestion
    = QStringLiteral("このDBファイルはまだありません。新しいアーカイブを作成しますか？\r\n%1");
inline const QString kCreateArchiveFailed = QStringLiteral("アーカイブを作成できません: %1\r\n%2");
inline const QString kNeedsAdministrator = QStringLiteral("この操作はプログラムを管理モードで起動後実行してください");

inline const QString kNothingToSelect = QStringLiteral("選択対象ファイルはありません");
inline const QString kLimit = QStringLiteral("選択ファイル数が1000になりました\r\nこれ以上選択できません");
inline const QString kNoSafe = QStringLiteral("安全は使いません");
inline const QString kEnterMasks = QStringLiteral("マスク設定を入力してください");

} // namespace AdminTexts
