#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace Placeholders {
inline const QString ToName = QStringLiteral("[$ToName]");
inline const QString FrmName = QStringLiteral("[$FrmName]");
inline const QString FrmAddress = QStringLiteral("[$FrmAddress]");
} // namespace Placeholders

// What the body editor's menu inserts for a placeholder between the
// characters before and after the caret (null when none): a blank on
// either side only where it parts the placeholder from a Latin word.
// Japanese text has none, and a blank at the start of a line began every
// personalised body with one.
QString placeholderToInsert(const QString& placeholder, QChar before, QChar after);

// The honorifics a name may end in ("様", "さん", "先生", ...).
const QStringList& honorifics();

// One recipient's body: the placeholders replaced (without regard to case).
// Where the recipient's name already ends in an honorific, one that
// directly follows a replaced "[$ToName]" is left out, so that "[$ToName]様"
// never reads "山田様様" (nor "[$ToName] 様", as the menu inserted it); a
// blank before a "[$ToName]" that starts a line goes; nothing else in the
// body changes ("お客様各位", "皆様へ" stay as written). nullopt when the body is blank: nothing is sent
// to this recipient.
std::optional<QString> PersonalizeBody(const QString& body, const QString& displayName, const QString& address,
                                       const QString& senderName, const QString& ownAddress);

// Characters the Japanese mail character set has under another code point
// (em dash, fullwidth tilde, ...) and four characters outside it (剝 塡 頰 𠮟)
// replaced by the forms ISO-2022-JP carries. Applied whatever the charset.
QString NormalizeJisText(const QString& text);
