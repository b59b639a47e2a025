/*
 * Builds and runs the bulk-send mode. The constructor takes the window's MLSender action and
 * follows its mode signal, then builds two areas: the upper pane holds the recipient and
 * attachment panels in a splitter, and the send tab holds the mailer and direct pages beside the
 * composition panel. It then loads the stored lists and settings, and saveState runs when the
 * window emits shuttingDown. Each send wraps the window and the recipient panel in a
 * WindowSendHost, hands it with the waits to an SmtpSendRun or MailerSendRun, and keeps the run's
 * report in lastReport. The shell, the compose-window object and the mail-client source are
 * created on first need unless a setter installed one before.
 */
#include "sender/ui/SenderController.h"

#include "archive/TDm_Ldb.h"
#include "archive/ui/ArchiveController.h"
#include "base/Delay.h"
#include "base/Prompt.h"
#include "frame/ui/MainActions.h"
#include "frame/ui/MainFrame.h"
#include "platform/ChildProcessRunner.h"
#include "platform/ComposeWindows.h"
#include "platform/DetachedStart.h"
#include "platform/OutlookAutomation.h"
#include "platform/Shell.h"
#include "sender/MailerSendRun.h"
#include "sender/SenderTexts.h"
#include "sender/SmtpSendRun.h"
#include "sender/ui/CompositionPanel.h"
#include "sender/ui/DirectSendPage.h"
#include "sender/ui/MailerSendPage.h"
#include "sender/ui/RecipientPanel.h"
#include "sender/ui/SenderAttachmentPanel.h"
#include "settings/AppSettings.h"
#include "settings/StoredLists.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

// Parented to the window, so the controller is deleted with it; the panels built below are owned
// through their splitters and pages.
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
    // Both builders must run before the connection below and before loadState, because those
    // dereference composition, recipients, mailer and direct, which stay null until built.
    buildUpperPane();
    buildTab();
    // The own address is protected in the list and checked by the mailer
    // choice: both follow the field.
    connect(composition, &CompositionPanel::ownAddressChanged, this, [this](const QString& own) {
        recipients->setOwnAddress(own);
        mailer->setOwnAddress(own);
    });
    // Runs after the own-address connection exists, so an address change made while loading the
    // composition can reach the list and the mailer page.
    loadState();
    connect(&window, &MainFrame::shuttingDown, this, &SenderController::saveState);
}

namespace {

// The run's view of the window: the list, the composition and the status
// bar, read again at every entry's turn.
class WindowSendHost final : public SendRunHost
{
public:
    WindowSendHost(MainFrame& window, SenderController& sender, RecipientPanel& recipients)
        : m_window(window)
        , m_sender(sender)
        , m_recipients(recipients)
    { }
    // Every query forwards to the live panels or window, so ticks or fields changed between two
    // entries are seen by the next entry.
    Prompt& prompt() override { return m_window.prompt(); }
    int entryCount() override { return m_recipients.count(); }
    QString entry(int index) override { return m_recipients.entryAt(index); }
    bool ticked(int index) override { return m_recipients.isTickedAt(index); }
    void clearSelection() override { m_recipients.clearSelection(); }
    // Goes through SenderController::profile each time, so the subject, body and attachments are
    // read fresh rather than captured when the run starts.
    SenderProfile profile() override { return m_sender.profile(); }
    void progress(const QString& text) override { m_window.setStatusText(StatusPanel::Message, text); }
    void note(const QString& text) override { m_window.setStatusText(StatusPanel::Left, text); }
    void wait(int milliseconds) override { Delay(milliseconds); }

private:
    MainFrame& m_window;
    SenderController& m_sender;
    RecipientPanel& m_recipients;
};

} // namespace

// Defined here rather than in the header so that the unique_ptr members, whose types the header
// only forward-declares, are destroyed where those types are complete.
SenderController::~SenderController() = default;

Shell& SenderController::shell()
{
    // Created on first use unless setShell installed one. The panels get a lambda that calls this
    // method, not the object, so a shell set after building is still the one they use.
    if (!m_shell)
        m_shell = std::make_unique<XdgShell>(m_window.childProcesses());
    return *m_shell;
}

void SenderController::setShell(std::unique_ptr<Shell> shell)
{
    m_shell = std::move(shell);
}

void SenderController::setComposeWindows(std::unique_ptr<ComposeWindows> windows)
{
    m_composeWindows = std::move(windows);
}

void SenderController::setOutlook(std::unique_ptr<Outlook::ApplicationSource> outlook)
{
    m_outlook = std::move(outlook);
    // Reads mailer, so it depends on buildTab having run, which the constructor guarantees. It
    // replaces the NoOutlook default that loadState installs.
    mailer->setOutlookAvailable(m_outlook->available());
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
    recipients = new RecipientPanel(
        m_window, [this]() -> Shell& { return shell(); }, splitter);
    attachments = new SenderAttachmentPanel(m_window, splitter);
    splitter->addWidget(recipients);
    splitter->addWidget(attachments);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    // The attachment column starts at 220 scaled by the window's CFunc, and the recipients get
    // three times that. With CFunc 1.5 the sizes are 990 and 330. Stretch factor 0 keeps later
    // extra width on the recipient side.
    const int attachmentWidth = int(220 * m_window.state.CFunc);
    splitter->setSizes({attachmentWidth * 3, attachmentWidth});
    row->addWidget(splitter);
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
    SendPages->setTabPosition(QTabWidget::South);
    mailer = new MailerSendPage(m_window);
    direct = new DirectSendPage(m_window);
    SendPages->addTab(mailer, QStringLiteral("メーラー送信"));
    SendPages->addTab(direct, QStringLiteral("ダイレクト送信"));
    composition = new CompositionPanel(
        m_window, [this]() -> Shell& { return shell(); }, splitter);
    splitter->addWidget(SendPages);
    splitter->addWidget(composition);
    splitter->setStretchFactor(1, 1);
    row->addWidget(splitter);
    // The window is given the composition's body editor, so window-level editing reaches the
    // message body.
    m_window.setSenderEditor(composition->bodyEditor());

    connect(SendPages, &QTabWidget::currentChanged, this,
            [this](int index) { m_window.settings().connection.mailTabindx = qMax(0, index); });
    connect(direct, &DirectSendPage::sendRequested, this, &SenderController::SmtpSendExecute);
    connect(mailer, &MailerSendPage::sendRequested, this, &SenderController::MailerSendExecute);
}

// ---------------------------------------------------------------- state

void SenderController::loadState()
{
    const AppSettings& settings = m_window.settings();
    const StoredLists& lists = m_window.storedLists();
    // Ticks pair with entries by index. readAppSettings reads only as many ticks as its
    // ReadOptions recipientCount asks for.
    recipients->setEntries(lists.recipients, settings.recipientTicks);
    composition->loadFromSettings();
    composition->loadBody(lists.mailBodyRtf);
    direct->loadFromSettings();
    // Guarantees m_outlook is never null after loading, which setOutlook's and MailerSendExecute's
    // uses of it rely on.
    if (!m_outlook)
        m_outlook = std::make_unique<Outlook::NoOutlook>();
    mailer->setOutlookAvailable(m_outlook->available());
    // The page is told a program was found when thunderbirdProgram returns a non-empty path from
    // the stored ThdrPath parameter or the installed location.
    mailer->setThunderbirdFound(
        !MailerSendRun::thunderbirdProgram(settings.parameters.value(QStringLiteral("ThdrPath")),
                                           MailerSendRun::findInstalledThunderbird())
             .isEmpty());
    mailer->loadFromSettings();
    // Any stored value other than 1, such as -1 or 2, opens the first tab.
    SendPages->setCurrentIndex(settings.connection.mailTabindx == 1 ? 1 : 0);
}

void SenderController::saveState()
{
    AppSettings& settings = m_window.settings();
    StoredLists& lists = m_window.storedLists();
    lists.recipients = recipients->entries();
    // An empty list stores no ticks. writeAppSettings erases ADCondition before writing, so that
    // section is left empty.
    settings.recipientTicks = lists.recipients.isEmpty() ? QList<bool>() : recipients->ticks();
    lists.mailBodyRtf = composition->bodyRtf();
}

SenderProfile SenderController::profile() const
{
    SenderProfile p;
    p.connection = m_window.settings().connection;
    // The fields as they read now: a cleared sender name keeps the one stored.
    p.connection.myMailAddress = composition->ownAddress();
    p.connection.myMailSubject = composition->subject();
    p.connection.mailEncode = direct->encodingChoice();
    p.body = composition->bodyText();
    p.attachmentPaths = attachmentPaths();
    return p;
}

QStringList SenderController::attachmentPaths() const
{
    QStringList out;
    // Paths come out in the panel's item order.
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
    m_window.setStatusText(StatusPanel::Left, QString());
    m_window.setStatusText(StatusPanel::Message, QString());
    // Decided from the pane's mode before anything changes, then used for both the popup handling
    // and the final switch.
    const bool entering = !inSenderMode();
    if (entering) {
        // Any open popup is closed before the pane is replaced, and the composition's header
        // height is set only when entering.
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        composition->setSenderHeaderHeight();
    }
    // Both ways the archive view closes: display reset, filter dropped, list closed.
    if (m_archive.database().isListOpen()) {
        m_window.ClearMessageView();
        m_archive.database().clearListFilter();
        m_archive.requestListClose();
    }
    // Switching the pane makes the window emit upperPaneModeChanged, and modeChanged then updates
    // the action and the drop targets.
    m_window.setUpperPaneMode(entering ? MainFrame::UpperPaneMode::Sender : MainFrame::UpperPaneMode::Normal);
    if (entering)
        m_window.showPage(MainFrame::MailSendPage);
}

// Whatever switched the pane (this command, backup mode, DB接続): the
// drop targets and the action follow.
void SenderController::modeChanged(int mode)
{
    const bool sender = mode == int(MainFrame::UpperPaneMode::Sender);
    // Drops go either to the main window's target or to the attachment panel, never both: in
    // sender mode only the panel accepts them.
    m_action->setChecked(sender);
    m_window.dropTarget()->setAcceptDrops(!sender);
    attachments->setAcceptDrops(sender);
}

// ---------------------------------------------------------------- sending

void SenderController::SmtpSendExecute()
{
    // The button stays disabled while run() executes inside this method, and it is re-enabled once
    // run() returns.
    direct->setSendEnabled(false);
    WindowSendHost host(m_window, *this, *recipients);
    SmtpSendRun run(host, direct->smtpSettings(), waits);
    lastReport = run.run();
    direct->setSendEnabled(true);
}

void SenderController::MailerSendExecute()
{
    mailer->setSendEnabled(false);
    WindowSendHost host(m_window, *this, *recipients);
    // The page's client choice is converted to MailerSendRun::Client. The stored path and
    // exchanger account come from the settings at this moment.
    MailerSendRun run(host, MailerSendRun::Client(mailer->client()), waits);
    run.thunderbirdPath = m_window.settings().parameters.value(QStringLiteral("ThdrPath"));
    run.exchangerAccount = m_window.settings().connection.exchangerAccount;
    // The X11 compose-window object is created on the first mailer send unless setComposeWindows
    // installed one.
    if (!m_composeWindows)
        m_composeWindows = std::make_unique<X11ComposeWindows>();
    run.windows = m_composeWindows.get();
    run.outlook = m_outlook.get();
    // Thunderbird keeps running after this program: it is started detached
    // and never waited for.
    run.start = [](const QString& program, const QStringList& arguments) { return startDetached(program, arguments); };
    lastReport = run.run();
    mailer->setSendEnabled(true);
}
