/*
 * Builds the IMAP account dialog in code and keeps a list of stored accounts, of which one at a
 * time is mirrored in the controls. m_shown indexes that account in both m_accounts and the combo
 * box. keepShown writes the controls back into the list before another account is shown, while
 * accounts() returns a copy with the controls applied and leaves the list alone. m_filling is set
 * while code fills the combo box or the controls, so that the change handlers do not store a
 * half-filled form or move the port. The buttons only check input and emit signals.
 */
#include "imap/ui/ImapAccountDialog.h"

#include "imap/ImapFolderChoice.h"
#include "imap/ImapTexts.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

using namespace ImapTexts;

namespace {

// Each item keeps the folder's name in this role, apart from its caption. A caption such as the
// note on a missing folder therefore never becomes the stored name.
constexpr int kNameRole = Qt::UserRole;

QListWidgetItem* folderItem(const QString& name, const QString& caption, bool ticked)
{
    auto* item = new QListWidgetItem(caption);
    item->setData(kNameRole, name);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    return item;
}

} // namespace

ImapAccountDialog::ImapAccountDialog(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ImapAccountDialog"));
    setWindowTitle(kAccountDialogTitle);
    // Sets an object name on the widget and returns it as QWidget*, which is why every result is
    // static_cast back to its own type.
    const auto named = [](QWidget* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };

    AccountBox = static_cast<QComboBox*>(named(new QComboBox, "AccountBox"));
    AccountBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    NewButton = static_cast<QPushButton*>(named(new QPushButton(QStringLiteral("新規")), "NewButton"));
    DeleteButton = static_cast<QPushButton*>(named(new QPushButton(QStringLiteral("削除")), "DeleteButton"));
    auto* accountRow = new QHBoxLayout;
    accountRow->addWidget(new QLabel(QStringLiteral("アカウント:")));
    accountRow->addWidget(AccountBox, 1);
    accountRow->addWidget(NewButton);
    accountRow->addWidget(DeleteButton);

    NameEdit = static_cast<QLineEdit*>(named(new QLineEdit, "NameEdit"));
    HostEdit = static_cast<QLineEdit*>(named(new QLineEdit, "HostEdit"));
    HostEdit->setPlaceholderText(QStringLiteral("imap.example.jp"));
    PortSpin = static_cast<QSpinBox*>(named(new QSpinBox, "PortSpin"));
    PortSpin->setRange(1, 65535);
    // Qt's own width cuts a five-digit port's last digit under the arrows.
    PortSpin->setMinimumWidth(PortSpin->sizeHint().width() + PortSpin->fontMetrics().horizontalAdvance(u'0') * 2);
    TlsBox = static_cast<QComboBox*>(named(new QComboBox, "TlsBox"));
    // The order of these items must follow ImapAccount::Tls (Implicit, StartTls, None).
    // showAccount and fromControls cast the index to and from that enum.
    TlsBox->addItems({QStringLiteral("SSL/TLS"), QStringLiteral("STARTTLS"),
                      QStringLiteral("なし (このコンピューター上のサーバーのみ)")});
    UserEdit = static_cast<QLineEdit*>(named(new QLineEdit, "UserEdit"));
    PasswordEdit = static_cast<QLineEdit*>(named(new QLineEdit, "PasswordEdit"));
    PasswordEdit->setEchoMode(QLineEdit::Password);
    PasswordEdit->setToolTip(kAppPasswordHint);
    CertificateEdit = static_cast<QLineEdit*>(named(new QLineEdit, "CertificateEdit"));
    CertificateEdit->setPlaceholderText(QStringLiteral("空欄: システムの証明書で確認"));
    CertificateEdit->setToolTip(kCertificateHint);
    auto* portRow = new QHBoxLayout;
    portRow->addWidget(PortSpin);
    portRow->addWidget(new QLabel(QStringLiteral("暗号化:")));
    portRow->addWidget(TlsBox, 1);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("名前:"), NameEdit);
    form->addRow(QStringLiteral("サーバー:"), HostEdit);
    form->addRow(QStringLiteral("ポート:"), portRow);
    form->addRow(QStringLiteral("ユーザー:"), UserEdit);
    form->addRow(QStringLiteral("パスワード:"), PasswordEdit);
    form->addRow(QStringLiteral("証明書:"), CertificateEdit);

    ListFoldersButton = static_cast<QPushButton*>(
        named(new QPushButton(QStringLiteral("フォルダー一覧を取得")), "ListFoldersButton"));
    FolderList = static_cast<QListWidget*>(named(new QListWidget, "FolderList"));
    FolderList->setMinimumHeight(120);
    auto* folderHead = new QHBoxLayout;
    folderHead->addWidget(new QLabel(QStringLiteral("アーカイブするフォルダー:")), 1);
    folderHead->addWidget(ListFoldersButton);

    StatusLabel = static_cast<QLabel*>(named(new QLabel, "StatusLabel"));
    StatusLabel->setWordWrap(true);
    StatusLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* note = new QLabel(kReadOnlyNote);
    note->setWordWrap(true);

    SaveButton = static_cast<QPushButton*>(named(new QPushButton(QStringLiteral("保存")), "SaveButton"));
    RunButton = static_cast<QPushButton*>(named(new QPushButton(QStringLiteral("アーカイブ開始")), "RunButton"));
    auto* closeButton = static_cast<QPushButton*>(named(new QPushButton(QStringLiteral("閉じる")), "CloseButton"));
    RunButton->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(SaveButton);
    buttons->addWidget(RunButton);
    buttons->addWidget(closeButton);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(accountRow);
    layout->addLayout(form);
    layout->addLayout(folderHead);
    layout->addWidget(FolderList, 1);
    layout->addWidget(note);
    layout->addWidget(StatusLabel);
    layout->addLayout(buttons);
    setMinimumWidth(460);

    // When the user picks another account, the edited one is stored first and then the picked one
    // is shown. Index changes made by code under m_filling are ignored.
    connect(AccountBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_filling)
            return;
        keepShown();
        showAccount(index);
    });
    // textEdited fires only on typing, not on setText, so showAccount's filling does not come back
    // here. The combo box's label follows the name as it is typed.
    connect(NameEdit, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_shown >= 0)
            AccountBox->setItemText(m_shown, text);
    });
    connect(TlsBox, &QComboBox::currentIndexChanged, this, &ImapAccountDialog::tlsChosen);
    connect(NewButton, &QPushButton::clicked, this, &ImapAccountDialog::addAccount);
    connect(DeleteButton, &QPushButton::clicked, this, &ImapAccountDialog::removeAccount);
    connect(ListFoldersButton, &QPushButton::clicked, this, [this] {
        // The account is taken from the controls as they stand, not as saved, so folders can be
        // listed before saving.
        const StoredImapAccount shown = fromControls();
        if (shown.account.host.trimmed().isEmpty())
            return showStatus(kNoServer, true);
        showStatus(kListingFolders, false);
        Q_EMIT foldersRequested(shown.account);
    });
    connect(SaveButton, &QPushButton::clicked, this, [this] {
        const QString refusal = refusalToSave();
        if (!refusal.isEmpty())
            return showStatus(refusal, true);
        Q_EMIT saveRequested();
    });
    // The host is already trimmed by fromControls. When the folder list is empty, because it was
    // never listed and the account kept no folders, the run goes on with an empty choice.
    connect(RunButton, &QPushButton::clicked, this, [this] {
        QString refusal = refusalToSave();
        const StoredImapAccount shown = fromControls();
        if (refusal.isEmpty() && shown.account.host.isEmpty())
            refusal = kNoServer;
        // An empty choice would mean "the default folders": not what a
        // user who took every tick away asks for.
        if (refusal.isEmpty() && FolderList->count() > 0 && shown.folders.isEmpty())
            refusal = kNoFolderTicked;
        if (!refusal.isEmpty())
            return showStatus(refusal, true);
        Q_EMIT runRequested();
    });
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
}

void ImapAccountDialog::setAccounts(const QList<StoredImapAccount>& accounts, const QString& shown)
{
    // m_shown is cleared before filling, so no stale index writes controls back. If no name
    // matches shown, index stays 0. For example, with accounts A and B and shown "B", index 1 is
    // shown.
    m_accounts = accounts;
    m_shown = -1;
    int index = 0;
    m_filling = true;
    AccountBox->clear();
    for (int i = 0; i < m_accounts.size(); ++i) {
        AccountBox->addItem(m_accounts.at(i).name);
        if (m_accounts.at(i).name == shown)
            index = i;
    }
    m_filling = false;
    // With no accounts a blank one is added, so the form always has an account behind it.
    if (m_accounts.isEmpty())
        addAccount();
    else
        showAccount(index);
}

QList<StoredImapAccount> ImapAccountDialog::accounts() const
{
    QList<StoredImapAccount> out = m_accounts;
    if (m_shown >= 0 && m_shown < out.size())
        out[m_shown] = fromControls();
    return out;
}

StoredImapAccount ImapAccountDialog::shownAccount() const
{
    return fromControls();
}

// Every setter runs under m_filling, so currentIndexChanged and tlsChosen ignore the changes. The
// port is set after the TLS box and so keeps the stored value.
void ImapAccountDialog::showAccount(int index)
{
    m_shown = index;
    const bool any = index >= 0 && index < m_accounts.size();
    const StoredImapAccount stored = any ? m_accounts.at(index) : StoredImapAccount{};
    m_filling = true;
    AccountBox->setCurrentIndex(index);
    NameEdit->setText(stored.name);
    HostEdit->setText(stored.account.host);
    TlsBox->setCurrentIndex(int(stored.account.tls));
    PortSpin->setValue(stored.account.port);
    UserEdit->setText(stored.account.user);
    PasswordEdit->setText(stored.account.password);
    CertificateEdit->setText(ImapAccounts::certificateText(stored.account));
    // Until a listing arrives, the list holds only the account's kept folders, each ticked and
    // captioned by its own name.
    FolderList->clear();
    for (const QString& folder : stored.folders)
        FolderList->addItem(folderItem(folder, folder, true));
    m_filling = false;
    DeleteButton->setEnabled(any);
    showStatus(QString(), false);
}

void ImapAccountDialog::keepShown()
{
    // Writes the controls back into the shown account, guarded by the index bounds.
    if (m_shown >= 0 && m_shown < m_accounts.size())
        m_accounts[m_shown] = fromControls();
}

void ImapAccountDialog::addAccount()
{
    keepShown();
    // freeName counts the controls' name through accounts(). The port is the default for the
    // account's starting TLS mode.
    StoredImapAccount fresh;
    fresh.name = freeName();
    fresh.account.port = ImapAccounts::defaultPort(fresh.account.tls);
    m_accounts << fresh;
    // The item is added under m_filling because adding the first item to an empty combo box
    // changes its index. Without the flag, that change would run keepShown and showAccount before
    // the form is set up; showAccount selects the new account right after.
    m_filling = true;
    AccountBox->addItem(fresh.name);
    m_filling = false;
    showAccount(int(m_accounts.size() - 1));
    HostEdit->setFocus();
}

void ImapAccountDialog::removeAccount()
{
    if (m_shown < 0 || m_shown >= m_accounts.size())
        return;
    // m_shown is cleared before the item goes, so nothing writes the removed account back.
    const int removed = m_shown;
    m_accounts.removeAt(removed);
    m_shown = -1;
    m_filling = true;
    AccountBox->removeItem(removed);
    m_filling = false;
    // The next account takes the removed one's place, or the last one if it was last. For example,
    // removing index 2 of 3 shows index 1. Removing the only account adds a blank one.
    if (m_accounts.isEmpty())
        addAccount();
    else
        showAccount(qMin(removed, int(m_accounts.size() - 1)));
}

void ImapAccountDialog::tlsChosen(int index)
{
    if (m_filling)
        return;
    // A port left at the other mode's usual number follows the mode.
    const auto chosen = ImapAccount::Tls(index);
    // Only 993 and 143 count as usual ports. A custom port such as 1143 stays when the mode
    // changes.
    if (PortSpin->value() == 993 || PortSpin->value() == 143)
        PortSpin->setValue(ImapAccounts::defaultPort(chosen));
}

void ImapAccountDialog::showFolders(const QList<ImapData::Folder>& folders)
{
    // Ticks come from what the controls hold now, so ticks changed before listing are kept.
    // onServer leaves out folders marked missing.
    const QList<ImapFolderChoice::Choice> choices = ImapFolderChoice::choices(folders, fromControls().folders);
    FolderList->clear();
    int onServer = 0;
    for (const ImapFolderChoice::Choice& choice : choices) {
        FolderList->addItem(folderItem(choice.name, choice.caption, choice.ticked));
        onServer += choice.missing ? 0 : 1;
    }
    showStatus(kFoldersListed.arg(onServer), false);
}

void ImapAccountDialog::showStatus(const QString& text, bool isError)
{
    StatusLabel->setText(text);
    // A bold status marks an error, and a normal weight marks a plain note.
    QFont font = StatusLabel->font();
    font.setBold(isError);
    StatusLabel->setFont(font);
}

void ImapAccountDialog::setBusy(bool busy)
{
    for (QWidget* w :
         {static_cast<QWidget*>(ListFoldersButton), static_cast<QWidget*>(RunButton), static_cast<QWidget*>(AccountBox),
          static_cast<QWidget*>(NewButton), static_cast<QWidget*>(DeleteButton)})
        w->setEnabled(!busy);
    // When the controls are enabled again, Delete stays off if no account is shown.
    if (!busy)
        DeleteButton->setEnabled(m_shown >= 0);
}

StoredImapAccount ImapAccountDialog::fromControls() const
{
    // Name, host and user are trimmed, while the password is kept as typed. Only ticked items give
    // folders, by their stored names and in list order.
    StoredImapAccount s;
    s.name = NameEdit->text().trimmed();
    s.account.host = HostEdit->text().trimmed();
    s.account.port = quint16(PortSpin->value());
    s.account.tls = ImapAccount::Tls(TlsBox->currentIndex());
    s.account.user = UserEdit->text().trimmed();
    s.account.password = PasswordEdit->text();
    ImapAccounts::setCertificateText(&s.account, CertificateEdit->text());
    for (int i = 0; i < FolderList->count(); ++i) {
        const QListWidgetItem* item = FolderList->item(i);
        if (item->checkState() == Qt::Checked)
            s.folders << item->data(kNameRole).toString();
    }
    return s;
}

QString ImapAccountDialog::refusalToSave() const
{
    // Checks the list as accounts() returns it, so the name being typed counts. The first empty or
    // repeated name is reported, compared exactly and case-sensitively.
    const QList<StoredImapAccount> all = accounts();
    QStringList names;
    for (const StoredImapAccount& stored : all) {
        if (stored.name.isEmpty())
            return kNoName;
        if (names.contains(stored.name))
            return kDuplicateName.arg(stored.name);
        names << stored.name;
    }
    return QString();
}

QString ImapAccountDialog::freeName() const
{
    // Tries numbered names from 1 upward until one is free. accounts() is rebuilt on each try. For
    // example, if the names for 1 and 2 are taken, the name for 3 is returned.
    for (int n = 1;; ++n) {
        const QString name = QStringLiteral("アカウント%1").arg(n);
        if (!ImapAccounts::find(accounts(), name))
            return name;
    }
}
