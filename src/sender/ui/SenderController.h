#pragma once

#include "sender/SendRun.h"
#include "sender/SenderProfile.h"

#include <QObject>

#include <memory>

class ArchiveController;
class CompositionPanel;
class DirectSendPage;
class ComposeWindows;
class MailerSendPage;
namespace Outlook {
class ApplicationSource;
}
class MainFrame;
class QAction;
class QTabWidget;
class RecipientPanel;
class SenderAttachmentPanel;
class Shell;

// "メールの一斉送信": the sender mode. The upper pane shows the recipient
// list and the attachments; the "Mail 送信" tab the send settings and the
// composition. Everything lives for the whole run and is stored at close.
class SenderController : public QObject
{
    Q_OBJECT

public:
    SenderController(MainFrame& window, ArchiveController& archive);
    ~SenderController() override;

    void MLSenderExecute();
    bool inSenderMode() const;
    // Tests put recording doubles in place of the desktop's shell, the
    // keyboard and Outlook.
    void setShell(std::unique_ptr<Shell> shell);
    void setComposeWindows(std::unique_ptr<ComposeWindows> windows);
    void setOutlook(std::unique_ptr<Outlook::ApplicationSource> outlook);

    void SmtpSendExecute();   // "SMTP 送信"
    void MailerSendExecute(); // "メーラーから送信 "
    // The waits of the send runs; tests shorten them.
    SendRunWaits waits;
    SendRunReport lastReport;

    // What a send uses now: the controls' identity, subject, charset choice
    // and body text.
    SenderProfile profile() const;
    QStringList attachmentPaths() const;

private:
    RecipientPanel* recipients = nullptr;
    SenderAttachmentPanel* attachments = nullptr;
    CompositionPanel* composition = nullptr;
    QTabWidget* SendPages = nullptr; // "メーラー送信" / "ダイレクト送信"
    MailerSendPage* mailer = nullptr;
    DirectSendPage* direct = nullptr;

    void buildUpperPane();
    void buildTab();
    void loadState();
    void saveState();
    void modeChanged(int mode);
    Shell& shell();

    MainFrame& m_window;
    ArchiveController& m_archive;
    QAction* m_action = nullptr;
    std::unique_ptr<Shell> m_shell;
    std::unique_ptr<ComposeWindows> m_composeWindows;
    std::unique_ptr<Outlook::ApplicationSource> m_outlook;
};
