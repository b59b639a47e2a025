#pragma once

#include <QString>

// The texts of the Outlook message display.
namespace MsgTexts {

inline const QString kOutlookUnstable
    = QStringLiteral("Outlookの動作環境が不安定です\r\nPCを再起動後、プログラムを実行してください");
// The reader of our own says why a file is no readable .msg file.
inline const QString kUnreadable = QStringLiteral("Outlook メッセージ(.msg)として読めません: %1\r\n%2");

// Why a compound file is refused before libgsf reads it.
inline const QString kTooManyEntries = QStringLiteral("ディレクトリの項目が多すぎます (%1 件)");
inline const QString kEntriesLoop = QStringLiteral("ディレクトリの項目がループしています");
inline const QString kEntriesTooDeep = QStringLiteral("ディレクトリの項目のつながりが深すぎます");
inline const QString kNoProperties = QStringLiteral("Outlook のメッセージではありません (プロパティがありません)");

} // namespace MsgTexts
