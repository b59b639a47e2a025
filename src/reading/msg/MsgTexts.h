#pragma once

#include <QString>

// The texts of the Outlook message display.
namespace MsgTexts {

inline const QString kOutlookUnstable
    = QStringLiteral("Outlookの動作環境が不安定です\r\nPCを再起動後、プログラムを実行してください");
// The reader of our own says why a file is no readable .msg file.
inline const QString kUnreadable = QStringLiteral("Outlook メッセージ(.msg)として読めません: %1\r\n%2");

} // namespace MsgTexts
