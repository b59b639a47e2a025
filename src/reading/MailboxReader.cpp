#include "reading/MailboxReader.h"

#include "base/SafePath.h"
#include "reading/MailDate.h"
#include "reading/MessageFileKind.h"
#include "reading/ReadingTexts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace MailboxReader {
namespace {

constexpr qint64 kLinePiece = 1024 * 1024;

// Lines of an mbox file in pieces of at most kLinePiece bytes, so that a
// file without line breaks is never read whole. Lines end at LF, or at CR
// in a file written with CR alone (an old Mac's), which QFile::readLine
// would return as one line.
class MboxLines
{
public:
    explicit MboxLines(QFile& file)
        : m_file(file)
    {
        const QByteArray head = file.peek(64 * 1024);
        m_end = head.contains('\r') && !head.contains('\n') ? '\r' : '\n';
    }

    bool atEnd() const { return m_at >= m_buffer.size() && m_file.atEnd(); }
    bool failed() const { return m_file.error() != QFileDevice::NoError; }
    char lineEnd() const { return m_end; }

    QByteArray next()
    {
        if (m_end == '\n')
            return m_file.readLine(kLinePiece);
        for (;;) {
            const qsizetype stop = m_buffer.indexOf(m_end, m_at);
            const qsizetype available = m_buffer.size() - m_at;
            if (stop >= 0 && stop - m_at < kLinePiece)
                return take(stop + 1 - m_at);
            if (available >= kLinePiece || m_file.atEnd())
                return take(std::min<qsizetype>(available, kLinePiece));
            const QByteArray more = m_file.read(kLinePiece);
            if (more.isEmpty())
                return take(available); // a failed read: the caller sees the error
            m_buffer = m_buffer.mid(m_at) + more;
            m_at = 0;
        }
    }

private:
    QByteArray take(qsizetype size)
    {
        const QByteArray line = m_buffer.mid(m_at, size);
        m_at += size;
        return line;
    }

    QFile& m_file;
    char m_end = '\n';
    QByteArray m_buffer;
    qsizetype m_at = 0;
};

bool isBlankLine(const QByteArray& line)
{
    return line == "\n" || line == "\r\n" || line == "\r";
}

// "From sender date": the sender has no blanks, and the date has at least
// a time and a year. A "From " line in a body ("From now on ...") has not
// this form, and an mbox writer that did not quote it left it as such.
bool hasSeparatorForm(const QByteArray& line)
{
    static const QRegularExpression form(QStringLiteral("^From \\S+\\s+.*\\b\\d{1,2}:\\d{2}\\b.*\\b\\d{4}\\b"));
    return form.match(QString::fromLatin1(line.left(256))).hasMatch();
}

QString readMbox(const QString& path, const std::function<bool(const Message&)>& visit)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ReadingTexts::kMailboxUnreadable.arg(path, file.errorString());
    MboxLines lines(file);
    Message message;
    message.mailbox = QFileInfo(path).completeBaseName();
    bool inMessage = false;
    qsizetype lastBlank = 0; // length of the blank line that ended the buffer, or 0
    const auto finish = [&]() -> bool {
        if (!inMessage)
            return true;
        message.bytes.chop(lastBlank); // the blank line before the next separator
        ++message.position;
        message.done = file.pos();
        message.total = file.size();
        const bool go = visit(message);
        message.bytes.clear();
        message.unreadable.clear();
        return go;
    };
    // Only a piece that starts a line can be a separator, and only at the
    // start of the file or after a blank line.
    bool atLineStart = true;
    const QDateTime fileTime = QFileInfo(file).lastModified();
    while (!lines.atEnd()) {
        const QByteArray line = lines.next();
        if (line.isEmpty() && lines.failed())
            return ReadingTexts::kMailboxUnreadable.arg(path, file.errorString());
        const bool startsLine = atLineStart;
        atLineStart = line.endsWith(lines.lineEnd());
        const bool afterBlank = !inMessage || lastBlank > 0;
        if (startsLine && afterBlank && line.startsWith("From ") && (!inMessage || hasSeparatorForm(line))) {
            if (!finish())
                return {};
            inMessage = true;
            lastBlank = 0;
            message.fallbackDate = MailDate::fromMboxSeparator(line.trimmed());
            if (!message.fallbackDate.isValid())
                message.fallbackDate = fileTime;
            continue;
        }
        if (!inMessage)
            continue; // nothing before the first separator belongs to a message
        lastBlank = startsLine && isBlankLine(line) ? line.size() : 0;
        if (!message.unreadable.isEmpty())
            continue; // the rest of a message over the size limit
        if (message.bytes.size() + line.size() > kMaxMessageSize) {
            message.unreadable = ReadingTexts::kMailboxMessageTooLarge.arg(path).arg(message.position + 1);
            message.bytes.clear();
            continue;
        }
        message.bytes += line;
    }
    finish();
    return {};
}

bool isMaildir(const QDir& dir)
{
    return QFileInfo(dir.filePath(QStringLiteral("cur"))).isDir()
        || QFileInfo(dir.filePath(QStringLiteral("new"))).isDir();
}

struct MaildirFile
{
    QString mailbox;
    QString path;
};

// One Maildir folder's messages: cur/ then new/, each in name order.
void listMaildirFolder(const QDir& dir, const QString& name, QList<MaildirFile>* files)
{
    for (const char* sub : {"cur", "new"}) {
        const QDir messages(dir.filePath(QString::fromLatin1(sub)));
        for (const QFileInfo& info : messages.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name))
            files->append({name, info.filePath()});
    }
}

// A Maildir and every Maildir below it (Maildir++ ".Sent" folders and
// nested trees alike), each folder a mailbox of its own. Listed first, so
// that progress can be told against the whole.
void listMaildirTree(const QDir& dir, const QString& name, QList<MaildirFile>* files)
{
    if (isMaildir(dir))
        listMaildirFolder(dir, name, files);
    const QFileInfoList folders = dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QFileInfo& folder : folders) {
        const QString sub = folder.fileName();
        if (sub == QLatin1String("cur") || sub == QLatin1String("new") || sub == QLatin1String("tmp")
            || folder.isSymLink())
            continue;
        listMaildirTree(QDir(folder.filePath()), name + u'_' + (sub.startsWith(u'.') ? sub.mid(1) : sub), files);
    }
}

// One Maildir file, only when it is a regular file of a bounded size: an
// entry may be a link to a device (/dev/zero never ends) or a pipe.
void readMaildirFile(const QString& path, Message& message)
{
    message.bytes.clear();
    message.unreadable.clear();
    const QFileInfo info(path);
    message.fallbackDate = MailDate::fromMaildirName(info.fileName());
    if (!message.fallbackDate.isValid())
        message.fallbackDate = info.lastModified();
    if (!info.isFile()) {
        message.unreadable = ReadingTexts::kNotRegularFile.arg(path);
        return;
    }
    if (info.size() > kMaxMessageSize) {
        message.unreadable = ReadingTexts::kMessageTooLarge.arg(path);
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        message.unreadable = ReadingTexts::kMessageFileUnreadable.arg(path, file.errorString());
        return;
    }
    // read(), not readAll(): the size checked is the most that is read,
    // even if the file grows meanwhile.
    message.bytes = file.read(info.size());
}

QString readMaildir(const QString& path, const std::function<bool(const Message&)>& visit)
{
    QList<MaildirFile> files;
    listMaildirTree(QDir(path), QFileInfo(QDir::cleanPath(path)).fileName(), &files);
    Message message;
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (files.at(i).mailbox != message.mailbox) {
            message.mailbox = files.at(i).mailbox;
            message.position = 0;
        }
        readMaildirFile(files.at(i).path, message);
        ++message.position;
        message.done = i + 1;
        message.total = files.size();
        if (!visit(message))
            return {};
    }
    return {};
}

} // namespace

Kind kindOf(const QString& path)
{
    const QFileInfo info(path);
    if (info.isDir()) {
        const QDir dir(path);
        if (isMaildir(dir))
            return Kind::Maildir;
        // A tree whose top is only a container of Maildirs.
        const QFileInfoList folders = dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
        for (const QFileInfo& folder : folders) {
            if (isMaildir(QDir(folder.filePath())))
                return Kind::Maildir;
        }
        return Kind::None;
    }
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly))
        return Kind::None;
    const QByteArray head = file.read(5);
    return head.isEmpty() || head == "From " ? Kind::Mbox : Kind::None;
}

bool isMailboxToImport(const QString& path)
{
    return !path.isEmpty() && messageFileKind(path) == MessageFileKind::Other && kindOf(path) != Kind::None;
}

QString storedName(const Message& message)
{
    return safeFileName(QStringLiteral("%1_%2.eml").arg(message.mailbox).arg(message.position, 6, 10, QChar(u'0')));
}

QString forEachMessage(const QString& path, const std::function<bool(const Message&)>& visit)
{
    switch (kindOf(path)) {
    case Kind::Mbox:
        return readMbox(path, visit);
    case Kind::Maildir:
        return readMaildir(path, visit);
    case Kind::None:
        break;
    }
    return ReadingTexts::kNotAMailbox.arg(path);
}

} // namespace MailboxReader
