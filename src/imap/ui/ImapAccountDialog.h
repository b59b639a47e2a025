#pragma once

#include "imap/ImapAccounts.h"
#include "imap/ImapData.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

// "IMAPアカウント": the stored accounts, one edited at a time (server, port,
// encryption, user, password, certificate), and its folder list from the
// server with a tick for each folder to archive. The dialog holds the
// controls; connecting, saving and archiving are the controller's, told by
// the signals below.
class ImapAccountDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ImapAccountDialog(QWidget* parent = nullptr);

    // The accounts to offer; the one named is shown (else the first, or a
    // new one when there are none).
    void setAccounts(const QList<StoredImapAccount>& accounts, const QString& shown = QString());
    // Every account, the one shown with what the controls hold.
    QList<StoredImapAccount> accounts() const;
    StoredImapAccount shownAccount() const;

    // The server's folders, ticked as the account keeps them (by default
    // when it keeps none: Inbox and Sent, never Trash or Junk).
    void showFolders(const QList<ImapData::Folder>& folders);
    void showStatus(const QString& text, bool isError);
    // While the server is asked, the controls that would ask again rest.
    void setBusy(bool busy);

Q_SIGNALS:
    void foldersRequested(const ImapAccount& account); // "フォルダー一覧を取得"
    void saveRequested();                              // "保存"
    void runRequested();                               // "アーカイブ開始"

private:
    void showAccount(int index);
    void keepShown();
    void addAccount();
    void removeAccount();
    void tlsChosen(int index);
    StoredImapAccount fromControls() const;
    QString freeName() const;
    // Why the accounts cannot be saved as they are (a name missing or
    // taken twice); empty when they can.
    QString refusalToSave() const;

    QList<StoredImapAccount> m_accounts;
    int m_shown = -1;
    bool m_filling = false;
    QComboBox* AccountBox = nullptr;
    QPushButton* NewButton = nullptr;
    QPushButton* DeleteButton = nullptr;
    QLineEdit* NameEdit = nullptr;
    QLineEdit* HostEdit = nullptr;
    QSpinBox* PortSpin = nullptr;
    QComboBox* TlsBox = nullptr;
    QLineEdit* UserEdit = nullptr;
    QLineEdit* PasswordEdit = nullptr;
    QLineEdit* CertificateEdit = nullptr;
    QPushButton* ListFoldersButton = nullptr;
    QListWidget* FolderList = nullptr;
    QLabel* StatusLabel = nullptr;
    QPushButton* SaveButton = nullptr;
    QPushButton* RunButton = nullptr;
};
