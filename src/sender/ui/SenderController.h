#pragma once

#include "sender/SenderProfile.h"

#include <QObject>

#include <memory>

class ArchiveController;
class CompositionPanel;
class MainFrame;
class QAction;
class QComboBox;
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
    // Tests put a recording shell in place of the desktop's.
    void setShell(std::unique_ptr<Shell> shell);

    // What a send uses now: the controls' identity, subject, charset choice
    // and body text.
    SenderProfile profile() const;
    QStringList attachmentPaths() const;

    RecipientPanel* recipients = nullptr;
    SenderAttachmentPanel* attachments = nullptr;
    CompositionPanel* composition = nullptr;
    QTabWidget* SendPages = nullptr;    // "メーラー送信" / "ダイレクト送信"
    QComboBox* EncodingBox = nullptr; // "Encoding"

private:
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
};
