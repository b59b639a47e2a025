#pragma once

#include "reading/MessageDisplay.h"
#include "reading/ui/ReadingExtensions.h"

#include <QDateTime>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class AttachmentController;
class DisplayedMessage;
class MailWebView;
class MimeMessage;
struct MimePart;
class Shell;
class MainFrame;

// The reading of messages in the main window: the .eml display, the HTML
// view and its zoom, the text pane; the attachment lists are handed to an
// AttachmentController of their own.
class ReadingController : public QObject
{
    Q_OBJECT

public:
    // shell: how attachments are opened; null for the desktop's own.
    explicit ReadingController(MainFrame& window, std::unique_ptr<Shell> shell = nullptr);
    ~ReadingController() override;

    // Shows the .eml file; true when a message is on display afterwards.
    // storedName: the name the archive keeps with its bytes (empty: the file's).
    bool DispEmlFile(const QString& path, const QString& storedName = QString());
    // The message on display, or null: nothing to register or save.
    DisplayedMessage* displayed() const { return m_displayed.get(); }
    // A message is on display that "DB更新" may register.
    bool displayedIsRegistrable() const;
    void DispMsgDatExecute();
    void Zoom_IncMgnExecute() { zoom(true); }
    void Zoom_DecMgnExecute() { zoom(false); }
    void EditorPrintExecute();

    // Later subsystems register here: the TNEF extraction, the OpenPGP
    // decryption, the Outlook display and the archive list.
    void setTnefUnpacking(TnefUnpacking* unpacking) { m_tnef = unpacking; }
    void setBodyDecryption(BodyDecryption* decryption) { m_decryption = decryption; }
    void setOutlookDisplay(OutlookDisplay* display) { m_outlook = display; }
    void setArchiveRows(ArchiveRows* rows) { m_archiveRows = rows; }
    // Shows an Outlook .msg work copy; false when nothing is on display.
    bool displayOutlookFile(const QString& path) { return m_outlook && m_outlook->displayOutlookFile(path); }

    // The attachment lists and their commands.
    AttachmentController& attachments() const { return *m_attachments; }
    // HTML in the web view, as the display shows it (zoom included).
    void showHtmlPage(const QString& html) { showHtml(html); }
    // The display's start: the view cleared, the zoom settings read (false
    // when ZOOM is no number: it has been said).
    bool beginDisplay();
    // Counts the displays begun: what was started for one display (a
    // decryption) knows whether its message is still the one shown.
    quint64 displaySerial() const { return m_displaySerial; }
    // A display of another kind (an Outlook message) hands its result here.
    void adoptDisplayed(std::unique_ptr<DisplayedMessage> shown);
    // The "書誌情報" fields of a display, a derived key marked as such.
    void showFields(const DisplayedMessage& shown);

    MailWebView* webView() const { return m_web; }
    // The parsed message, also while its display is still running.
    const MimeMessage* message() const { return m_message.get(); }
    bool ZoomFixedFlg() const { return m_zoomFixed; }
    double displayZoomFactor() const { return m_zoomFactor; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What the status bar says once a message is shown: how to decrypt a
    // PGP/MIME mail, or why an encrypted one is shown as it came.
    QString statusAfterDisplay() const;
    class WindowSink;
    quint64 m_displaySerial = 0;

    void clearView();
    void editField(int index, const QString& text);
    void markDerivedKey(bool derived);
    void showHtml(const QString& html);
    // The message's source on the hidden "Data" page.
    void showRawText(const QByteArray& bytes);
    void zoom(bool increase);
    void showCaret();

    MainFrame& m_window;
    AttachmentController* m_attachments;
    TnefUnpacking* m_tnef = nullptr;
    BodyDecryption* m_decryption = nullptr;
    OutlookDisplay* m_outlook = nullptr;
    ArchiveRows* m_archiveRows = nullptr;
    MailWebView* m_web = nullptr;
    std::shared_ptr<const MimeMessage> m_message;
    std::unique_ptr<DisplayedMessage> m_displayed;
    double m_zoomFactor = 0.7;
    bool m_zoomFixed = true;
    static constexpr qsizetype kRawTextAtOnce = 1024 * 1024;
    QByteArray m_rawPending; // a large source, until its page is shown
};
