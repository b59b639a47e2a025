/*
 * Turns parsed IMAP responses into the values the archive run needs: folders from LIST, numbers
 * from response codes, UIDs from SEARCH and messages from FETCH. It also parses INTERNALDATE and
 * builds UID sets for commands. Each parser first checks the response's tag, shape and keywords
 * and returns nothing when they do not match, so a caller can offer every response to each parser
 * and keep what fits. Numbers pass through number(), which accepts only atoms that fit in 32 bits.
 */
#include "imap/ImapData.h"

#include "imap/ModifiedUtf7.h"

#include <QLocale>
#include <QTimeZone>

#include <algorithm>

namespace ImapData {

namespace {

std::optional<quint32> number(const ImapValue& value)
{
    if (value.kind != ImapValue::Kind::Atom)
        return std::nullopt;
    bool ok = false;
    const qulonglong n = value.text.toULongLong(&ok);
    // A value above 4294967295, or text that is not a number, gives nothing rather than a
    // truncated number.
    if (!ok || n > 0xFFFFFFFFull)
        return std::nullopt;
    return quint32(n);
}

} // namespace

bool Folder::selectable() const
{
    for (const QString& flag : flags) {
        if (flag.compare(QLatin1String("\\Noselect"), Qt::CaseInsensitive) == 0
            || flag.compare(QLatin1String("\\NonExistent"), Qt::CaseInsensitive) == 0)
            return false;
    }
    return true;
}

QString Folder::specialUse() const
{
    static const QStringList uses{QStringLiteral("\\All"),     QStringLiteral("\\Archive"), QStringLiteral("\\Drafts"),
                                  QStringLiteral("\\Flagged"), QStringLiteral("\\Junk"),    QStringLiteral("\\Sent"),
                                  QStringLiteral("\\Trash")};
    for (const QString& flag : flags) {
        for (const QString& use : uses) {
            // The canonical spelling is returned, so a server's "\sent" comes back as "\Sent"; the
            // first of the folder's flags that matches wins.
            if (flag.compare(use, Qt::CaseInsensitive) == 0)
                return use;
        }
    }
    return {};
}

std::optional<Folder> listedFolder(const ImapResponse& response)
{
    const QList<ImapValue>& v = response.values;
    // Four values are required: LIST, the flag list, the delimiter and the folder's name.
    if (response.tag != "*" || v.size() != 4 || !v.at(0).isAtom("LIST") || v.at(1).kind != ImapValue::Kind::List
        || !(v.at(3).isText()))
        return std::nullopt;
    Folder folder;
    for (const ImapValue& flag : v.at(1).items) {
        if (flag.kind == ImapValue::Kind::Atom)
            folder.flags << QString::fromLatin1(flag.text);
    }
    // Only a one-byte string becomes the delimiter; NIL or anything else leaves it null.
    if (v.at(2).kind == ImapValue::Kind::String && v.at(2).text.size() == 1)
        folder.delimiter = QLatin1Char(v.at(2).text.at(0));
    folder.wireName = v.at(3).text;
    folder.name = ModifiedUtf7::decode(folder.wireName);
    return folder;
}

std::optional<quint32> responseCode(const ImapResponse& response, const char* code)
{
    if (response.status != "OK")
        return std::nullopt;
    const QByteArray& text = response.statusText;
    // For code UIDNEXT and status text "[UIDNEXT 4] Predicted next UID", the prefix is "[UIDNEXT
    // ", the text up to "]" is "4", and the result is 4.
    const QByteArray prefix = '[' + QByteArray(code) + ' ';
    if (!text.startsWith(prefix))
        return std::nullopt;
    const qsizetype end = text.indexOf(']', prefix.size());
    if (end < 0)
        return std::nullopt;
    ImapValue value;
    value.kind = ImapValue::Kind::Atom;
    value.text = text.mid(prefix.size(), end - prefix.size());
    return number(value);
}

std::optional<QList<quint32>> searchResult(const ImapResponse& response)
{
    if (response.tag != "*" || response.values.isEmpty() || !response.values.first().isAtom("SEARCH"))
        return std::nullopt;
    QList<quint32> uids;
    for (qsizetype i = 1; i < response.values.size(); ++i) {
        const std::optional<quint32> n = number(response.values.at(i));
        // One item that is not a number rejects the whole response; a SEARCH with no numbers gives
        // an empty list.
        if (!n)
            return std::nullopt;
        uids << *n;
    }
    return uids;
}

std::optional<Fetched> fetchedMessage(const ImapResponse& response)
{
    const QList<ImapValue>& v = response.values;
    if (response.tag != "*" || v.size() != 3 || !number(v.at(0)) || !v.at(1).isAtom("FETCH")
        || v.at(2).kind != ImapValue::Kind::List)
        return std::nullopt;
    const QList<ImapValue>& items = v.at(2).items;
    Fetched fetched;
    bool haveUid = false;
    bool haveBody = false;
    // Items are read as name/value pairs: an odd last item is ignored, and names other than these
    // three are skipped.
    for (qsizetype i = 0; i + 1 < items.size(); i += 2) {
        const ImapValue& name = items.at(i);
        const ImapValue& value = items.at(i + 1);
        if (name.isAtom("UID")) {
            const std::optional<quint32> uid = number(value);
            if (!uid || *uid == 0)
                return std::nullopt;
            fetched.uid = *uid;
            haveUid = true;
        } else if (name.isAtom("INTERNALDATE")) {
            fetched.internalDate = internalDate(value.text);
        } else if (name.isAtom("BODY[]") || name.isAtom("RFC822")) {
            if (value.kind == ImapValue::Kind::List)
                return std::nullopt;
            fetched.bytes = value.text; // NIL: an empty message
            haveBody = true;
        }
    }
    // Without INTERNALDATE the date stays invalid, but a missing UID or body rejects the response.
    if (!haveUid || !haveBody)
        return std::nullopt;
    return fetched;
}

QDateTime internalDate(const QByteArray& text)
{
    const QByteArray trimmed = text.trimmed();
    const qsizetype zone = trimmed.lastIndexOf(' ');
    // The zone must be the last word and exactly five characters: a sign and four digits.
    if (zone < 0 || trimmed.size() - zone != 6)
        return {};
    const QByteArray offset = trimmed.mid(zone + 1);
    bool ok = false;
    const int hhmm = offset.mid(1).toInt(&ok);
    if (!ok || (offset.at(0) != '+' && offset.at(0) != '-') || hhmm % 100 >= 60)
        return {};
    // The C locale fixes English month abbreviations, and simplified() collapses the space before
    // a one-digit day.
    QDateTime local = QLocale::c().toDateTime(QString::fromLatin1(trimmed.left(zone)).simplified(),
                                              QStringLiteral("d-MMM-yyyy hh:mm:ss"));
    if (!local.isValid())
        return {};
    // For "+0930", hhmm is 930: 9*3600 + 30*60 = 34200 seconds east; "-0500" gives -18000.
    const int seconds = (hhmm / 100 * 3600 + hhmm % 100 * 60) * (offset.at(0) == '-' ? -1 : 1);
    local.setTimeZone(QTimeZone(seconds));
    return local;
}

QByteArray uidSet(QList<quint32> uids)
{
    // Sorting and dropping duplicates first lets runs be found by comparing neighbours only:
    // 5,3,4,3,9 becomes 3,4,5,9 and then "3:5,9"; an empty list gives an empty set.
    std::sort(uids.begin(), uids.end());
    uids.erase(std::unique(uids.begin(), uids.end()), uids.end());
    QByteArray out;
    for (qsizetype i = 0; i < uids.size();) {
        qsizetype j = i;
        while (j + 1 < uids.size() && uids.at(j + 1) == uids.at(j) + 1)
            ++j;
        if (!out.isEmpty())
            out += ',';
        out += QByteArray::number(uids.at(i));
        if (j > i)
            out += ':' + QByteArray::number(uids.at(j));
        i = j + 1;
    }
    return out;
}

} // namespace ImapData
