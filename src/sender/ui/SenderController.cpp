#include "sender/ui/SenderController.h"

#include "archive/TDm_Ldb.h"
#include "archive/ui/ArchiveController.h"
#include "frame/ui/MainActions.h"
#include "frame/ui/MainFrame.h"
#include "platform/Shell.h"
#include "sender/ui/CompositionPanel.h"
#include "sender/ui/RecipientPanel.h"
#include "sender/ui/SenderAttachmentPanel.h"
#include "sender/ui/SenderTexts.h"
#include "settings/AppSettings.h"
#include "settings/StoredLists.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

SenderController::SenderController(MainFrame& window, ArchiveController& archive)
    : QObject(&window)
    , m_window(window)
    , m_archive(archive)
{
    m_action = window.actions()->MLSender;
    m_action->setCheckable(true);
    m_action->setToolTip(SenderTexts::ActionCaption);
    connect(m_action, &QAction::triggered, this, &SenderController::MLSenderExecute);
    connect(&window, &MainFrame::upperPaneModeChanged, this,
            [this](MainFrame::UpperPaneMode mode) { modeChanged(int(mode)); });
    buildUpperPane();
    buildTab();
    loadState();
    connect(&window, &MainFrame::shuttingDown, this, &SenderController::saveState);
}

SenderController::~SenderController() = default;

Shell& SenderController::shell()
{
    if (!m_shell)
        m_shell = std::make_unique<XdgShell>(m_window.childProcesses());
    return *m_shell;
}

void SenderController::setShell(std::unique_ptr<Shell> shell)
{
    m_shell = std::move(shell);
}

// ---------------------------------------------------------------- building

void SenderController::buildUpperPane()
{
    QWidget* pane = m_window.modePane(MainFrame::UpperPaneMode::Sender);
    auto* row = new QHBoxLayout(pane);
    row->setContentsMargins(0, 0, 0, 0);
    auto* splitter = new QSplitter(Qt::Horizontal, pane);
    splitter->setObjectName(QStringLiteral("SenderSplitter"));
    splitter->setChildrenCollapsible(false);
    recipients = new RecipientPanel(m_window, [this]() -> Shell& { return shell(); }, splitter);
    attachments = new SenderAttachmentPanel(m_window, splitter);
    splitter->addWidget(recipients);
    splitter->addWidget(attachments);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    const int attachmentWidth = int(220 * m_window.state.CFunc);
    splitter->setSizes({attachmentWidth * 3, attachmentWidth});
    row->addWidget(splitter);
    recipients->ownAddress = [this] { return composition->OwnAddressField->text(); };
}

void SenderController::buildTab()
{
    QWidget* page = m_window.page(MainFrame::MailSendPage);
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(2, 2, 2, 2);
    auto* splitter = new QSplitter(Qt::Horizontal, page);
    splitter->setObjectName(QStringLiteral("MailSendSplitter"));
    SendPages = new QTabWidget(splitter);
    SendPages->setObjectName(QStringLiteral("SendPages"));
    auto* mailerPage = new QWidget;
    mailerPage->setObjectName(QStringLiteral("MailerPage"));
    auto* directPage = new QWidget;
    directPage->setObjectName(QStringLiteral("DirectPage"));
    auto* direct = new QFormLayout(directPage);
    EncodingBox = new QComboBox(directPage);
    EncodingBox->setObjectName(QStringLiteral("EncodingBox"));
    EncodingBox->addItems({QStringLiteral("iso 2022 jp"), QStringLiteral("utf 8")});
    direct->addRow(QStringLiteral("Encoding"), EncodingBox);
    SendPages->addTab(mailerPage, QStringLiteral("メーラー送信"));
    SendPages->addTab(directPage, QStringLiteral("ダイレクト送信"));
    composition = new CompositionPanel(m_window, [this]() -> Shell& { return shell(); }, splitter);
    splitter->addWidget(SendPages);
    splitter->addWidget(composition);
    splitter->setStretchFactor(1, 1);
    row->addWidget(splitter);
    m_window.setSenderEditor(composition->BodyEditor);

    connect(EncodingBox, &QComboBox::currentIndexChanged, this,
            [this](int index) { m_window.settings().connection.mailEncode = qMax(0, index); });
    connect(SendPages, &QTabWidget::currentChanged, this,
            [this](int index) { m_window.settings().connection.mailTabindx = qMax(0, index); });
}

// ---------------------------------------------------------------- state

void SenderController::loadState()
{
    const AppSettings& settings = m_window.settings();
    const StoredLists& lists = m_window.storedLists();
    recipients->setEntries(lists.recipients, settings.recipientTicks);
    composition->loadFromSettings();
    composition->loadBody(lists.mailBodyRtf);
    const int encode = settings.connection.mailEncode;
    EncodingBox->setCurrentIndex(encode == 1 ? 1 : 0);
    SendPages->setCurrentIndex(settings.connection.mailTabindx == 1 ? 1 : 0);
}

void SenderController::saveState()
{
    AppSettings& settings = m_window.settings();
    StoredLists& lists = m_window.storedLists();
    lists.recipients = recipients->entries();
    settings.recipientTicks = lists.recipients.isEmpty() ? QList<bool>() : recipients->ticks();
    lists.mailBodyRtf = composition->bodyRtf();
}

SenderProfile SenderController::profile() const
{
    SenderProfile p;
    p.connection = m_window.settings().connection;
    // The fields as they read now: a cleared sender name keeps the one stored.
    p.connection.myMailAddress = composition->OwnAddressField->text();
    p.connection.myMailSubject = composition->SubjectField->text();
    p.connection.mailEncode = EncodingBox->currentIndex();
    p.body = composition->bodyText();
    p.attachmentPaths = attachmentPaths();
    return p;
}

QStringList SenderController::attachmentPaths() const
{
    QStringList out;
    for (const SenderAttachments::Item& item : attachments->attachments().items())
        out << item.path;
    return out;
}

// ---------------------------------------------------------------- the mode

bool SenderController::inSenderMode() const
{
    return m_window.upperPaneMode() == MainFrame::UpperPaneMode::Sender;
}

void SenderController::MLSenderExecute()
{
    m_window.setStatusText(0, QString());
    m_window.setStatusText(2, QString());
    const bool entering = !inSenderMode();
    if (entering) {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        composition->setSenderHeaderHeight();
    }
    // Both ways the archive view closes: display reset, filter dropped, list closed.
    if (m_archive.database().isListOpen()) {
        m_window.ClearMessageView();
        m_archive.database().clearListFilter();
        if (m_archive.closeList)
            m_archive.closeList();
    }
    m_window.setUpperPaneMode(entering ? MainFrame::UpperPaneMode::Sender : MainFrame::UpperPaneMode::Normal);
    if (entering)
        m_window.showPage(MainFrame::MailSendPage);
}

// Whatever switched the pane (this command, backup mode, DB接続): the
// drop targets and the action follow.
void SenderController::modeChanged(int mode)
{
    const bool sender = mode == int(MainFrame::UpperPaneMode::Sender);
    m_action->setChecked(sender);
    m_window.dropTarget()->setAcceptDrops(!sender);
    attachments->setAcceptDrops(sender);
}
