/*
 * Holds the archive grid's column settings (visibility, width, field name, title) in section
 * DBGrid, with one key set per column index. builtIn supplies the defaults. read takes its width
 * defaults from builtIn, but visibility defaults to true and field names and titles default to
 * empty. readAppSettings therefore calls resetIfIncomplete right after read, and that call refills
 * names and titles from builtIn when any name is missing.
 */
#include "settings/GridLayout.h"

#include "settings/IniFile.h"
#include "settings/SettingsKeys.h"

const std::array<GridColumn, GridLayout::ColumnCount>& GridLayout::builtIn()
{
    // Widths for a laptop's 1366 pixels: the subject wide enough for a
    // typical one, names and addresses narrower, the body what is left.
    static const std::array<GridColumn, ColumnCount> columns{{
        {false, 200, QStringLiteral("MESSAGE_ID"), QStringLiteral("メッセージID")},
        {true, 140, QStringLiteral("MESSAGE_DATE"), QStringLiteral("受信日時")},
        {false, 200, QStringLiteral("ACCOUNT_KEY"), QStringLiteral("アカウント(POP)")},
        {true, 120, QStringLiteral("SENDER_NAME"), QStringLiteral("送信名")},
        {true, 160, QStringLiteral("SENDER_ADDRESS"), QStringLiteral("送信アドレス")},
        {true, 100, QStringLiteral("RECIEVE_NAME"), QStringLiteral("受信名")},
        {true, 150, QStringLiteral("RECIEVE_ADDRESS"), QStringLiteral("受信アドレス")},
        {true, 400, QStringLiteral("MESSAGE_SUBJECT"), QStringLiteral("題目")},
        {false, 200, QStringLiteral("MESSAGE_FILENAME"), QStringLiteral("メッセージファイル名")},
        {true, 300, QStringLiteral("MAILBODY"), QStringLiteral("ボディ")},
    }};
    return columns;
}

void GridLayout::read(const IniFile& ini)
{
    for (int i = 0; i < ColumnCount; ++i) {
        GridColumn& c = columns[i];
        const QString n = QString::number(i);
        // Visibility defaults to true rather than to builtIn's flag. That is why resetIfIncomplete
        // hides columns 0, 2 and 8 itself.
        c.visible = ini.readBool(SettingsKeys::DBGrid, QStringLiteral("Visible_") + n, true);
        c.width = ini.readInteger(SettingsKeys::DBGrid, QStringLiteral("Columns_") + n, builtIn()[i].width);
        c.fieldName = ini.readString(SettingsKeys::DBGrid, QStringLiteral("FieldName_") + n, QString());
        c.title = ini.readString(SettingsKeys::DBGrid, QStringLiteral("TitelCaption_") + n, QString());
    }
}

void GridLayout::write(IniFile& ini) const
{
    for (int i = 0; i < ColumnCount; ++i) {
        const GridColumn& c = columns[i];
        const QString n = QString::number(i);
        ini.writeBool(SettingsKeys::DBGrid, QStringLiteral("Visible_") + n, c.visible);
        ini.writeInteger(SettingsKeys::DBGrid, QStringLiteral("Columns_") + n, c.width);
        ini.writeString(SettingsKeys::DBGrid, QStringLiteral("FieldName_") + n, c.fieldName);
        ini.writeString(SettingsKeys::DBGrid, QStringLiteral("TitelCaption_") + n, c.title);
    }
}

// Returns whether a reset happened. One empty field name is enough to reset every name and title.
// Widths are kept, and columns other than 0, 2 and 8 keep their visibility as read.
bool GridLayout::resetIfIncomplete()
{
    const bool incomplete
        = std::any_of(columns.begin(), columns.end(), [](const GridColumn& c) { return c.fieldName.isEmpty(); });
    if (!incomplete)
        return false;
    for (int i = 0; i < ColumnCount; ++i) {
        columns[i].fieldName = builtIn()[i].fieldName;
        columns[i].title = builtIn()[i].title;
    }
    // These are the columns builtIn marks hidden: the message ID, the account key and the message
    // file name.
    for (int hidden : {0, 2, 8})
        columns[hidden].visible = false;
    return true;
}
