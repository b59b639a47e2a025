#pragma once

#include "platform/OutlookAutomation.h"
#include "reading/ui/ReadingExtensions.h"

#include <QObject>

#include <functional>
#include <memory>

class MainFrame;
class ReadingController;

// DispMsgFile: an Outlook .msg file shown through the automation interface
// (on Linux answered by our own reader), filling the same fields, panes and
// list I as a mail; the attachments of list I are saved through the item.
class OutlookController : public QObject, private OutlookDisplay
{
    Q_OBJECT

public:
    // outlook: the automation server; null for the reader of our own.
    OutlookController(MainFrame& window, ReadingController& reading,
                      std::unique_ptr<Outlook::Application> outlook = nullptr);

    // path: a work copy in mail_dat. True when the message is on display.
    bool DispMsgFile(const QString& path);
    bool saveAttachment(const QString& caption, const QString& path);

    int MsgReadCounter = 0;

private:
    bool displayOutlookFile(const QString& path) override { return DispMsgFile(path); }
    void showBody(const struct MsgDisplayResult& shown);

    MainFrame& m_window;
    ReadingController& m_reading;
    std::unique_ptr<Outlook::Application> LOutlook;
    std::shared_ptr<Outlook::Namespace> LNamespace;
    std::shared_ptr<const Outlook::MailItem> LMItem;
    QString old_MessageFile;
};
