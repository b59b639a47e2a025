/*
 * Shows the files to attach as an icon grid under a header with load and delete buttons.
 * m_attachments holds the list. Each change, whether from the load dialog, a drop or a delete,
 * goes into it first, and then RefreshAttachmentList rebuilds every view item from it. The event
 * filter hides the header buttons according to the header's width. It also accepts dragged local
 * files once drops are switched on with setAcceptDrops.
 */
#include "sender/ui/SenderAttachmentPanel.h"

#include "base/Prompt.h"
#include "frame/ui/MainFrame.h"
#include "reading/ui/TFileAssociationDetails.h"
#include "sender/SenderLayout.h"
#include "sender/SenderTexts.h"

#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QResizeEvent>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

SenderAttachmentPanel::SenderAttachmentPanel(MainFrame& window, QWidget* parent)
    : QWidget(parent)
    , m_window(window)
{
    setObjectName(QStringLiteral("SenderAttachmentPanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(2, 2, 2, 2);
    m_header = new QWidget(this);
    m_header->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    auto* header = new QHBoxLayout(m_header);
    header->setContentsMargins(0, 0, 0, 0);
    header->addWidget(new QLabel(QStringLiteral("【添付リスト】"), m_header));
    // Tool buttons: compact enough to leave the caption readable in the
    // panel's 220 pixels.
    LoadButton = new QToolButton(m_header);
    LoadButton->setText(QStringLiteral("添付読込"));
    LoadButton->setObjectName(QStringLiteral("AttachLoadButton"));
    DelButton = new QToolButton(m_header);
    DelButton->setText(QStringLiteral("Del"));
    DelButton->setObjectName(QStringLiteral("AttachDelButton"));
    header->addStretch();
    header->addWidget(LoadButton);
    header->addWidget(DelButton);
    m_header->installEventFilter(this);
    column->addWidget(m_header);

    View = new QListWidget(this);
    View->setObjectName(QStringLiteral("SenderAttachmentView"));
    View->setViewMode(QListView::IconMode);
    View->setResizeMode(QListView::Adjust);
    View->setMovement(QListView::Static);
    View->setWordWrap(true);
    View->setSelectionMode(QAbstractItemView::ExtendedSelection);
    View->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Sizes scale with CFunc. At 1.5, for example, icons are 48 pixels and grid cells 144 by 108
    // (48 + 60).
    const int icon = int(32 * window.state.CFunc);
    View->setIconSize(QSize(icon, icon));
    View->setGridSize(QSize(int(96 * window.state.CFunc), icon + int(40 * window.state.CFunc)));
    column->addWidget(View, 1);

    // Drops are taken only in sender mode: the controller switches this.
    setAcceptDrops(false);
    // The panel filters its own events, so drag and drop is handled in eventFilter.
    installEventFilter(this);

    connect(LoadButton, &QToolButton::clicked, this, &SenderAttachmentPanel::LoadExecute);
    connect(DelButton, &QToolButton::clicked, this, &SenderAttachmentPanel::DelExecute);
}

void SenderAttachmentPanel::LoadExecute()
{
    const QString file = m_window.prompt().openFileName(QString(), QString(), SenderTexts::AttachmentFilter);
    if (!file.isEmpty())
        addFiles({file});
}

void SenderAttachmentPanel::addFiles(const QStringList& paths)
{
    // Each path is made absolute before it is stored; the view is rebuilt once after the whole
    // batch.
    for (const QString& path : paths)
        m_attachments.add(QFileInfo(path).absoluteFilePath());
    RefreshAttachmentList();
}

void SenderAttachmentPanel::DelExecute()
{
    // Selected rows are collected in ascending view order. They match m_attachments' indices
    // because the refresh builds the view in item order.
    QList<int> rows;
    for (int i = 0; i < View->count(); ++i)
        if (View->item(i)->isSelected())
            rows << i;
    if (rows.isEmpty())
        return;
    DelButton->setEnabled(false);
    m_attachments.remove(rows);
    RefreshAttachmentList();
    // The view is rebuilt before the button comes back, so the removed rows are gone by then.
    DelButton->setEnabled(true);
}

void SenderAttachmentPanel::RefreshAttachmentList()
{
    View->clear();
    // Every file is queued first, and one call then fetches all icons and descriptions.
    TFileAssociationDetails icons(m_window.state.CDpi);
    const QList<SenderAttachments::Item> items = m_attachments.items();
    for (const SenderAttachments::Item& a : items)
        icons.AddFile(a.fileName);
    icons.GetFileIconsAndDescriptions();
    for (int i = 0; i < items.size(); ++i) {
        const SenderAttachments::Item& a = items.at(i);
        // value(i) gives a null icon where fewer images than items came back.
        auto* item = new QListWidgetItem(icons.images().value(i), a.fileName, View);
        item->setData(MimeTypeRole, a.mimeType);
        item->setData(PathRole, a.path);
        // The tooltip is the MIME type, with the path on a second line when there is one.
        item->setToolTip(a.path.isEmpty() ? a.mimeType : a.mimeType + u'\n' + a.path);
    }
}

bool SenderAttachmentPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_header && event->type() == QEvent::Resize) {
        // SenderLayout decides for each button separately whether it fits the header's new width.
        const auto shown
            = SenderLayout::attachmentButtons(static_cast<QResizeEvent*>(event)->size().width(), m_window.state.CDpi);
        LoadButton->setVisible(shown.load);
        DelButton->setVisible(shown.del);
    }
    if (watched == this && acceptDrops()) {
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (drag->mimeData()->hasUrls()) {
                drag->acceptProposedAction();
                // Drags that carry URLs are accepted and consumed; others fall through to the base
                // filter.
                return true;
            }
        } else if (event->type() == QEvent::Drop) {
            auto* drop = static_cast<QDropEvent*>(event);
            QStringList paths;
            for (const QUrl& url : drop->mimeData()->urls())
                if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile())
                    paths << url.toLocalFile();
            // The drop is accepted even when no path survives; addFiles then just rebuilds the
            // same list.
            drop->acceptProposedAction();
            addFiles(paths);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
