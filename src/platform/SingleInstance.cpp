#include "platform/SingleInstance.h"

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include <unistd.h>

namespace {
const QByteArray kActivate = "activate\n";
constexpr int kConnectTimeoutMs = 1000;
} // namespace

SingleInstance::SingleInstance(const QString& key, QObject* parent)
    : QObject(parent)
    , m_key(key)
{ }

SingleInstance::~SingleInstance()
{
    release();
}

QString SingleInstance::keyFor(const QString& programFileName)
{
    // One instance per desktop session: a second login, a remote desktop
    // or a test run on another display has a window of its own.
    const QByteArray session = qgetenv("XDG_SESSION_ID") + '/' + qgetenv("WAYLAND_DISPLAY") + '/' + qgetenv("DISPLAY");
    const QByteArray sessionHash = QCryptographicHash::hash(session, QCryptographicHash::Sha1).toHex().left(12);
    return QStringLiteral("Tallowin-%1-%2-%3")
        .arg(programFileName)
        .arg(uint(::getuid()))
        .arg(QString::fromLatin1(sessionHash));
}

bool SingleInstance::askRunningInstance(const QString& fileToOpen)
{
    QLocalSocket socket;
    socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    socket.connectToServer(m_key);
    if (!socket.waitForConnected(kConnectTimeoutMs))
        return false;
    QByteArray request = kActivate;
    if (!fileToOpen.isEmpty())
        request += "open " + fileToOpen.toUtf8().toBase64() + '\n';
    socket.write(request);
    socket.waitForBytesWritten(kConnectTimeoutMs);
    // Wait for the running instance to take the request before ending.
    socket.waitForReadyRead(kConnectTimeoutMs);
    socket.disconnectFromServer();
    return true;
}

SingleInstance::Outcome SingleInstance::acquire(const QString& fileToOpen)
{
    // Two programs starting together may both find nobody and then race for
    // the name; the loser of that race asks the winner.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (askRunningInstance(fileToOpen))
            return Outcome::AlreadyRunning;
        auto* server = new QLocalServer(this);
        server->setSocketOptions(QLocalServer::AbstractNamespaceOption);
        if (server->listen(m_key)) {
            m_server = server;
            connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
            return Outcome::First;
        }
        m_errorText = server->errorString();
        delete server;
        QThread::msleep(50);
    }
    return Outcome::Failed;
}

void SingleInstance::release()
{
    if (!m_server)
        return;
    m_server->close();
    m_server->deleteLater();
    m_server = nullptr;
}

void SingleInstance::onNewConnection()
{
    while (m_server && m_server->hasPendingConnections()) {
        QLocalSocket* socket = m_server->nextPendingConnection();
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // The request is taken off the socket and answered here, and
            // handled from the event loop afterwards: showing a message
            // pumps events, and the asking process may end and its socket
            // be deleted meanwhile, with this very handler.
            const QByteArray request = socket->readAll();
            if (!request.contains("activate"))
                return;
            socket->write("ok\n");
            QMetaObject::invokeMethod(
                this, [this, request] { handleRequest(request); }, Qt::QueuedConnection);
        });
    }
}

void SingleInstance::handleRequest(const QByteArray& request)
{
    Q_EMIT activationRequested();
    // The path travels in Base64, so no byte of it can end the line.
    for (const QByteArray& line : request.split('\n'))
        if (line.startsWith("open "))
            Q_EMIT openRequested(QString::fromUtf8(QByteArray::fromBase64(line.mid(5))));
}
