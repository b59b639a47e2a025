/*
 * Shows a message's HTML in a Qt WebEngine view that loads only from two schemes of its own and
 * from data: URLs. registerScheme has to run once before anything else; create then builds a
 * profile carrying the request filter, both scheme handlers and restrictive settings, and only
 * after that the view and its page. showHtml puts the document's bytes into MailSchemeHandler and
 * points the view at a fresh address in that scheme, whose handler answers with those bytes.
 * "cid:" requests go to PartSchemeHandler, which asks the PartSource callback for the part. close
 * frees the view and then the profile, so create can build them again later.
 */
#include "reading/ui/MailWebView.h"

#include <QBuffer>
#include <QDesktopServices>
#include <QDir>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

namespace {

const QByteArray kScheme = "tallowin-mail";
const QByteArray kPartScheme = "cid";

// Only the document, its message's own parts and data: URLs load.
class BlockRemoteContent final : public QWebEngineUrlRequestInterceptor
{
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    // Every other scheme is blocked, http, https and file included.
    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        const QString scheme = info.requestUrl().scheme();
        if (scheme != QLatin1String(kScheme) && scheme != QLatin1String(kPartScheme) && scheme != QLatin1String("data"))
            info.block(true);
    }
};

class MailPage final : public QWebEnginePage
{
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    // A clicked link never navigates the view: web and mailto links go to the desktop's handler
    // and any other clicked scheme is dropped. Other main-frame navigations load only in kScheme,
    // which is what showHtml uses; subframe loads are accepted here but still pass through the
    // request filter.
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        if (type == NavigationTypeLinkClicked) {
            const QString scheme = url.scheme();
            if (scheme == QLatin1String("http") || scheme == QLatin1String("https")
                || scheme == QLatin1String("mailto"))
                QDesktopServices::openUrl(url);
            return false;
        }
        return url.scheme() == QLatin1String(kScheme) || !isMainFrame;
    }
    // Returning null refuses every new window or tab the page asks for.
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
};

} // namespace

// Declared at namespace scope, outside the unnamed namespace, so that it is the same class the
// header forward-declares.
class MailSchemeHandler final : public QWebEngineUrlSchemeHandler
{
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    // Every request in this scheme gets these bytes, whatever its path, so any kScheme URL returns
    // the latest document.
    QByteArray document;

    void requestStarted(QWebEngineUrlRequestJob* job) override
    {
        // The job is the buffer's parent, so the buffer is freed together with the job.
        auto* buffer = new QBuffer(job);
        buffer->setData(document);
        buffer->open(QIODevice::ReadOnly);
        job->reply("text/html;charset=utf-8", buffer);
    }
};

class PartSchemeHandler final : public QWebEngineUrlSchemeHandler
{
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    // A copy of the view's PartSource; it stays empty until create or setPartSource fills it.
    MailWebView::PartSource source;

    void requestStarted(QWebEngineUrlRequestJob* job) override
    {
        // RFC 2392: the URL is the Content-ID, percent-encoded.
        const QString contentId = job->requestUrl().path(QUrl::FullyDecoded);
        QByteArray content;
        QByteArray type;
        // An empty source, or one that finds no part, fails the request as not found, so that
        // picture shows as missing.
        if (!source || !source(contentId, &content, &type)) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        auto* buffer = new QBuffer(job);
        buffer->setData(content);
        buffer->open(QIODevice::ReadOnly);
        // A part with no type is served as application/octet-stream.
        job->reply(type.isEmpty() ? QByteArray("application/octet-stream") : type, buffer);
    }
};

MailWebView::MailWebView(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("HtmlView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

MailWebView::~MailWebView()
{
    // Without this, the children would go in the order they were added, which puts the profile,
    // made first, ahead of the view that uses it.
    close();
}

void MailWebView::registerScheme()
{
    // Path syntax lets "cid:abc" parse with the Content-ID as its path.
    for (const QByteArray& name : {kScheme, kPartScheme}) {
        QWebEngineUrlScheme scheme(name);
        scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
        scheme.setFlags(QWebEngineUrlScheme::SecureScheme);
        QWebEngineUrlScheme::registerScheme(scheme);
    }
}

void MailWebView::create(const QString& dataFolder)
{
    // A second call keeps the view that exists and ignores dataFolder.
    if (m_view)
        return;
    QDir().mkpath(dataFolder);
    m_profile = new QWebEngineProfile(QStringLiteral("TallowinMail"), this);
    m_profile->setPersistentStoragePath(dataFolder);
    m_profile->setCachePath(dataFolder + QStringLiteral("/Cache"));
    m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    // The filter, like both handlers, is a child of the profile and is freed with it.
    m_profile->setUrlRequestInterceptor(new BlockRemoteContent(m_profile));
    m_handler = new MailSchemeHandler(m_profile);
    m_profile->installUrlSchemeHandler(kScheme, m_handler);
    m_parts = new PartSchemeHandler(m_profile);
    // Carries over a source that was set before the view existed.
    m_parts->source = m_partSource;
    m_profile->installUrlSchemeHandler(kPartScheme, m_parts);
    QWebEngineSettings* settings = m_profile->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);

    m_view = new QWebEngineView(this);
    m_view->setObjectName(QStringLiteral("WebView"));
    // The page is built on this profile, so its requests go through the filter and the handlers.
    m_view->setPage(new MailPage(m_profile, m_view));
    m_view->setContextMenuPolicy(Qt::NoContextMenu);
    connect(m_view, &QWebEngineView::loadFinished, this, &MailWebView::loadFinished);
    layout()->addWidget(m_view);
}

void MailWebView::close()
{
    if (!m_view)
        return;
    // The page goes before its profile.
    delete m_view;
    m_view = nullptr;
    // The handlers go with their profile; their pointers are nulled so that showHtml and
    // setPartSource no longer reach them.
    delete m_profile;
    m_profile = nullptr;
    m_handler = nullptr;
    m_parts = nullptr;
    m_html.clear();
}

void MailWebView::setZoomFactor(double factor)
{
    // A zoom set before create is dropped.
    if (m_view)
        m_view->setZoomFactor(factor);
}

double MailWebView::zoomFactor() const
{
    return m_view ? m_view->zoomFactor() : 1.0;
}

void MailWebView::setPartSource(PartSource source)
{
    m_partSource = std::move(source);
    // The live handler gets the new source too, so the next "cid:" requests read the new message's
    // parts.
    if (m_parts)
        m_parts->source = m_partSource;
}

void MailWebView::showHtml(const QString& html)
{
    // Without create, nothing is shown and m_html keeps its old value.
    if (!m_view)
        return;
    m_html = html;
    // UTF-8 matches the charset given in the reply; the first call then loads
    // "tallowin-mail:message/1", the next one ".../2".
    m_handler->document = html.toUtf8();
    // A new address each time, so that the engine never serves an old copy.
    m_view->setUrl(QUrl(QStringLiteral("%1:message/%2").arg(QLatin1String(kScheme)).arg(++m_serial)));
}
