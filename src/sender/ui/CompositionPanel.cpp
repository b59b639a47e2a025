/*
 * Builds and drives the mail composition side: three identity fields, a row of body commands, and
 * a rich-text body editor with its own popup menu. Typing in the fields writes straight into the
 * window's connection settings, and a changed own address is also signalled; loadFromSettings
 * fills the fields back from those settings. The body moves in and out as RTF through RtfBody,
 * whether from a chosen file, to a saved file, or through a file that an external application
 * edits. eventFilter watches the button row and the editor to hide buttons as the row narrows,
 * enable printing only when the body has text, and apply the font bar's colour when the editor
 * loses focus.
 */
#include "sender/ui/CompositionPanel.h"

#include "base/Delay.h"
#include "base/Prompt.h"
#include "frame/ui/MainActions.h"
#include "frame/ui/MainFrame.h"
#include "platform/Shell.h"
#include "sender/Personalization.h"
#include "sender/RtfBody.h"
#include "sender/SenderFiles.h"
#include "sender/SenderTexts.h"
#include "settings/AppSettings.h"
#include "settings/ListFiles.h"
#include "settings/StoredLists.h"

#include <QAction>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

CompositionPanel::CompositionPanel(MainFrame& window, std::function<Shell&()> shell, QWidget* parent)
    : QWidget(parent)
    , m_window(window)
    , m_shell(std::move(shell))
{
    setObjectName(QStringLiteral("CompositionPanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(2, 2, 2, 2);
    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("CompositionHeader"));
    auto* form = new QFormLayout(m_header);
    form->setContentsMargins(0, 0, 0, 0);
    FromNameField = new QLineEdit(m_header);
    FromNameField->setObjectName(QStringLiteral("Msg_FromNameStr"));
    OwnAddressField = new QLineEdit(m_header);
    OwnAddressField->setObjectName(QStringLiteral("My_MailAddressStr"));
    SubjectField = new QLineEdit(m_header);
    SubjectField->setObjectName(QStringLiteral("My_MailSubjectStr"));
    form->addRow(QStringLiteral("送信者名 :"), FromNameField);
    form->addRow(QStringLiteral("送信元アドレス："), OwnAddressField);
    form->addRow(QStringLiteral("件名："), SubjectField);
    column->addWidget(m_header);

    m_bodyButtons = new QWidget(this);
    // An Ignored horizontal policy lets the layout shrink the row below the buttons' combined
    // width. The Resize events that result, caught in eventFilter, decide which buttons stay
    // shown.
    m_bodyButtons->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(m_bodyButtons);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(QStringLiteral("メッセージ："), m_bodyButtons));
    row->addStretch();
    LoadButton = new QPushButton(QStringLiteral("読込"), m_bodyButtons);
    LoadButton->setObjectName(QStringLiteral("LoadBodyButton"));
    SaveButton = new QPushButton(QStringLiteral("保存"), m_bodyButtons);
    SaveButton->setObjectName(QStringLiteral("SaveBodyButton"));
    ClearButton = new QPushButton(QStringLiteral("クリア"), m_bodyButtons);
    ClearButton->setObjectName(QStringLiteral("ClearBodyButton"));
    EditButton = new QPushButton(SenderTexts::EditExternally, m_bodyButtons);
    EditButton->setObjectName(QStringLiteral("EditBodyButton"));
    for (QPushButton* b : {LoadButton, SaveButton, ClearButton, EditButton})
        row->addWidget(b);
    m_bodyButtons->installEventFilter(this);
    column->addWidget(m_bodyButtons);

    BodyEditor = new QTextEdit(this);
    BodyEditor->setObjectName(QStringLiteral("BodyEditor"));
    BodyEditor->setAcceptRichText(true);
    // Both the editor and its viewport are watched, because the mouse Enter may reach the viewport
    // rather than the editor. FocusOut is handled only for the editor itself.
    BodyEditor->installEventFilter(this);
    BodyEditor->viewport()->installEventFilter(this);
    // A stretch factor of 1 gives the editor all spare height, while the button row keeps its
    // fixed height.
    column->addWidget(BodyEditor, 1);
    buildContextMenu();

    // The update rules: a cleared sender name keeps the last one stored.
    connect(FromNameField, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!text.trimmed().isEmpty())
            m_window.settings().connection.fromName = text;
    });
    // Unlike the sender name, an emptied own address is stored as empty. Every change emits
    // ownAddressChanged, including changes made by loadFromSettings.
    connect(OwnAddressField, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_window.settings().connection.myMailAddress = text;
        Q_EMIT ownAddressChanged(text);
    });
    connect(SubjectField, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_window.settings().connection.myMailSubject = text; });
    connect(LoadButton, &QPushButton::clicked, this, &CompositionPanel::LoadExecute);
    connect(SaveButton, &QPushButton::clicked, this, &CompositionPanel::SaveExecute);
    connect(ClearButton, &QPushButton::clicked, this, &CompositionPanel::ClearExecute);
    connect(EditButton, &QPushButton::clicked, this, &CompositionPanel::EditExecute);
}

void CompositionPanel::buildContextMenu()
{
    // Every action is owned by the panel. When keys are given, Qt::WidgetShortcut makes them act
    // only within a widget the action is added to, here the popup, rather than across the window.
    const auto make = [this](const QString& caption, const char* name, QKeySequence keys = {}) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QLatin1String(name));
        if (!keys.isEmpty()) {
            a->setShortcut(keys);
            a->setShortcutContext(Qt::WidgetShortcut);
        }
        return a;
    };
    InsertC1 = make(QStringLiteral("宛先名挿入 [$ToName]"), "InsertC1");
    InsertC2 = make(QStringLiteral("差出人名挿入 [$FrmName]"), "InsertC2");
    InsertC3 = make(QStringLiteral("差出人アドレス挿入 [$FrmAddress]"), "InsertC3");
    PrintBody = make(QStringLiteral("メッセージ・ボディ印刷 (&P)"), "PrintBody");
    QAction* edit = make(QStringLiteral("規定のアプリで編集 (&E)"), "EditBody");
    QAction* undo = make(QStringLiteral("元に戻す(&U)"), "BodyUndo", QKeySequence::Undo);
    QAction* cut = make(QStringLiteral("切り取り(&T)"), "BodyCut", QKeySequence::Cut);
    QAction* copy = make(QStringLiteral("コピー(&C)"), "BodyCopy", QKeySequence::Copy);
    QAction* paste = make(QStringLiteral("貼り付け(&P)"), "BodyPaste", QKeySequence::Paste);
    connect(InsertC1, &QAction::triggered, this, [this] { insertPlaceholder(Placeholders::ToName); });
    connect(InsertC2, &QAction::triggered, this, [this] { insertPlaceholder(Placeholders::FrmName); });
    connect(InsertC3, &QAction::triggered, this, [this] { insertPlaceholder(Placeholders::FrmAddress); });
    // The main window's print command prints this editor in sender mode.
    connect(PrintBody, &QAction::triggered, m_window.actions()->EditorPrint, &QAction::trigger);
    connect(edit, &QAction::triggered, this, &CompositionPanel::EditExecute);
    connect(undo, &QAction::triggered, BodyEditor, &QTextEdit::undo);
    connect(cut, &QAction::triggered, BodyEditor, &QTextEdit::cut);
    connect(copy, &QAction::triggered, BodyEditor, &QTextEdit::copy);
    connect(paste, &QAction::triggered, BodyEditor, &QTextEdit::paste);
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("BodyPopup"));
    menu->addActions({InsertC1, InsertC2, InsertC3});
    menu->addSeparator();
    menu->addActions({PrintBody, edit});
    menu->addSeparator();
    menu->addActions({undo, cut, copy, paste});
    BodyEditor->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(BodyEditor, &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint& at) { menu->popup(BodyEditor->viewport()->mapToGlobal(at)); });
}

// ---------------------------------------------------------------- content

void CompositionPanel::loadFromSettings()
{
    // This takes a copy because each setText below fires the textChanged handlers, which write
    // back into the same settings and emit ownAddressChanged.
    const ConnectionSettings c = m_window.settings().connection;
    FromNameField->setText(c.fromName);
    OwnAddressField->setText(c.myMailAddress);
    SubjectField->setText(c.myMailSubject);
}

void CompositionPanel::loadBody(const QByteArray& bytes)
{
    RtfBody::load(bytes, *BodyEditor->document());
}

QByteArray CompositionPanel::bodyRtf() const
{
    return RtfBody::write(*BodyEditor->document());
}

QString CompositionPanel::bodyText() const
{
    return BodyEditor->toPlainText();
}

void CompositionPanel::insertPlaceholder(const QString& placeholder)
{
    QTextCursor cursor = BodyEditor->textCursor();
    const QTextDocument* document = BodyEditor->document();
    // At the very start of the document there is no preceding character, so a null QChar is
    // passed. The character at the selection end is passed as the following one, and the returned
    // text replaces any selection.
    const QChar before = cursor.selectionStart() > 0 ? document->characterAt(cursor.selectionStart() - 1) : QChar();
    cursor.insertText(placeholderToInsert(placeholder, before, document->characterAt(cursor.selectionEnd())));
}

void CompositionPanel::setSenderHeaderHeight()
{
    // The 98 is multiplied by m_window.state.CFunc and truncated to whole pixels; for example,
    // 1.25 gives 122.5, which becomes 122.
    m_header->setFixedHeight(int(98 * m_window.state.CFunc));
}

QString CompositionPanel::ownAddress() const
{
    return OwnAddressField->text();
}

QString CompositionPanel::subject() const
{
    return SubjectField->text();
}

// ---------------------------------------------------------------- commands

QString CompositionPanel::startFolder() const
{
    // Dialogs open in the folder that SenderFiles::dialogFolder picks from the last used path and
    // the app data folder.
    return SenderFiles::dialogFolder(m_window.settings().ldPath, m_window.state.MyAppDataPath);
}

void CompositionPanel::LoadExecute()
{
    // The button is disabled while the dialog is open so a second click cannot start another load.
    // It is re-enabled on every path, cancel included.
    LoadButton->setEnabled(false);
    const QString file = m_window.prompt().openFileName(QString(), startFolder(), SenderTexts::BodyFilter);
    if (!file.isEmpty()) {
        // The folder is remembered even when the file then fails to open. A file that cannot be
        // opened leaves the body as it was.
        m_window.settings().ldPath = QFileInfo(file).absolutePath();
        QFile in(file);
        if (in.open(QIODevice::ReadOnly))
            loadBody(in.readAll());
    }
    LoadButton->setEnabled(true);
}

void CompositionPanel::SaveExecute()
{
    QString file = m_window.prompt().saveFileName(startFolder(), SenderTexts::BodyFilter);
    if (file.isEmpty())
        return;
    // withDefaultExtension is applied with "rtf" before the folder is remembered and the RTF bytes
    // are written.
    file = SenderFiles::withDefaultExtension(file, QStringLiteral("rtf"));
    m_window.settings().ldPath = QFileInfo(file).absolutePath();
    ListFiles::saveBytes(file, bodyRtf());
}

void CompositionPanel::ClearExecute()
{
    // Only Yes clears the editor; any other answer keeps the body.
    if (m_window.prompt().question(SenderTexts::ClearBodyQuestion) == Prompt::Answer::Yes)
        BodyEditor->clear();
}

void CompositionPanel::EditExecute()
{
    EditButton->setEnabled(false);
    // The body is written as RTF to the MailBody file in the app data folder, opened through the
    // shell, and read back once openAndWait returns. If the write fails, nothing is opened and the
    // editor is left alone.
    const QString file = QDir(m_window.state.MyAppDataPath).filePath(ListFileNames::MailBody);
    if (ListFiles::saveBytes(file, bodyRtf())) {
        Delay(500);
        // A failed start only informs the user. The file is still read back afterwards, so the
        // body is reloaded from the bytes just written.
        if (!m_shell().openAndWait(file))
            m_window.prompt().information(SenderTexts::CannotStart);
        Delay(500);
        bool unreadable = false;
        // An unreadable file leaves the editor's content unchanged.
        const QByteArray bytes = ListFiles::loadBytes(file, &unreadable);
        if (!unreadable)
            loadBody(bytes);
    }
    EditButton->setEnabled(true);
}

// ---------------------------------------------------------------- layout and focus

bool CompositionPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_bodyButtons && event->type() == QEvent::Resize) {
        // The previous choice goes back in together with the new width and CDpi, and SenderLayout
        // returns the next one. The edit button is never hidden here.
        m_shown = SenderLayout::bodyButtons(static_cast<QResizeEvent*>(event)->size().width(), m_window.state.CDpi,
                                            m_shown);
        LoadButton->setVisible(m_shown.load);
        SaveButton->setVisible(m_shown.save);
        ClearButton->setVisible(m_shown.clear);
    }
    if ((watched == BodyEditor || watched == BodyEditor->viewport()) && event->type() == QEvent::Enter) {
        // Each mouse entry re-checks the body: both the window's print command and the popup's
        // print item are enabled only while the body holds text.
        const bool any = !BodyEditor->toPlainText().isEmpty();
        m_window.actions()->EditorPrint->setEnabled(any);
        PrintBody->setEnabled(any);
    }
    // Leaving the editor gives the selection and the editor the font bar's colour.
    if (watched == BodyEditor && event->type() == QEvent::FocusOut) {
        const QColor color = m_window.fontBarColor();
        if (color.isValid()) {
            QTextCharFormat format;
            format.setForeground(color);
            QTextCursor cursor = BodyEditor->textCursor();
            if (cursor.hasSelection())
                cursor.mergeCharFormat(format);
            BodyEditor->setTextColor(color);
        }
    }
    // No event is consumed here; every event goes on to the base filter and then to its target.
    return QWidget::eventFilter(watched, event);
}
