/*
 * Drives the main window's backup mode. The chosen names sit in a before list in the upper pane,
 * while a command panel and a folder browser fill the DB file tab. The commands go in order: 一括選択
 * or 個別選択 fill the before list and enable バックアップ実行; a run copies on a worker, moves the copied
 * names to the after list and enables 完了; 完了 clears both lists and the browser and disables every
 * command again. While the after list holds names, the selection commands and the separator stay
 * fixed. Settings and the label history are read at construction and written back on shutdown.
 */
#include "admin/ui/BackupController.h"

#include "admin/AdminTexts.h"
#include "admin/BackupCopy.h"
#include "admin/BackupNaming.h"
#include "admin/BackupRun.h"
#include "admin/BackupSelection.h"
#include "archive/ArchiveWorker.h"
#include "archive/TDm_Ldb.h"
#include "archive/ui/ArchiveController.h"
#include "archive/ui/JobWithProgress.h"
#include "base/Prompt.h"
#include "frame/ui/FolderBrowser.h"
#include "frame/ui/MainActions.h"
#include "frame/ui/MainFrame.h"
#include "platform/ui/ProgressWindow.h"
#include "settings/AppSettings.h"
#include "settings/ListFiles.h"
#include "settings/StoredLists.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QEventLoop>
#include <QFileIconProvider>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSet>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <atomic>

using namespace AdminTexts;

namespace {

QPushButton* button(const QString& caption, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

} // namespace

BackupController::BackupController(MainFrame& window, ArchiveController& archive)
    : QObject(&window)
    , m_window(window)
    , m_archive(archive)
{
    m_action = window.actions()->DBBackup;
    // Checkable so that the action's checked state follows the mode instead of staying a plain
    // command.
    m_action->setCheckable(true);
    m_action->setToolTip(QStringLiteral("DBFile Backup"));
    connect(m_action, &QAction::triggered, this, &BackupController::DBBackupExecute);
    // Other commands leave backup mode too (DB接続, DB検索): the action follows.
    connect(&window, &MainFrame::upperPaneModeChanged, this,
            [this](MainFrame::UpperPaneMode mode) { m_action->setChecked(mode == MainFrame::UpperPaneMode::Backup); });
    const StoredLists& lists = window.storedLists();
    // Built before the panel, because buildCommands fills the label box from these entries; the
    // RankNames file's existence decides between stored entries and the defaults.
    m_labels = BackupSelection::labelHistory(
        lists.rankNames, QFileInfo::exists(QDir(window.state.MyAppDataPath).filePath(ListFileNames::RankNames)));
    buildUpperPane();
    buildTab();
    connect(&window, &MainFrame::shuttingDown, this, &BackupController::saveState);
}

// ---------------------------------------------------------------- building

void BackupController::buildUpperPane()
{
    QWidget* pane = m_window.modePane(MainFrame::UpperPaneMode::Backup);
    auto* row = new QHBoxLayout(pane);
    auto* before = new QGroupBox(QStringLiteral("【処理前ファイル・リスト】"), pane);
    auto* beforeColumn = new QVBoxLayout(before);
    auto* beforeButtons = new QHBoxLayout;
    QPushButton* del = button(QStringLiteral("Del"), "BeforeDel", before);
    QPushButton* clear = button(QStringLiteral("Clear"), "BeforeClear", before);
    beforeButtons->addWidget(del);
    beforeButtons->addWidget(clear);
    beforeButtons->addStretch();
    beforeColumn->addLayout(beforeButtons);
    BeforeList = new QListWidget(before);
    BeforeList->setObjectName(QStringLiteral("BeforeList"));
    beforeColumn->addWidget(BeforeList);
    auto* after = new QGroupBox(QStringLiteral("【処理後ファイル・リスト】"), pane);
    auto* afterColumn = new QVBoxLayout(after);
    AfterList = new QListWidget(after);
    AfterList->setObjectName(QStringLiteral("AfterList"));
    afterColumn->addWidget(AfterList);
    row->addWidget(before);
    row->addWidget(after);
    // The upper pane keeps room for a few names of the lists; the tab below
    // holds the browser and the commands and needs the rest.
    for (QListWidget* list : {BeforeList, AfterList})
        list->setMinimumHeight(70);

    // Deleting the current item takes it out of the list; with no current item this deletes a null
    // pointer and changes nothing. Run is disabled once the list is empty, but never enabled here.
    const auto removeSelected = [this] {
        delete BeforeList->currentItem();
        if (BeforeList->count() == 0)
            RunButton->setEnabled(false);
    };
    const auto removeAll = [this] {
        BeforeList->clear();
        RunButton->setEnabled(false);
    };
    connect(del, &QPushButton::clicked, this, removeSelected);
    connect(clear, &QPushButton::clicked, this, removeAll);
    // ActionsContextMenu turns the list's actions into its right-click menu; WidgetShortcut limits
    // Ctrl+X and Ctrl+A to times when the list itself has focus.
    BeforeList->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* cut = new QAction(QStringLiteral("切り取り(&T)"), BeforeList);
    cut->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    auto* all = new QAction(QStringLiteral("すべてを削除(&A)"), BeforeList);
    all->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    for (QAction* a : {cut, all}) {
        a->setShortcutContext(Qt::WidgetShortcut);
        BeforeList->addAction(a);
    }
    connect(cut, &QAction::triggered, this, removeSelected);
    connect(all, &QAction::triggered, this, removeAll);
}

QWidget* BackupController::buildCommands()
{
    AppSettings& settings = m_window.settings();
    auto* box = new QGroupBox(QStringLiteral("【DB File Backup処理】"));
    box->setObjectName(QStringLiteral("CommandPanel"));
    // The filter watches this panel's resizes to show or hide the masks.
    box->installEventFilter(this);
    auto* column = new QVBoxLayout(box);
    auto* commands = new QHBoxLayout;
    FileSetA = button(QStringLiteral("一括選択"), "FileSetA", box);
    FileSetS = button(QStringLiteral("個別選択"), "FileSetS", box);
    RunButton = button(QStringLiteral("バックアップ実行"), "RunButton", box);
    DoneButton = button(QStringLiteral("完了"), "DoneButton", box);
    for (QPushButton* b : {FileSetA, FileSetS, RunButton, DoneButton}) {
        // Every command starts disabled: the browser's listChanged enables the selection commands,
        // and filling the before list enables Run.
        b->setEnabled(false);
        commands->addWidget(b);
    }
    column->addLayout(commands);

    // Where the copies go comes first after the commands: on a low screen
    // it is never the control left below the fold.
    auto* backupRow = new QHBoxLayout;
    backupRow->addWidget(new QLabel(QStringLiteral("Backup先："), box));
    BackupFolder = new QLineEdit(settings.buPath, box);
    BackupFolder->setObjectName(QStringLiteral("BackupFolder"));
    QPushButton* chooseBackup = button(QStringLiteral("・・・"), "ChooseBackupFolder", box);
    backupRow->addWidget(BackupFolder, 1);
    backupRow->addWidget(chooseBackup);
    column->addLayout(backupRow);

    auto* labelRow = new QHBoxLayout;
    labelRow->addWidget(new QLabel(QStringLiteral("識別文字："), box));
    LabelBox = new QComboBox(box);
    LabelBox->setObjectName(QStringLiteral("LabelBox"));
    LabelBox->setEditable(true);
    LabelBox->setInsertPolicy(QComboBox::NoInsert);
    LabelBox->addItems(m_labels.entries);
    // With a stored list the box shows its first entry; without one it starts empty, though the
    // defaults are in the drop-down.
    LabelBox->setEditText(QFileInfo::exists(QDir(m_window.state.MyAppDataPath).filePath(ListFileNames::RankNames))
                              ? m_labels.entries.value(0)
                              : QString());
    // Both the box and its line edit are filtered: key presses reach the line edit, while the
    // focus-out commit is taken only from the box.
    LabelBox->installEventFilter(this);
    LabelBox->lineEdit()->installEventFilter(this);
    labelRow->addWidget(LabelBox, 1);
    column->addLayout(labelRow);

    // One row, caption and choices, where a framed group took two.
    auto* separators = new QWidget(box);
    separators->setObjectName(QStringLiteral("SeparatorGroup"));
    auto* radios = new QHBoxLayout(separators);
    radios->setContentsMargins(0, 0, 0, 0);
    radios->addWidget(new QLabel(QStringLiteral("区切り文字："), separators));
    Separators = new QButtonGroup(separators);
    Separators->setObjectName(QStringLiteral("Separators"));
    const QStringList captions{QStringLiteral("アンダーバー"), QStringLiteral("ハイフン"), QStringLiteral("スペース"),
                               QStringLiteral("無し")};
    for (int i = 0; i < captions.size(); ++i) {
        auto* radio = new QRadioButton(captions.at(i), separators);
        Separators->addButton(radio, i);
        radios->addWidget(radio);
    }
    radios->addStretch();
    // A stored index outside 0..3 is clamped, so button(m_separator) finds one of the four radios
    // added above.
    m_separator = qBound(0, settings.rGroup4, 3);
    Separators->button(m_separator)->setChecked(true);
    column->addWidget(separators);

    ChkBx8 = new QCheckBox(QStringLiteral("ヘッダーに識別表示をつける"), box);
    ChkBx9 = new QCheckBox(QStringLiteral("フッターに日付をつける"), box);
    ChkBx8->setObjectName(QStringLiteral("ChkBx8"));
    ChkBx9->setObjectName(QStringLiteral("ChkBx9"));
    ChkBx8->setChecked(settings.chkBx8);
    ChkBx9->setChecked(settings.chkBx9);
    // The date is not restored from settings: it starts as today.
    DatePicker = new QDateEdit(QDate::currentDate(), box);
    DatePicker->setObjectName(QStringLiteral("DatePicker"));
    DatePicker->setDisplayFormat(QStringLiteral("yyyyMMdd"));
    DatePicker->setCalendarPopup(true);
    auto* dateRow = new QHBoxLayout;
    dateRow->addWidget(ChkBx9);
    dateRow->addWidget(DatePicker);
    column->addWidget(ChkBx8);
    column->addLayout(dateRow);

    MaskSwitch = new QCheckBox(QStringLiteral("File Mask 有効"), box);
    MaskSwitch->setObjectName(QStringLiteral("MaskSwitch"));
    MaskSwitch->setChecked(settings.mskFlg);
    MaskText = new QPlainTextEdit(box);
    MaskText->setObjectName(QStringLiteral("MaskText"));
    MaskText->setPlainText(m_window.storedLists().masks.join(u'\n'));
    MaskText->setMaximumHeight(90);
    // At least two lines of the font plus 12 pixels, and at most 90 pixels.
    MaskText->setMinimumHeight(QFontMetrics(MaskText->font()).lineSpacing() * 2 + 12);
    column->addWidget(MaskSwitch);
    column->addWidget(MaskText, 1);

    connect(FileSetA, &QPushButton::clicked, this, &BackupController::FileSetAExecute);
    connect(FileSetS, &QPushButton::clicked, this, &BackupController::FileSetSExecute);
    connect(RunButton, &QPushButton::clicked, this, &BackupController::RunExecute);
    connect(DoneButton, &QPushButton::clicked, this, &BackupController::DoneExecute);
    connect(ChkBx8, &QCheckBox::toggled, this, &BackupController::applySwitches);
    // Turning the footer on resets the date to today, so a date picked before is dropped.
    connect(ChkBx9, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            DatePicker->setDate(QDate::currentDate());
        applySwitches();
    });
    connect(Separators, &QButtonGroup::idClicked, this, &BackupController::separatorChosen);
    connect(LabelBox, qOverload<int>(&QComboBox::activated), this, [this](int index) { m_labels.pick(index); });
    connect(LabelBox, &QComboBox::editTextChanged, this, [this](const QString& text) {
        // editTextChanged fires on every edit, so the message reappears at each keystroke while
        // the text contains 安全.
        if (text.contains(QStringLiteral("安全")))
            m_window.prompt().information(kNoSafe);
    });
    connect(MaskText, &QPlainTextEdit::textChanged, this, &BackupController::maskTextChanged);
    // The browser's filter reads the switch on each call, so a refresh is enough to apply it.
    connect(MaskSwitch, &QCheckBox::toggled, this, [this] {
        if (m_browser)
            m_browser->refresh();
    });
    connect(BackupFolder, &QLineEdit::textEdited, this, [this](const QString& text) {
        // An emptied field leaves buPath as it was, and a run reads buPath rather than the field,
        // so clearing the field does not clear the target.
        if (!text.isEmpty())
            m_window.settings().buPath = text;
    });
    connect(chooseBackup, &QPushButton::clicked, this, [this] {
        const QString folder = m_window.prompt().folderPath(
            QStringLiteral("【バックアップＤＢファイルを保存するフォルダーを選択します】"), BackupFolder->text());
        if (!folder.isEmpty()) {
            BackupFolder->setText(folder);
            m_window.settings().buPath = folder;
        }
    });
    applySwitches();
    return box;
}

FolderBrowser* BackupController::buildBrowser()
{
    m_browser = new FolderBrowser(m_window.settings(), m_window.prompt());
    m_browser->setFileFilter(
        [this](const QString& name) { return !MaskSwitch->isChecked() || BackupNaming::MatchFileMask(name, masks()); });
    connect(m_browser, &FolderBrowser::listChanged, this, &BackupController::updateSelectionCommands);
    connect(m_browser, &FolderBrowser::fileActivated, this, &BackupController::fileActivated);
    return m_browser;
}

void BackupController::buildTab()
{
    QWidget* page = m_window.page(MainFrame::DBFilePage);
    // A vertical layout the page already has is reused, with the scroll area inserted at its top.
    auto* layout = qobject_cast<QVBoxLayout*>(page->layout());
    if (!layout)
        layout = new QVBoxLayout(page);
    // In a scroll area: the tab may be lower than its controls, so that the
    // upper pane's lists keep their room when the window is not tall.
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(buildCommands());
    row->addWidget(buildBrowser(), 1);
    auto* scroll = new QScrollArea(page);
    scroll->setObjectName(QStringLiteral("BackupScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    layout->insertWidget(0, scroll, 1);
}

// ---------------------------------------------------------------- mode

bool BackupController::inBackupMode() const
{
    return m_window.upperPaneMode() == MainFrame::UpperPaneMode::Backup;
}

void BackupController::DBBackupExecute()
{
    m_window.setStatusText(StatusPanel::Left, QString());
    m_window.setStatusText(StatusPanel::Message, QString());
    // The action toggles: pressed while in backup mode, it returns the window to normal mode.
    if (inBackupMode()) {
        m_action->setChecked(false);
        m_window.setUpperPaneMode(MainFrame::UpperPaneMode::Normal);
        return;
    }
    // The archive view closes: display reset, filter dropped, list closed.
    if (m_archive.database().isListOpen()) {
        m_window.ClearMessageView();
        m_archive.database().clearListFilter();
        m_archive.requestListClose();
    }
    m_action->setChecked(true);
    m_window.setUpperPaneMode(MainFrame::UpperPaneMode::Backup);
    m_window.showPage(MainFrame::DBFilePage);
}

// ---------------------------------------------------------------- browser

QString BackupController::currentFolder() const
{
    return m_browser->currentFolder();
}

QStringList BackupController::masks() const
{
    return MaskText->toPlainText().split(u'\n', Qt::SkipEmptyParts);
}

void BackupController::fileActivated(const QString& name)
{
    // Activation selects only while 個別選択 is enabled, and then appends the full path to the status
    // message that FileSetSExecute just set.
    if (!FileSetS->isEnabled())
        return;
    FileSetSExecute();
    m_window.setStatusText(StatusPanel::Message,
                           m_window.statusText(StatusPanel::Message) + QStringLiteral(" ( ")
                               + QDir(currentFolder()).filePath(name) + QStringLiteral(" )"));
}

// ---------------------------------------------------------------- commands

void BackupController::updateSelectionCommands()
{
    // Selection needs files in the browser and an empty after list: after a run, 完了 has to clear
    // before new names can be chosen.
    const bool choose = m_browser->count() > 0 && AfterList->count() == 0;
    FileSetA->setEnabled(choose);
    FileSetS->setEnabled(choose);
}

void BackupController::FileSetAExecute()
{
    // Replaces both lists rather than adding to them; when nothing qualifies, the lists stay
    // cleared and Run keeps its state.
    BeforeList->clear();
    AfterList->clear();
    const QStringList chosen = BackupSelection::bulk(currentFolder(), m_browser->fileNames());
    if (chosen.isEmpty()) {
        m_window.prompt().information(kNothingToSelect);
        return;
    }
    BeforeList->addItems(chosen);
    RunButton->setEnabled(true);
}

void BackupController::FileSetSExecute()
{
    const QString name = m_browser->currentName();
    if (name.isNull())
        return;
    m_window.setStatusText(StatusPanel::Left, QString());
    m_window.setStatusText(StatusPanel::Message, QString());
    QStringList selected;
    for (int i = 0; i < BeforeList->count(); ++i)
        selected << BeforeList->item(i)->text();
    const QFileInfo file(QDir(currentFolder()).filePath(name));
    const BackupSelection::Check check = BackupSelection::individual(file, selected);
    // NotAFile is silent and Limit gets a dialog; every other grade ends with its status text, and
    // only Selected adds the name.
    switch (check) {
    case BackupSelection::Check::NotAFile:
        return;
    case BackupSelection::Check::Limit:
        m_window.prompt().information(kLimit);
        return;
    case BackupSelection::Check::Selected:
        BeforeList->addItem(file.fileName());
        RunButton->setEnabled(true);
        break;
    default:
        break;
    }
    m_window.setStatusText(StatusPanel::Message, BackupSelection::statusText(check));
}

// The copies run on a worker with its own connection to the archive (the
// archive itself is copied in its backup state), so that a gigabyte's copy
// never stands the window still: a progress window shows the bytes and the
// files, and 中止 leaves nothing under the name of the copy it cut short.
void BackupController::RunExecute()
{
    BackupRun::Input input;
    input.sourceFolder = currentFolder();
    // The target is the stored buPath, not the field's text.
    input.backupFolder = m_window.settings().buPath;
    for (int i = 0; i < BeforeList->count(); ++i)
        input.before << BeforeList->item(i)->text();
    // The label is trimmed here, so the names asked about and the names copied use the same label.
    input.naming = BackupNaming::Options{LabelBox->currentText().trimmed(), ChkBx8->isChecked(), ChkBx9->isChecked(),
                                         BackupNaming::separator(m_separator), DatePicker->date()};
    // The questions are asked here, before the copies start: the worker
    // only reads the answers.
    QSet<QString> replaced;
    // Each existing target gets its own question; a No leaves it out of replaced, so run keeps
    // that name in the before list and reports no error.
    for (const QString& target : BackupRun::existingTargets(input)) {
        if (m_window.prompt().question(BackupRun::kOverwriteQuestion, Prompt::Answer::No) == Prompt::Answer::Yes)
            replaced.insert(target);
    }
    // The set is captured by value, so the worker reads its own copy.
    input.askOverwrite = [replaced](const QString& target) { return replaced.contains(target); };
    const qint64 totalBytes = BackupRun::bytesToCopy(input);
    // The archive in use among the files: its copy is made in its backup
    // state, which needs the worker's connection to it.
    const ArchiveTarget archive = m_archive.database().target();
    // Only a local archive can be compared by path; when it is among the chosen files the worker
    // must open it (Needed), otherwise the connection is Optional.
    const bool copiesArchive = archive.isLocal() && BackupRun::copiesFile(input, archive.path);
    // Captured by reference by the worker's callbacks and by showFigures, so these must outlive
    // every call of them.
    std::atomic<bool> cancelled{false};
    std::atomic<qint64> bytes{0};
    std::atomic<int> files{0};
    input.stopRequested = [&cancelled] { return cancelled.load(); };
    input.copiedBytes = [&bytes](qint64 done) { bytes = done; };
    input.progress = [&files](int done, int) { files = done; };
    const int count = int(input.before.size());

    ProgressWindow progress(BackupRun::progressText(0, count), ProgressWindow::kCancelCaption, ProgressWindow::kSteps,
                            &m_window);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    const auto showFigures = [&] {
        // Bytes are scaled to kSteps: 300 MiB done of 1200 MiB gives a quarter of kSteps, and with
        // nothing to copy the bar stays at 0. The MiB figures use integer division, so 1.5 MiB
        // reads 1.
        progress.setValue(totalBytes > 0 ? int(double(bytes) / double(totalBytes) * ProgressWindow::kSteps) : 0);
        progress.setLabelText(BackupRun::progressText(files, count) + QStringLiteral("\n")
                              + AdminTexts::kBackupBytes.arg(bytes / (1024 * 1024)).arg(totalBytes / (1024 * 1024)));
    };
    BackupRun::Outcome outcome;
    ArchiveWorker worker(m_window.programFolderPath());
    runWithProgress(
        worker, archive,
        [&](TDm_Ldb& dm) {
            // The worker's connection is handed to run only when it is open; otherwise
            // input.archive stays null.
            input.archive = dm.isOpen() ? &dm : nullptr;
            outcome = BackupRun::run(input);
        },
        progress, cancelled, showFigures,
        copiesArchive ? ArchiveWorker::Archive::Needed : ArchiveWorker::Archive::Optional);
    // A connection error returns before any list changes, so every chosen name stays in the before
    // list.
    if (!worker.connectionError().isEmpty()) {
        m_window.prompt().error(worker.connectionError());
        return;
    }
    m_window.setStatusText(StatusPanel::Message, BackupRun::progressText(files, count));
    // A refusal leaves both lists as they were and does not enable 完了.
    if (!outcome.refused.isEmpty()) {
        m_window.prompt().information(outcome.refused);
        return;
    }
    // The before list is rebuilt from the names run did not copy. The decorated names are
    // appended, so a second run of the names left adds to the after list of the first.
    BeforeList->clear();
    BeforeList->addItems(outcome.remaining);
    AfterList->addItems(outcome.after);
    // An interruption is reported instead of the errors, which are then not shown.
    if (outcome.interrupted)
        m_window.prompt().information(BackupCopy::kInterrupted);
    else if (!outcome.errors.isEmpty())
        m_window.prompt().error(QStringLiteral("コピーできませんでした\r\n")
                                + outcome.errors.join(QStringLiteral("\r\n")));
    // Run stays enabled while names remain, so declined or failed copies can be tried again.
    RunButton->setEnabled(BeforeList->count() > 0);
    m_browser->refresh();
    DoneButton->setEnabled(true);
}

void BackupController::DoneExecute()
{
    // Restores the state the panel starts in: every command disabled and nothing listed.
    for (QPushButton* b : {FileSetA, FileSetS, DoneButton, RunButton})
        b->setEnabled(false);
    BeforeList->clear();
    AfterList->clear();
    m_browser->clearList();
    m_window.setStatusText(StatusPanel::Left, QString());
    m_window.setStatusText(StatusPanel::Message, QString());
}

// ---------------------------------------------------------------- settings controls

void BackupController::applySwitches()
{
    const BackupSelection::Switches on = BackupSelection::switches(ChkBx8->isChecked(), ChkBx9->isChecked());
    LabelBox->setEnabled(on.label);
    // The radios share one parent, the SeparatorGroup row, so disabling it also disables the
    // caption and all four choices.
    Separators->buttons().first()->parentWidget()->setEnabled(on.separator);
    DatePicker->setEnabled(on.date);
}

// The separator is fixed while the names written with it are listed.
void BackupController::separatorChosen(int index)
{
    // The click has already checked the new radio, so the current one is checked again and
    // m_separator keeps its value.
    if (AfterList->count() > 0) {
        Separators->button(m_separator)->setChecked(true);
        return;
    }
    m_separator = index;
}

void BackupController::commitLabel(bool typed)
{
    const QString text
        = typed ? m_labels.commitTyped(LabelBox->currentText()) : m_labels.commitOnLeave(LabelBox->currentText());
    // Blocked while the items are rebuilt, so clearing and refilling the box fires neither
    // activated nor the 安全 check.
    const QSignalBlocker quiet(LabelBox);
    LabelBox->clear();
    LabelBox->addItems(m_labels.entries);
    LabelBox->setEditText(typed ? text : LabelBox->currentText().isEmpty() ? text : m_labels.entries.value(0));
}

bool BackupController::eventFilter(QObject* watched, QEvent* event)
{
    // The masks are shown only on a panel tall enough for them (348 pixels at 96 dpi).
    if (MaskText && event->type() == QEvent::Resize && watched->objectName() == QLatin1String("CommandPanel"))
        MaskText->setVisible(static_cast<QWidget*>(watched)->height() >= int(348 * m_window.state.CFunc));
    // Events come to the panel while it is still being built.
    if (LabelBox && (watched == LabelBox || watched == LabelBox->lineEdit())) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                commitLabel(true);
                // Returning true consumes Enter, so the box does not act on it a second time.
                return true;
            }
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            // A double click commits but is not consumed, so the box still handles it.
            commitLabel(true);
        } else if (event->type() == QEvent::FocusOut && watched == LabelBox
                   && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason
                   && !LabelBox->currentText().isEmpty()) {
            // Focus lost to the box's own drop-down does not commit, and neither does leaving the
            // box empty.
            commitLabel(false);
        }
    }
    return QObject::eventFilter(watched, event);
}

void BackupController::maskTextChanged()
{
    const QString text = MaskText->toPlainText();
    if (text.isEmpty())
        return;
    // Text made only of ";", blanks and line breaks, such as " ;\n", is refused and cleared; the
    // blocker stops clear() from calling this method again.
    const bool onlySeparators
        = std::all_of(text.begin(), text.end(), [](QChar c) { return c == u';' || c == u' ' || c == u'\n'; });
    if (onlySeparators) {
        m_window.prompt().information(kEnterMasks);
        const QSignalBlocker quiet(MaskText);
        MaskText->clear();
    }
}

void BackupController::saveState()
{
    AppSettings& settings = m_window.settings();
    settings.chkBx8 = ChkBx8->isChecked();
    settings.chkBx9 = ChkBx9->isChecked();
    settings.rGroup4 = m_separator;
    settings.mskFlg = MaskSwitch->isChecked();
    m_browser->saveState();
    StoredLists& lists = m_window.storedLists();
    // The label entries are saved as the history holds them, and the masks as the non-empty lines
    // of the text.
    lists.rankNames = m_labels.entries;
    lists.masks = masks();
}
