#pragma once

#include "sender/SenderAttachments.h"

#include <QWidget>

class MainFrame;
class QListWidget;
class QToolButton;

// "【添付リスト】" beside the recipient list: the files sent with every
// message. Files dropped here in sender mode are added as "添付読込" adds one.
class SenderAttachmentPanel : public QWidget
{
    Q_OBJECT

public:
    // Item data: the MIME type and the path shown as the item's details.
    enum Role { MimeTypeRole = Qt::UserRole + 1, PathRole };

    explicit SenderAttachmentPanel(MainFrame& window, QWidget* parent = nullptr);

    void LoadExecute(); // "添付読込"
    void DelExecute();  // "Del"
    void addFiles(const QStringList& paths);
    void RefreshAttachmentList();

    const SenderAttachments& attachments() const { return m_attachments; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QToolButton* LoadButton = nullptr;
    QToolButton* DelButton = nullptr;
    QListWidget* View = nullptr;

    MainFrame& m_window;
    SenderAttachments m_attachments;
    QWidget* m_header = nullptr;
};
