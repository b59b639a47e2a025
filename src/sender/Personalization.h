#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace Placeholders {
inline const QString ToName = QStringLiteral("[$ToName]");
inline const QString FrmName = QStringLiteral("[$FrmName]");
inline const QString FrmAddress = QStringLiteral("[$FrmAddress]");
} // namespace Placeholders

// The honorifics in the order that decides which one a body loses.
const QStringList& honorifics();

// One recipient's body: the placeholders replaced (without regard to case),
// and when both the recipient's name and the 20 characters from the first
// "[$ToName]" (case-sensitive; else the body's first 20) hold an honorific,
// the first occurrence in the body of the first such honorific of the window
// removed, so that a name ending in "様" is not followed by a second one.
// nullopt when the body is blank: nothing is sent to this recipient.
std::optional<QString> PersonalizeBody(const QString& body, const QString& displayName, const QString& address,
                                       const QString& senderName, const QString& ownAddress);

// Characters the Japanese mail character set has under another code point
// (em dash, fullwidth tilde, ...) and four characters outside it (剝 塡 頰 𠮟)
// replaced by the forms ISO-2022-JP carries. Applied whatever the charset.
QString NormalizeJisText(const QString& text);
