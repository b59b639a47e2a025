/*
 * Holds the recipient check list and its commands. Items are checkable QListWidgetItems, and every
 * reader (entries, ticks, tickedEntries, the per-index accessors) reads the widget directly, so
 * the widget is the only store. setEntries is the common path for loading, clearing and external
 * editing, and it resets the select-all caption, whose text is itself the toggle's state. Resizes
 * of the button row reach the event filter, which hides list buttons from the left as the row
 * narrows. RecipientList validates, loads and saves the entries, and settings.ldPath remembers the
 * last folder used.
 */
#include "sender/ui/RecipientPanel.h"

#include "base/Delay.h"
#include "base/Prompt.h"
#include "frame/ui/MainFrame.h"
#include "platform/Shell.h"
#include "sender/RecipientList.h"
#include "sender/SenderFiles.h"
#include "sender/SenderLayout.h"
#include "sender/SenderTexts.h"
#include "settings/AppSettings.h"
#include "settings/ListFiles.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace {

QPushButton* button(const QString& caption, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

// A command disables its button while it runs.
class Running
{
public:
    explicit Running(QPushButton* b)
        : m_b(b)
    {
        m_b->setEnabled(false);
    }
    // The destructor runs on every return path, so an early return after a message still
    // re-enables the button.
    ~Running() { m_b->setEnabled(true); }

private:
    QPushButton* m_b;
};

} // namespace

RecipientPanel::RecipientPanel(MainFrame& window, std::function<Shell&()> shell, QWidget* parent)
    : QWidget(parent)
    , m_window(window)
    , m_shell(std::move(shell))
{
    setObjectName(QStringLiteral("RecipientPanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(2, 2, 2, 2);
    auto* entryRow = new QHBoxLayout;
    entryRow->addWidget(new QLabel(QStringLiteral("【メールアドレス】"), this));
    AddButton = button(QStringLiteral("追加"), "AddButton", this);
    // Off until entryEdited sees text that is not already in the list.
    AddButton->setEnabled(false);
    entryRow->addWidget(AddButton);
    EntryField = new QLineEdit(this);
    EntryField->setObjectName(QStringLiteral("EntryField"));
    // The hint's CRLF line breaks are turned into LF for the tooltip.
    EntryField->setToolTip(QString(SenderTexts::EntryHint).replace(QLatin1String("\r\n"), QLatin1String("\n")));
    entryRow->addWidget(EntryField, 1);
    column->addLayout(entryRow);

    m_buttonRow = new QWidget(this);
    m_buttonRow->setObjectName(QStringLiteral("RecipientButtons"));
    auto* buttons = new QHBoxLayout(m_buttonRow);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addWidget(new QLabel(QStringLiteral("【宛先リスト】"), m_buttonRow));
    SelectAllButton = button(SenderTexts::SelectAll, "SelectAllButton", m_buttonRow);
    SelectAllButton->setToolTip(SenderTexts::SelectAllHint);
    EditButton = button(SenderTexts::EditExternally, "EditListButton", m_buttonRow);
    DelButton = button(QStringLiteral("Del"), "DelButton", m_buttonRow);
    DelButton->setEnabled(false);
    UpButton = button(QStringLiteral("Up"), "UpButton", m_buttonRow);
    DownButton = button(QStringLiteral("Down"), "DownButton", m_buttonRow);
    LoadButton = button(QStringLiteral("読込"), "LoadListButton", m_buttonRow);
    SaveButton = button(QStringLiteral("保存"), "SaveListButton", m_buttonRow);
    ClearButton = button(QStringLiteral("クリア"), "ClearListButton", m_buttonRow);
    for (QPushButton* b :
         {SelectAllButton, EditButton, DelButton, UpButton, DownButton, LoadButton, SaveButton, ClearButton})
        buttons->addWidget(b);
    buttons->addStretch();
    // The row takes the panel's width, however many buttons it holds, so that
    // the buttons can be hidden as it narrows.
    m_buttonRow->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // Resizes of the row reach eventFilter, which hides buttons by width.
    m_buttonRow->installEventFilter(this);
    column->addWidget(m_buttonRow);

    List = new QListWidget(this);
    List->setObjectName(QStringLiteral("RecipientList"));
    List->setSelectionMode(QAbstractItemView::SingleSelection);
    // Focus on the list reaches eventFilter, which enables "Del"; the button starts disabled.
    List->installEventFilter(this);
    column->addWidget(List, 1);

    connect(EntryField, &QLineEdit::textChanged, this, &RecipientPanel::entryEdited);
    connect(AddButton, &QPushButton::clicked, this, &RecipientPanel::AddExecute);
    connect(SelectAllButton, &QPushButton::clicked, this, &RecipientPanel::SelectAllExecute);
    connect(EditButton, &QPushButton::clicked, this, &RecipientPanel::EditExecute);
    connect(DelButton, &QPushButton::clicked, this, &RecipientPanel::DelExecute);
    connect(UpButton, &QPushButton::clicked, this, &RecipientPanel::UpExecute);
    connect(DownButton, &QPushButton::clicked, this, &RecipientPanel::DownExecute);
    connect(LoadButton, &QPushButton::clicked, this, &RecipientPanel::LoadExecute);
    connect(SaveButton, &QPushButton::clicked, this, &RecipientPanel::SaveExecute);
    connect(ClearButton, &QPushButton::clicked, this, &RecipientPanel::ClearExecute);
    connect(List, &QListWidget::itemClicked, this, &RecipientPanel::listClicked);
}

// ---------------------------------------------------------------- content

QStringList RecipientPanel::entries() const
{
    QStringList out;
    for (int i = 0; i < List->count(); ++i)
        out << List->item(i)->text();
    return out;
}

QList<bool> RecipientPanel::ticks() const
{
    QList<bool> out;
    for (int i = 0; i < List->count(); ++i)
        out << (List->item(i)->checkState() == Qt::Checked);
    return out;
}

int RecipientPanel::count() const
{
    return List->count();
}

QString RecipientPanel::entryAt(int index) const
{
    const QListWidgetItem* item = List->item(index);
    return item ? item->text() : QString();
}

bool RecipientPanel::isTickedAt(int index) const
{
    const QListWidgetItem* item = List->item(index);
    return item && item->checkState() == Qt::Checked;
}

void RecipientPanel::clearSelection()
{
    List->clearSelection();
}

QStringList RecipientPanel::tickedEntries() const
{
    QStringList out;
    for (int i = 0; i < List->count(); ++i)
        if (List->item(i)->checkState() == Qt::Checked)
            out << List->item(i)->text();
    return out;
}

void RecipientPanel::setEntries(const QStringList& entries, const QList<bool>& ticks)
{
    List->clear();
    bool anyUnticked = false;
    for (int i = 0; i < entries.size(); ++i) {
        auto* item = new QListWidgetItem(entries.at(i), List);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Entries past the end of ticks are unticked. For example, 3 entries with ticks {true}
        // leave only the first ticked.
        const bool ticked = i < ticks.size() && ticks.at(i);
        item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
        anyUnticked = anyUnticked || !ticked;
    }
    // "Unselect all" is shown only for a non-empty list with every entry ticked.
    SelectAllButton->setText(anyUnticked || entries.isEmpty() ? SenderTexts::SelectAll : SenderTexts::UnselectAll);
}

// ---------------------------------------------------------------- commands

void RecipientPanel::entryEdited(const QString& text)
{
    // Emptying the field also drops the list's selection and current row.
    if (text.isEmpty()) {
        List->clearSelection();
        List->setCurrentRow(-1);
        return;
    }
    // The trimmed text is compared with the entries; an entry already in the list leaves Add as it
    // is.
    if (!entries().contains(text.trimmed()))
        AddButton->setEnabled(true);
}

void RecipientPanel::AddExecute()
{
    // An empty result ends the command silently, leaving the field as it is.
    const std::optional<QString> text = RecipientList::textToAdd(EntryField->text(), entries());
    if (!text)
        return;
    // Refused with the reason, the text left in the field to be mended.
    if (const QString problem = RecipientList::entryProblem(*text); !problem.isEmpty()) {
        m_window.prompt().information(problem);
        return;
    }
    auto* item = new QListWidgetItem(*text, List);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    // New entries start unticked, so they receive no mail until ticked.
    item->setCheckState(Qt::Unchecked);
    EntryField->clear(); // ready for the next address
}

void RecipientPanel::listClicked()
{
    const int row = List->currentRow();
    if (row < 0)
        return;
    // Copying the clicked entry into the field runs entryEdited. Because that text is already in
    // the list, Add is not enabled by it.
    EntryField->setText(List->item(row)->text());
    // Up is off on the first row and Down on the last, so the buttons match the moves swapWith can
    // make.
    UpButton->setEnabled(row != 0);
    DownButton->setEnabled(row != List->count() - 1);
}

void RecipientPanel::SelectAllExecute()
{
    if (List->count() == 0)
        return;
    List->clearSelection();
    // The caption decides the direction. "Select all" ticks every entry; the other caption unticks
    // them.
    const bool tick = SelectAllButton->text() == SenderTexts::SelectAll;
    for (int i = 0; i < List->count(); ++i)
        List->item(i)->setCheckState(tick ? Qt::Checked : Qt::Unchecked);
    SelectAllButton->setText(tick ? SenderTexts::UnselectAll : SenderTexts::SelectAll);
}

void RecipientPanel::DelExecute()
{
    if (List->count() == 0)
        return;
    Running running(DelButton);
    // With no current row, row 0 is the one deleted. An entry equal to the own address is refused
    // with a message.
    const int row = List->currentRow() >= 0 ? List->currentRow() : 0;
    const QString own = m_ownAddress;
    if (List->item(row)->text() == own) {
        m_window.prompt().information(RecipientList::OwnAddressKept);
        return;
    }
    delete List->takeItem(row);
}

void RecipientPanel::swapWith(int offset)
{
    const int row = List->currentRow() >= 0 ? List->currentRow() : 0;
    const int other = row + offset;
    // At either end nothing moves and the buttons stay as they were.
    if (other < 0 || other >= List->count())
        return;
    // Text, tick and selection move together.
    QListWidgetItem* item = List->takeItem(row);
    List->insertItem(other, item);
    List->setCurrentRow(other);
    if (offset < 0) {
        DownButton->setEnabled(true);
        // Enables the buttons for the new row. Moving up from row 2 lands on row 1, and Up stays
        // on since 2 > 1. Moving down from row 1 of 4 lands on row 2, and Down stays on since 1 <
        // 2.
        UpButton->setEnabled(row > 1);
    } else {
        UpButton->setEnabled(true);
        DownButton->setEnabled(row < List->count() - 2);
    }
}

void RecipientPanel::UpExecute()
{
    swapWith(-1);
}

void RecipientPanel::DownExecute()
{
    swapWith(+1);
}

void RecipientPanel::ClearExecute()
{
    if (m_window.prompt().question(SenderTexts::ClearListQuestion) != Prompt::Answer::Yes)
        return;
    const QString own = m_ownAddress;
    // The list is left empty, or holds only the own address, unticked.
    setEntries(own.isEmpty() ? QStringList() : QStringList{own});
}

QString RecipientPanel::startFolder() const
{
    // SenderFiles::dialogFolder picks the dialog's start folder from the remembered folder and the
    // app data path.
    return SenderFiles::dialogFolder(m_window.settings().ldPath, m_window.state.MyAppDataPath);
}

void RecipientPanel::rememberFolder(const QString& file)
{
    // Only the file's directory is remembered, for the next load or save.
    m_window.settings().ldPath = QFileInfo(file).absolutePath();
}

void RecipientPanel::LoadExecute()
{
    Running running(LoadButton);
    const QString file = m_window.prompt().openFileName(QString(), startFolder(), SenderTexts::ListFilter);
    if (file.isEmpty())
        return;
    rememberFolder(file);
    const std::optional<QStringList> loaded = RecipientList::load(file);
    // If loading fails, the list is left unchanged and a message tells that the file is not UTF-8.
    if (loaded)
        setEntries(*loaded);
    else
        m_window.prompt().information(RecipientList::NotUtf8);
    SelectAllButton->setText(SenderTexts::SelectAll);
}

void RecipientPanel::SaveExecute()
{
    QString file = m_window.prompt().saveFileName(startFolder(), SenderTexts::ListFilter);
    if (file.isEmpty())
        return;
    // The name goes through withDefaultExtension with "txt" before the folder is remembered and
    // the file is written.
    file = SenderFiles::withDefaultExtension(file, QStringLiteral("txt"));
    rememberFolder(file);
    QString error;
    // Only the entry texts are written; the ticks are not saved.
    if (!RecipientList::save(file, entries(), &error))
        m_window.prompt().error(SenderTexts::kNotSaved.arg(error));
}

void RecipientPanel::EditExecute()
{
    Running running(EditButton);
    // The list is written to a fixed file in the app data folder, edited outside the app, then
    // read back.
    const QString file = QDir(m_window.state.MyAppDataPath).filePath(ListFileNames::MailAddressList);
    QString error;
    if (!RecipientList::save(file, entries(), &error)) {
        m_window.prompt().error(SenderTexts::kNotSaved.arg(error));
        return;
    }
    Delay(500);
    // Waits until the external program ends. If it cannot start, a message is shown and the file
    // is still read back.
    if (!m_shell().openAndWait(file))
        m_window.prompt().information(SenderTexts::CannotStart);
    Delay(500);
    // If the reload fails, the list stays as it was. On success every tick is lost, since
    // setEntries gets no ticks.
    if (const std::optional<QStringList> edited = RecipientList::load(file)) {
        setEntries(*edited);
        List->clearSelection();
        SelectAllButton->setText(SenderTexts::SelectAll);
    }
}

// ---------------------------------------------------------------- layout and focus

QList<QPushButton*> RecipientPanel::listButtons() const
{
    // The order sets which buttons hide first: hiddenListButtons returning 2 hides Del and Up.
    // Select-all and edit are never hidden.
    return {DelButton, UpButton, DownButton, LoadButton, SaveButton, ClearButton};
}

void RecipientPanel::applyButtonRow(int width)
{
    const int hidden = SenderLayout::hiddenListButtons(width, m_window.state.CDpi);
    const QList<QPushButton*> all = listButtons();
    for (int i = 0; i < all.size(); ++i)
        all.at(i)->setVisible(i >= hidden);
}

bool RecipientPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_buttonRow && event->type() == QEvent::Resize)
        applyButtonRow(static_cast<QResizeEvent*>(event)->size().width());
    if (watched == List && event->type() == QEvent::FocusIn)
        DelButton->setEnabled(true);
    // Neither case consumes the event; it always goes on to the base filter.
    return QWidget::eventFilter(watched, event);
}
