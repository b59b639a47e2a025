/*
 * Shows a help collection in a window that holds a splitter with a contents and keyword tab and a
 * page browser. The HelpBrowser reads qthelp pages and their resources through the shared
 * QHelpEngine and decides for each clicked link whether it stays in the window. Activations in the
 * contents or the index all lead to open(), which sets the browser's source. The engine fills its
 * contents and index models in the background, and indexCreated sets m_indexReady, which
 * findKeyword waits for before it filters the index.
 */
#include "app/ui/HelpWindow.h"

#include "base/Delay.h"

#include <QDesktopServices>
#include <QHelpContentWidget>
#include <QHelpEngine>
#include <QHelpIndexModel>
#include <QHelpIndexWidget>
#include <QHelpLink>
#include <QLineEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

// Pages and style sheets come out of the compressed help file. A link
// between help pages opens here; one to the web or a mail address goes to
// the desktop. (QTextBrowser's own "open external links" hands every link
// to the desktop, the help's own pages included.)
class HelpBrowser final : public QTextBrowser
{
public:
    HelpBrowser(QHelpEngine& engine, QWidget* parent)
        : QTextBrowser(parent)
        , m_engine(engine)
    {
        // With links not opened by the browser itself, anchorClicked is the only place a click is
        // handled.
        setOpenLinks(false);
        connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) {
            // Resolving against the current page turns a relative link between help pages into a
            // full qthelp URL.
            const QUrl target = source().resolved(link);
            if (target.scheme() == QLatin1String("qthelp"))
                setSource(target);
            else
                QDesktopServices::openUrl(target);
        });
    }
    QVariant loadResource(int type, const QUrl& url) override
    {
        // Images and style sheets linked from a help page are also qthelp URLs, so they are read
        // from the engine too.
        if (url.scheme() == QLatin1String("qthelp"))
            return m_engine.fileData(url);
        return QTextBrowser::loadResource(type, url);
    }

private:
    QHelpEngine& m_engine;
};

} // namespace

HelpWindow::HelpWindow(const QString& collectionFile, QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Tallowin 管理 ヘルプ"));
    resize(900, 620);
    m_engine = new QHelpEngine(collectionFile, this);
    // The help is installed beside the program, where users cannot write.
    m_engine->setReadOnly(true);
    // A failed setup still builds the whole window; isReady and errorText report the failure.
    m_ready = m_engine->setupData();
    if (!m_ready)
        m_error = m_engine->error();

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    Navigation = new QTabWidget(splitter);
    Navigation->setObjectName(QStringLiteral("HelpNavigation"));
    Navigation->addTab(m_engine->contentWidget(), QStringLiteral("目次"));
    auto* indexPage = new QWidget;
    auto* indexColumn = new QVBoxLayout(indexPage);
    KeywordField = new QLineEdit(indexPage);
    KeywordField->setObjectName(QStringLiteral("KeywordField"));
    KeywordField->setPlaceholderText(QStringLiteral("キーワードを入力"));
    indexColumn->addWidget(KeywordField);
    indexColumn->addWidget(m_engine->indexWidget());
    Navigation->addTab(indexPage, QStringLiteral("キーワード"));
    m_page = new HelpBrowser(*m_engine, splitter);
    m_page->setObjectName(QStringLiteral("HelpPage"));
    splitter->addWidget(Navigation);
    splitter->addWidget(m_page);
    splitter->setStretchFactor(1, 1);
    // The widths add up to the 900 the window is given.
    splitter->setSizes({260, 640});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);

    connect(m_engine->contentWidget(), &QHelpContentWidget::linkActivated, this, &HelpWindow::open);
    connect(m_engine->indexWidget(), &QHelpIndexWidget::documentActivated, this,
            [this](const QHelpLink& link, const QString&) { open(link.url); });
    connect(m_engine->indexWidget(), &QHelpIndexWidget::documentsActivated, this,
            [this](const QList<QHelpLink>& links, const QString&) {
                // A keyword with several documents opens the first one.
                if (!links.isEmpty())
                    open(links.first().url);
            });
    connect(KeywordField, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_engine->indexWidget()->filterIndices(text); });
    connect(KeywordField, &QLineEdit::returnPressed, this, [this] { findKeyword(KeywordField->text()); });
    // The contents and the index are filled in the background.
    connect(m_engine->indexModel(), &QHelpIndexModel::indexCreated, this, [this] { m_indexReady = true; });
    m_engine->contentModel()->createContents(QString());
    m_engine->indexModel()->createIndex(QString());
}

void HelpWindow::open(const QUrl& url)
{
    m_page->setSource(url);
}

void HelpWindow::showContents()
{
    showAtTab(0);
}

void HelpWindow::showIndex()
{
    showAtTab(1);
    KeywordField->setFocus();
}

void HelpWindow::showAtTab(int tab)
{
    Navigation->setCurrentIndex(tab);
    // The start page is set only while nothing is shown, so later calls keep the page the user was
    // reading.
    if (m_page->source().isEmpty())
        open(QUrl(QStringLiteral("qthelp://jp.brenvale.tallowin/doc/index.html")));
    // Opened over the main window's middle, not in a corner of the screen.
    if (!isVisible() && parentWidget())
        move(parentWidget()->window()->frameGeometry().center() - QPoint(width() / 2, height() / 2));
    show();
    raise();
    activateWindow();
}

bool HelpWindow::findKeyword(const QString& text)
{
    // The index is built in the background when the window opens.
    for (int waited = 0; !m_indexReady && waited < 10000; waited += 20)
        Delay(20);
    KeywordField->setText(text);
    QHelpIndexWidget* index = m_engine->indexWidget();
    index->filterIndices(text);
    // After filtering, row 0 is the first keyword left; with no rows the method returns false and
    // the page stays as it was.
    if (!index->model() || index->model()->rowCount() == 0)
        return false;
    const QString keyword = index->model()->index(0, 0).data().toString();
    // The keyword's documents are looked up again, and the first one is opened.
    const QList<QHelpLink> links = m_engine->documentsForKeyword(keyword);
    if (links.isEmpty())
        return false;
    open(links.first().url);
    return true;
}

QUrl HelpWindow::currentPage() const
{
    return m_page->source();
}

QString HelpWindow::currentText() const
{
    return m_page->toPlainText();
}
