#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The two charsets the bulk sender writes.
enum class MailCharset { Iso2022Jp, Utf8 };

namespace MailCharsets {

// "ISO-2022-JP" or "UTF-8", as the headers name them.
QString name(MailCharset charset);
// From a recipient's option: "UTF-8" or "ISO-2022-JP"; nullopt otherwise.
std::optional<MailCharset> fromName(const QString& name);

// The text in the charset, or nullopt when a character has no form in it
// (a Chinese name or an emoji in ISO-2022-JP): such text is never sent with
// characters lost or replaced. ISO-2022-JP text ends in ASCII.
std::optional<QByteArray> encode(const QString& text, MailCharset charset);
bool canCarry(const QString& text, MailCharset charset);

} // namespace MailCharsets
