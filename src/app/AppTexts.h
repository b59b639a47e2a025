#pragma once

#include <QString>

// Every text the shell (the main window) shows the user, in one place.
namespace AppTexts {

inline const QString kDropPrompt = QStringLiteral("ここにメッセージ(ファイル)をドロップしてください");
inline const QString kConfigurationNotSaved = QStringLiteral("設定を保存できませんでした\r\n");
inline const QString kThemeRestartQuestion
    = QStringLiteral("スタイル変更を有効にするために\r\nプログラムを再起動します");

} // namespace AppTexts
