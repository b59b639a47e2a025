#pragma once

#include "settings/FileBrowserColumns.h"
#include "settings/GridLayout.h"
#include "settings/ParameterTable.h"

#include <QList>
#include <QRect>
#include <QString>

class IniFile;

struct WindowSettings
{
    int left = 50;
    int top = 50;
    int width = 640;
    int height = 480;
    int panel1Height = 300;  // upper pane; never below 10
    bool treeViewSW = true;  // backup browser's folder tree shown
    int treeViewWidth = 160; // below 10 reads as 160
    bool stored = false;     // the file holds a geometry (else: first start)
    // The upper pane in backup and in sender mode; 0: not set yet (each
    // mode then starts at its own default).
    int backupPanel1Height = 0;
    int senderPanel1Height = 0;
};

struct ListWindowSettings
{
    int width = 640;
    int height = 240;
};

// Section "Connection": the bulk sender's settings.
struct ConnectionSettings
{
    int mailerIndx = -1;      // 0 Outlook, 1 Thunderbird; -1 never chosen (the sender page picks)
    QString exchangerAccount; // the Outlook account the mailer sends through
    int mailTabindx = 0;      // 0 mail client, 1 direct SMTP
    QString myMailAddress;    // the sender's own address (From, the closing copy)
    QString fromName;         // the sender's display name
    QString smtpHost = QStringLiteral("localhost");
    QString smtpPort = QStringLiteral("25");
    QString smtpUser;      // empty: no authentication
    int mailEncode = 0;    // 0 ISO-2022-JP, 1 UTF-8
    QString myMailSubject; // the bulk message's subject
};

// Everything the configuration file holds, with its defaults. The main window
// copies these values into its controls after reading and back before
// writing; this struct itself knows nothing of widgets.
struct AppSettings
{
    WindowSettings window;
    ListWindowSettings listWindow;

    int mlFilterIndex = 0; // "メールを開く": the file filter last chosen, from 1
    QString mlReadPath;    // folder "メールを開く" and the mailbox import start in
    QString mlStorePath;   // folder saving and exporting start in
    QString imapAccount;   // the IMAP account last shown in its dialog
    bool tab1Visible = false;
    bool tab3Visible = false;
    ParameterTable parameters;
    int theme = 0;
    QString fontName = QStringLiteral("Meiryo UI");
    int fontSize = 9;
    int fontColor = 0;      // a colour value in 0x00BBGGRR form; 0 is black
    int viewStyleNum = 0;   // backup browser's file view: 0 icons, 1 small icons, 2 list, 3 details
    bool mskFlg = false;    // backup: "File Mask 有効" ticked
    bool homeFlg = true;    // as read; it decides whether HomePATH is written back
    QString homePath;       // backup browser's start folder
    QString buPath;         // backup: "Backup先", the folder copies go to
    QString ldPath;         // bulk sender: folder the recipient list is loaded from and saved to
    bool chkBx8 = false;    // backup: "ヘッダーに識別表示をつける" (the label in front)
    bool chkBx9 = false;    // backup: "フッターに日付をつける" (the date before the extension)
    int rGroup4 = 0;        // backup: the separator, 0 "_", 1 "-", 2 blank, 3 none
    int dSelctRGroup1 = 0;  // "DB検索": keyword lines joined by 0 or, 1 and
    int dLstFrmFntSize = 8; // the archive list's font size

    QString server = QStringLiteral("localhost");
    QString dbPath; // the archive file (on the server when server is a host)

    GridLayout grid;
    FileBrowserColumns fileBrowserColumns;
    ConnectionSettings connection;

    // Section "ADCondition": one tick per entry of the recipient list.
    QList<bool> recipientTicks;
};

struct ReadOptions
{
    bool themeFromCommandLine = false; // then "Theme" is not read
    int recipientCount = 0;            // entries of the recipient list file
};

// Reads every key at start-up, in the order the program has always read them.
AppSettings readAppSettings(const IniFile& ini, const ReadOptions& options);

// Writes the live values back into the document loaded at start-up, so that
// keys the program does not know stay in the file.
void writeAppSettings(IniFile& ini, const AppSettings& settings);

// A stored window rectangle pulled back onto the desktop it now finds: no
// larger than the desktop, and moved inside it where it sticks out.
QRect fitOntoDesktop(const QRect& window, const QRect& desktop);

// The main window at its first start: as large as fits comfortably (every
// field of the "書誌情報" tab shown), centred on the desktop.
QRect firstStartGeometry(const QRect& desktop);
