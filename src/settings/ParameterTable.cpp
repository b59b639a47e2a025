/*
 * Holds the Condition section's settings as a fixed set of string rows keyed by rowKeys, read from
 * and written to an IniFile in one pass each. Every row starts as kDummyData, which counts as
 * unset along with the empty string. valueOr puts a default in place of an unset row, and
 * valueOrApply also stores that default.
 */
#include "settings/ParameterTable.h"

#include "settings/IniFile.h"
#include "settings/SettingsKeys.h"

// Every known key gets a row up front, because setValue only changes keys that are already
// present.
ParameterTable::ParameterTable()
{
    for (const QString& key : rowKeys())
        m_values.insert(key, kDummyData);
}

const QStringList& ParameterTable::rowKeys()
{
    // Built once, on first use: 13 named rows, MailAccount1 to MailAccount10, then three more, 26
    // in all. This order is also the order in which read and write walk the rows.
    static const QStringList keys = [] {
        QStringList k{QStringLiteral("ExpFileName"), QStringLiteral("DLMTDStr1"), QStringLiteral("DLMTDStr2"),
                      QStringLiteral("GPGPath"),     QStringLiteral("ThdrPath"),  QStringLiteral("AutoView"),
                      QStringLiteral("WaitTime"),    QStringLiteral("ZOOM"),      QStringLiteral("ZoomFixed"),
                      QStringLiteral("FromDate"),    QStringLiteral("ToDate"),    QStringLiteral("Subject"),
                      QStringLiteral("SenderName")};
        for (int i = 1; i <= 10; ++i)
            k << QStringLiteral("MailAccount%1").arg(i);
        // The SMTP server's certificate: a CA file to trust, or NoVerify.
        k << QStringLiteral("SMTP_CAFile");
        // "DB検索": keyword lines also in attachments; only messages with one.
        k << QStringLiteral("SearchAttachments") << QStringLiteral("SearchHasAttachment");
        return k;
    }();
    return keys;
}

QStringList ParameterTable::accountRows() const
{
    // Always 10 entries, with unset accounts included as kDummyData, so entry i belongs to
    // MailAccount(i + 1).
    QStringList rows;
    for (int i = 1; i <= 10; ++i)
        rows << value(QStringLiteral("MailAccount%1").arg(i));
    return rows;
}

bool ParameterTable::isUnset(const QString& value)
{
    return value.isEmpty() || value == kDummyData;
}

QString ParameterTable::value(const QString& key) const
{
    return m_values.value(key, kDummyData);
}

// Unknown keys are dropped, so the table never grows beyond rowKeys.
void ParameterTable::setValue(const QString& key, const QString& value)
{
    if (m_values.contains(key))
        m_values.insert(key, value);
}

QString ParameterTable::valueOr(const QString& key, const QString& defaultValue) const
{
    const QString v = value(key);
    return isUnset(v) ? defaultValue : v;
}

// The default is stored only when the row is unset. A default that is itself empty or kDummyData
// leaves the row unset, and valueOr then hands back that default.
QString ParameterTable::valueOrApply(const QString& key, const QString& defaultValue)
{
    if (isUnset(value(key)))
        setValue(key, defaultValue);
    return valueOr(key, defaultValue);
}

// Replaces every row, and entries missing from the file come back as kDummyData, so an earlier
// setValue does not survive a read.
void ParameterTable::read(const IniFile& ini)
{
    for (const QString& key : rowKeys())
        m_values.insert(key, ini.readString(SettingsKeys::Condition, key, kDummyData));
}

void ParameterTable::write(IniFile& ini) const
{
    for (const QString& key : rowKeys())
        ini.writeString(SettingsKeys::Condition, key, value(key));
}
