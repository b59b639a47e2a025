#pragma once

#include "reading/AttachmentItems.h"
#include "reading/ui/TFileAssociationDetails.h"

#include <QObject>

#include <memory>

struct AttachmentListing;
class MainFrame;
class QAction;
class QMenu;
class Shell;

// The two attachment lists of the main window and their commands: list I
// (the message's attachments), list II (TNEF contents, attachments of a
// decrypted message), "名前をつけて保存", "規定のプログラムで開く" and the
// enabling of the OpenPGP commands the lists offer.
class AttachmentController : public QObject
{
    Q_OBJECT

public:
    // The lists' commands, as the menus and shortcuts offer them.
    enum class Command {
        SavetoDisk,   // "名前をつけて保存" on the list shown
        OpenWith,     // "規定のプログラムで開く" on the list shown
        SaveToDiskA1, // ... on list I
        SaveToDiskA2, // ... on list II
        OpenWithA1,
        OpenWithA2,
        DecryptGpg,     // "GnuPG復号"
        SaveToDiskDGpg, // "GnuPG復号して保存"
        DecryptGpgA1    // the double click on an encrypted item of list I
    };

    AttachmentController(MainFrame& window, std::unique_ptr<Shell> shell);
    ~AttachmentController() override;

    // What the lists' items are; the display keeps it up to date.
    AttachmentItems& items() { return m_items; }
    const AttachmentItems& items() const { return m_items; }

    // Lists an attachment in list I (a mail's or an Outlook message's).
    void listInList1(const AttachmentListing& item);
    // Lists an item in list II (TNEF contents, decrypted attachments).
    void listInList2(const QString& caption, const QString& iconType);
    // A new list I begins: its icons start over.
    void resetList1Icons();
    void clearList1Icons();
    // The caption selected in list 1 or 2; null when none is.
    QString selectedCaption(int list) const;
    // The display was cleared: nothing of the message stays listed.
    void clear();

    void ListView1SelectItem();
    void ListView2SelectItem();
    void ListView1MouseLeave();
    void ListView2MouseLeave();
    void ListView1DblClick();
    void SavetoDiskExecute();
    void SaveToDiskA1Execute();
    void SaveToDiskA2Execute();
    void OpenWithExecute();
    void OpenWithA1Execute();
    void OpenWithA2Execute();

    bool isEnabled(Command command) const;
    void setEnabled(Command command, bool enabled);
    // As its menu item or shortcut would: nothing when it is disabled.
    void trigger(Command command);

    // The file last written to be opened; removed when the view is cleared.
    QString ExecuteFile;

Q_SIGNALS:
    // The OpenPGP commands of the lists, for whoever decrypts.
    void decryptRequested();
    void decryptAndSaveRequested();
    void decryptOpenRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* action(Command command) const;
    void buildActions();
    void buildPopups();
    // Says what a write left undone; true when the item was written.
    bool report(const AttachmentItems::WriteResult& result);
    void removeExecuteFile();
    void openAndWait(const QString& path);

    QAction* SavetoDisk = nullptr;
    QAction* OpenWith = nullptr;
    QAction* SaveToDiskA1 = nullptr;
    QAction* SaveToDiskA2 = nullptr;
    QAction* OpenWithA1 = nullptr;
    QAction* OpenWithA2 = nullptr;
    QAction* DecryptGpg = nullptr;
    QAction* SaveToDiskDGpg = nullptr;
    QAction* DecryptGpgA1 = nullptr;
    QMenu* ListView1Popup = nullptr;
    QMenu* ListView2Popup = nullptr;

    MainFrame& m_window;
    std::unique_ptr<Shell> m_shell;
    AttachmentItems m_items;
    std::unique_ptr<TFileAssociationDetails> m_icons1;
    std::unique_ptr<TFileAssociationDetails> m_icons2;
};
