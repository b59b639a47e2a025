#include "reading/MimeMessage.h"

#include "base/SafeWrite.h"
#include "base/TextLines.h"
#include "reading/Base64.h"
#include "reading/ByteArrayStream.h"
#include "reading/Charsets.h"
#include "reading/EncodedWords.h"
#include "reading/MailDate.h"
#include "reading/ParserInput.h"
#include "reading/ReadingTexts.h"

#include <QFile>
#include <QHash>
#include <cstring>

#include <gmime/gmime.h>

#include <algorithm>
#include <mutex>

namespace {

void initialiseGMime()
{
    static std::once_flag once;
    std::call_once(once, [] {
        g_mime_init();
        // GMime reports oddities of a message on the log; a damaged mail
        // is shown as far as it goes, without warnings to anyone.
        g_log_set_handler(
            "gmime", GLogLevelFlags(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO | G_LOG_LEVEL_DEBUG),
            [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
    });
}

void ignoreWarning(gint64, GMimeParserWarning, const gchar*, gpointer)
{ }

GMimeParserOptions* parserOptions()
{
    static GMimeParserOptions* options = [] {
        GMimeParserOptions* o = g_mime_parser_options_new();
        g_mime_parser_options_set_warning_callback(o, ignoreWarning, nullptr);
        const char* fallback[] = {"utf-8", "cp932", "iso-8859-1", nullptr};
        g_mime_parser_options_set_fallback_charsets(o, fallback);
        g_mime_parser_options_set_rfc2047_compliance_mode(o, GMIME_RFC_COMPLIANCE_LOOSE);
        g_mime_parser_options_set_address_compliance_mode(o, GMIME_RFC_COMPLIANCE_LOOSE);
        g_mime_parser_options_set_parameter_compliance_mode(o, GMIME_RFC_COMPLIANCE_LOOSE);
        return o;
    }();
    return options;
}

QByteArray streamBytes(GMimeStream* stream)
{
    QByteArray out;
    g_mime_stream_reset(stream);
    char buffer[8192];
    for (;;) {
        const ssize_t n = g_mime_stream_read(stream, buffer, sizeof buffer);
        if (n <= 0)
            break;
        out.append(buffer, n);
    }
    return out;
}

// Of several Content-Transfer-Encoding headers of a part (the message's
// own, for a single body), GMime decodes with the last; the one written
// with the part's first Content-Type (the type it is shown as) is the
// first after it, else the first of all. Later top-level types are left
// out of the parse (ParserInput), their encodings not.
void useEncodingWrittenWithType(GMimePart* part)
{
    GMimeHeaderList* headers = g_mime_object_get_header_list(GMIME_OBJECT(part));
    const int count = headers ? g_mime_header_list_get_count(headers) : 0;
    const char* chosen = nullptr;
    const char* first = nullptr;
    int encodings = 0;
    bool afterType = false;
    bool typeSeen = false;
    for (int i = 0; i < count; ++i) {
        GMimeHeader* header = g_mime_header_list_get_header_at(headers, i);
        const char* name = g_mime_header_get_name(header);
        if (!name)
            continue;
        if (g_ascii_strcasecmp(name, "Content-Type") == 0) {
            afterType = !typeSeen;
            typeSeen = true;
        } else if (g_ascii_strcasecmp(name, "Content-Transfer-Encoding") == 0) {
            ++encodings;
            const char* value = g_mime_header_get_value(header);
            if (!first)
                first = value;
            if (afterType && !chosen)
                chosen = value;
        }
    }
    if (encodings < 2)
        return;
    GMimeDataWrapper* wrapper = g_mime_part_get_content(part);
    const char* value = chosen ? chosen : first;
    if (wrapper && value)
        g_mime_data_wrapper_set_encoding(wrapper,
                                         g_mime_content_encoding_from_string(QByteArray(value).trimmed().constData()));
}

// The content with its transfer encoding undone. Base64 is decoded here:
// GMime 3.2.13 stops at padding inside the data.
QByteArray decodedContent(GMimePart* part)
{
    useEncodingWrittenWithType(part);
    GMimeDataWrapper* wrapper = g_mime_part_get_content(part);
    if (!wrapper)
        return {};
    GMimeStream* raw = g_mime_data_wrapper_get_stream(wrapper);
    if (!raw)
        return {};
    if (g_mime_data_wrapper_get_encoding(wrapper) == GMIME_CONTENT_ENCODING_BASE64)
        return decodeBase64Lenient(streamBytes(raw));
    GMimeStream* memory = g_mime_stream_mem_new();
    g_mime_data_wrapper_write_to_stream(wrapper, memory);
    const QByteArray out = streamBytes(memory);
    g_object_unref(memory);
    return out;
}

// What a leaf part declares in its first Content-Type header. GMime takes
// the last of several, and reads a value it rejects (or none at all) as
// application/octet-stream; RFC 2045 §5.2 makes both text/plain, and mail
// readers show such a part as text rather than hide it as a file.
struct DeclaredType
{
    QString text; // "type/subtype; param=value ..."
    QByteArray charset;
    bool isText = true;
};

QByteArray firstContentType(GMimeObject* object)
{
    GMimeHeaderList* headers = g_mime_object_get_header_list(object);
    GMimeHeader* header = headers ? g_mime_header_list_get_header(headers, "Content-Type") : nullptr;
    const char* value = header ? g_mime_header_get_raw_value(header) : nullptr;
    return value ? unfoldHeader(QByteArray(value)) : QByteArray();
}

QString encodedType(GMimeContentType* type)
{
    char* text = g_mime_content_type_encode(type, nullptr);
    QString out = QString::fromUtf8(text).trimmed();
    g_free(text);
    if (out.endsWith(u';'))
        out.chop(1);
    return out;
}

// "type/subtype" at the start (blanks allowed around the slash), each a
// token of RFC 2045. By hand: this runs for every part of every message.
bool hasTypeForm(const QByteArray& value)
{
    const auto isTokenCharacter = [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u > 0x20 && u < 0x7F && !strchr("()<>@,;:\\\"/[]?=", c);
    };
    qsizetype i = 0;
    const qsizetype n = value.size();
    const auto skipBlanks = [&] {
        while (i < n && (value.at(i) == ' ' || value.at(i) == '\t'))
            ++i;
    };
    const auto token = [&] {
        const qsizetype start = i;
        while (i < n && isTokenCharacter(value.at(i)))
            ++i;
        return i > start;
    };
    skipBlanks();
    if (!token())
        return false;
    skipBlanks();
    if (i >= n || value.at(i) != '/')
        return false;
    ++i;
    skipBlanks();
    return token();
}

DeclaredType declaredType(GMimeObject* object)
{
    DeclaredType declared;
    GMimeContentType* own = g_mime_object_get_content_type(object);
    if (!GMIME_IS_PART(object)) {
        // Multiparts and attached messages are what GMime made of them.
        declared.text = own ? encodedType(own) : QStringLiteral("text/plain");
        declared.isText = !own || g_mime_content_type_is_type(own, "text", "*");
        return declared;
    }
    const QByteArray raw = firstContentType(object);
    if (raw.isNull() || !hasTypeForm(raw)) {
        declared.text = QStringLiteral("text/plain; charset=us-ascii");
        return declared;
    }
    GMimeContentType* type = g_mime_content_type_parse(parserOptions(), raw.constData());
    if (!type)
        type = own;
    declared.text = encodedType(type);
    declared.isText = g_mime_content_type_is_type(type, "text", "*");
    const char* charset = g_mime_content_type_get_parameter(type, "charset");
    declared.charset = charset ? QByteArray(charset) : QByteArray();
    if (type != own)
        g_object_unref(type);
    return declared;
}

// A text part's text, lines joined by LF. A part without a charset of its
// own takes its parent's, where the sender put it on the multipart
// (Chinese, Korean and Polish mailers do).
QString textOf(GMimePart* part, const DeclaredType& declared, const QByteArray& parentCharset = {})
{
    const QByteArray& charset = declared.charset.isEmpty() ? parentCharset : declared.charset;
    return textWithNewlines(Charsets::decode(decodedContent(part), charset));
}

QByteArray charsetParameter(GMimeObject* object)
{
    const char* charset = object ? g_mime_object_get_content_type_parameter(object, "charset") : nullptr;
    return charset ? QByteArray(charset) : QByteArray();
}

// The raw value of a parameter as the header writes it ("name=..." in
// quotes or not), without RFC 2231's "name*=" forms, which declare their
// character set; null when there is none.
QByteArray rawParameter(const QByteArray& value, const QByteArray& name)
{
    const QByteArray lower = value.toLower();
    for (qsizetype at = 0; (at = lower.indexOf(name, at)) >= 0; at += name.size()) {
        const bool starts = at == 0 || value.at(at - 1) == ';' || value.at(at - 1) == ' ' || value.at(at - 1) == '\t';
        qsizetype p = at + name.size();
        while (p < value.size() && (value.at(p) == ' ' || value.at(p) == '\t'))
            ++p;
        if (!starts || p >= value.size() || value.at(p) != '=')
            continue;
        ++p;
        while (p < value.size() && (value.at(p) == ' ' || value.at(p) == '\t'))
            ++p;
        if (p < value.size() && value.at(p) == '"') {
            const qsizetype close = value.indexOf('"', p + 1);
            return value.mid(p + 1, (close < 0 ? value.size() : close) - p - 1);
        }
        const qsizetype semicolon = value.indexOf(';', p);
        return value.mid(p, (semicolon < 0 ? value.size() : semicolon) - p).trimmed();
    }
    return {};
}

bool hasEightBit(const QByteArray& bytes)
{
    return std::any_of(bytes.begin(), bytes.end(), [](char c) { return c & 0x80; });
}

// The part's file name. A name written in raw 8-bit bytes is read here by
// the rule of other header text: GMime tries its fallback character sets
// in turn, and code page 932 takes Latin-1 "Frösche" into a user-defined
// character.
QString partFileName(GMimeObject* object)
{
    const char* name = GMIME_IS_PART(object) ? g_mime_part_get_filename(GMIME_PART(object)) : nullptr;
    if (!name)
        name = g_mime_object_get_content_disposition_parameter(object, "filename");
    if (!name)
        name = g_mime_object_get_content_type_parameter(object, "name");
    if (!name)
        return QString();
    GMimeHeaderList* headers = g_mime_object_get_header_list(object);
    for (const auto& [header, parameter] :
         {std::pair("Content-Disposition", "filename"), std::pair("Content-Type", "name")}) {
        GMimeHeader* h = headers ? g_mime_header_list_get_header(headers, header) : nullptr;
        const char* value = h ? g_mime_header_get_raw_value(h) : nullptr;
        const QByteArray raw = value ? rawParameter(unfoldHeader(QByteArray(value)), parameter) : QByteArray();
        if (!raw.isEmpty())
            return hasEightBit(raw) ? Charsets::decodeUndeclared(raw) : QString::fromUtf8(name);
    }
    return QString::fromUtf8(name);
}

} // namespace

struct MimeMessage::Private
{
    GMimeMessage* message = nullptr;
    QList<GMimeObject*> partObjects; // owned by the message
    QString headerlessText;          // the leading text of a file without headers
    ~Private()
    {
        if (message)
            g_object_unref(message);
    }
};

MimeMessage::MimeMessage(std::unique_ptr<Private> priv)
    : d(std::move(priv))
{ }

MimeMessage::~MimeMessage() = default;

static GMimeMessage* construct(const QByteArray& bytes)
{
    // The message's parts keep reading from this stream: it shares the
    // caller's bytes rather than copying them.
    GMimeStream* stream = byteArrayStream(bytes);
    GMimeParser* parser = g_mime_parser_new_with_stream(stream);
    g_mime_parser_set_format(parser, GMIME_FORMAT_MESSAGE);
    GMimeMessage* message = g_mime_parser_construct_message(parser, parserOptions());
    g_object_unref(parser);
    g_object_unref(stream);
    return message;
}

std::unique_ptr<MimeMessage> MimeMessage::parse(const QByteArray& bytes, QString* error)
{
    initialiseGMime();
    GMimeMessage* message = construct(ParserInput::prepared(bytes));
    QString headerless;
    if (!message && !bytes.trimmed().isEmpty()) {
        // Text that does not start with a header (an armoured OpenPGP file,
        // a note) is read as a message whose body is all of it; its first
        // lines count as the header block, as a lenient reader takes them.
        message = construct("\r\n" + bytes);
        headerless
            = Charsets::decodeUndeclared(bytes.left(bytes.indexOf("\n\n") < 0 ? bytes.size() : bytes.indexOf("\n\n")));
    }
    if (!message) {
        if (error)
            *error = ReadingTexts::kNotAMessageAtAll;
        return nullptr;
    }
    auto priv = std::make_unique<Private>();
    priv->message = message;
    priv->headerlessText = headerless;
    std::unique_ptr<MimeMessage> result(new MimeMessage(std::move(priv)));
    result->collectParts();
    return result;
}

std::unique_ptr<MimeMessage> MimeMessage::parseFile(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return nullptr;
    }
    return parse(file.readAll(), error);
}

void MimeMessage::collectParts()
{
    GMimeObject* top = g_mime_message_get_mime_part(d->message);
    if (!top)
        return;
    if (!GMIME_IS_MULTIPART(top)) {
        collectSinglePart(top);
        return;
    }
    struct Walk
    {
        MimeMessage* self;
        QHash<GMimeObject*, int> alternatives;
    } walk{this, {}};
    g_mime_message_foreach(
        d->message,
        [](GMimeObject* parent, GMimeObject* object, gpointer data) {
            auto* walk = static_cast<Walk*>(data);
            auto* self = walk->self;
            if (GMIME_IS_MULTIPART(object))
                return;
            MimePart part;
            part.index = int(self->m_parts.size());
            if (parent && GMIME_IS_MULTIPART(parent)) {
                GMimeContentType* parentType = g_mime_object_get_content_type(parent);
                if (parentType && g_mime_content_type_is_type(parentType, "multipart", "alternative")) {
                    auto it = walk->alternatives.find(parent);
                    if (it == walk->alternatives.end())
                        it = walk->alternatives.insert(parent, int(walk->alternatives.size()) + 1);
                    part.alternative = *it;
                }
            }
            const DeclaredType declared = declaredType(object);
            part.contentType = declared.text;
            const QByteArray parentCharset = charsetParameter(parent);
            const char* disposition = g_mime_object_get_disposition(object);
            const bool declaredAttachment = disposition && g_ascii_strcasecmp(disposition, "attachment") == 0;
            const char* contentId = g_mime_object_get_content_id(object);
            part.contentId = contentId ? QString::fromUtf8(contentId) : QString();
            if (GMIME_IS_PART(object)) {
                GMimePart* mimePart = GMIME_PART(object);
                part.fileName = partFileName(object);
                // The encrypted data of a PGP/MIME message often comes without
                // a name; it is listed as its senders' clients name it, so
                // that it can be decrypted like a named one.
                if (part.fileName.isEmpty() && parent && GMIME_IS_MULTIPART_ENCRYPTED(parent)
                    && part.contentType.contains(QLatin1String("application/octet-stream"), Qt::CaseInsensitive))
                    part.fileName = QStringLiteral("encrypted.asc");
                const char* description = g_mime_part_get_content_description(mimePart);
                part.description = description ? decodeHeaderText(QByteArray(description)) : QString();
                part.isAttachment = declaredAttachment || !part.fileName.isEmpty() || !declared.isText;
                if (!part.isAttachment)
                    part.text = textOf(mimePart, declared, parentCharset);
            } else {
                // An attached message (message/rfc822) and anything else
                // that is not a leaf part of content.
                part.isAttachment = true;
                part.fileName = partFileName(object);
            }
            self->m_parts.append(part);
            self->d->partObjects.append(object);
        },
        &walk);
}

// A message whose only part is no text (a picture, an archive, an attached
// message) lists that part, so that it can be opened and saved.
void MimeMessage::collectSinglePart(GMimeObject* top)
{
    const DeclaredType declared = declaredType(top);
    if (declared.isText)
        return;
    MimePart part;
    part.isAttachment = true;
    part.contentType = declared.text;
    part.fileName = partFileName(top);
    m_parts.append(part);
    d->partObjects.append(top);
}

// The message's own headers, then those of its top-level part: GMime keeps
// the Content-* headers of the top level with the part.
static QList<GMimeHeaderList*> headerLists(GMimeMessage* message)
{
    QList<GMimeHeaderList*> lists;
    if (GMimeHeaderList* own = g_mime_object_get_header_list(GMIME_OBJECT(message)))
        lists << own;
    GMimeObject* top = g_mime_message_get_mime_part(message);
    if (top) {
        if (GMimeHeaderList* part = g_mime_object_get_header_list(top))
            lists << part;
    }
    return lists;
}

QByteArray MimeMessage::rawHeader(const QString& name) const
{
    const QByteArray key = name.toLatin1();
    for (GMimeHeaderList* headers : headerLists(d->message)) {
        if (GMimeHeader* header = g_mime_header_list_get_header(headers, key.constData())) {
            const char* value = g_mime_header_get_raw_value(header);
            return value ? unfoldHeader(QByteArray(value)) : QByteArray("");
        }
    }
    return QByteArray();
}

QList<QByteArray> MimeMessage::rawHeaders(const QString& name) const
{
    QList<QByteArray> values;
    GMimeHeaderList* headers = g_mime_object_get_header_list(GMIME_OBJECT(d->message));
    const int count = headers ? g_mime_header_list_get_count(headers) : 0;
    for (int i = 0; i < count; ++i) {
        GMimeHeader* h = g_mime_header_list_get_header_at(headers, i);
        const char* headerName = g_mime_header_get_name(h);
        if (headerName && name.compare(QLatin1String(headerName), Qt::CaseInsensitive) == 0) {
            const char* value = g_mime_header_get_raw_value(h);
            values << unfoldHeader(value ? QByteArray(value) : QByteArray());
        }
    }
    return values;
}

QString MimeMessage::header(const QString& name) const
{
    const QByteArray raw = rawHeader(name);
    if (raw.isNull())
        return QString();
    return Charsets::decodeUndeclared(raw);
}

int MimeMessage::headerCount() const
{
    int count = 0;
    for (GMimeHeaderList* headers : headerLists(d->message))
        count += g_mime_header_list_get_count(headers);
    return count;
}

QString MimeMessage::headerBlock() const
{
    QString block = d->headerlessText;
    for (GMimeHeaderList* headers : headerLists(d->message)) {
        const int count = g_mime_header_list_get_count(headers);
        for (int i = 0; i < count; ++i) {
            GMimeHeader* h = g_mime_header_list_get_header_at(headers, i);
            const char* rawName = g_mime_header_get_raw_name(h);
            const char* value = g_mime_header_get_raw_value(h);
            block += QString::fromUtf8(rawName ? rawName : "") + QStringLiteral(": ")
                + Charsets::decodeUndeclared(unfoldHeader(value ? QByteArray(value) : QByteArray())) + u'\n';
        }
    }
    return block;
}

std::optional<Mailbox> MimeMessage::firstFrom() const
{
    return firstMailbox(QStringLiteral("From"));
}

namespace {

QString phraseText(QByteArray phrase)
{
    phrase = phrase.trimmed();
    if (phrase.size() >= 2 && phrase.startsWith('"') && phrase.endsWith('"'))
        phrase = phrase.mid(1, phrase.size() - 2).replace("\\\"", "\"").replace("\\\\", "\\");
    return decodeHeaderText(phrase);
}

// The first address as written, for what GMime's parser refuses: Outlook
// and Exchange export local parts with a leading, trailing or doubled dot
// ("jr..legal@enron.com", ".hall@enron.com"), which other readers keep.
std::optional<Mailbox> writtenMailbox(const QByteArray& first)
{
    Mailbox box;
    const qsizetype open = first.lastIndexOf('<');
    const qsizetype close = first.indexOf('>', open);
    QByteArray address;
    if (open >= 0 && close > open) {
        address = first.mid(open + 1, close - open - 1).trimmed();
        box.name = phraseText(first.left(open));
    } else {
        address = first.trimmed();
        const qsizetype comment = address.indexOf('(');
        if (comment > 0)
            address = address.left(comment).trimmed();
    }
    if (!address.contains('@') || address.contains(' '))
        return std::nullopt;
    box.address = Charsets::decodeUndeclared(address);
    return box;
}

} // namespace

std::optional<Mailbox> MimeMessage::firstMailbox(const QString& headerName) const
{
    const QByteArray raw = rawHeader(headerName);
    if (raw.isNull())
        return std::nullopt;
    const QByteArray first = raw.left(firstAddressEnd(raw));
    InternetAddressList* list = internet_address_list_parse(parserOptions(), raw.constData());
    std::optional<Mailbox> result;
    for (int i = 0; list && i < internet_address_list_length(list) && !result; ++i) {
        InternetAddress* address = internet_address_list_get_address(list, i);
        if (!INTERNET_ADDRESS_IS_MAILBOX(address))
            continue;
        Mailbox box;
        box.address = QString::fromUtf8(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address)));
        const char* name = internet_address_get_name(address);
        box.name = name ? QString::fromUtf8(name) : QString();
        // The display name is decoded here when it holds encoded words:
        // GMime drops text after a padded Base64 word and reads Shift_JIS
        // without the Windows extension characters; raw 8-bit names follow
        // the rule of other header text. Only the first address's phrase counts.
        const qsizetype angle = first.indexOf('<');
        if ((first.contains("=?") || hasEightBit(first)) && angle > 0)
            box.name = phraseText(first.left(angle));
        result = box;
    }
    if (list)
        g_object_unref(list);
    return result ? result : writtenMailbox(first);
}

QString MimeMessage::subject() const
{
    const QByteArray raw = rawHeader(QStringLiteral("Subject"));
    return raw.isNull() ? QString() : decodeHeaderText(raw);
}

QDateTime MimeMessage::date() const
{
    const QByteArray raw = rawHeader(QStringLiteral("Date"));
    return raw.isNull() ? QDateTime() : MailDate::parse(raw);
}

QDateTime MimeMessage::receivedDate() const
{
    // Each relay adds its Received header on top: the first is the newest.
    for (const QByteArray& value : rawHeaders(QStringLiteral("Received"))) {
        const QDateTime date = MailDate::fromReceived(value);
        if (date.isValid())
            return date;
    }
    return {};
}

bool MimeMessage::hasParts() const
{
    GMimeObject* top = g_mime_message_get_mime_part(d->message);
    return top && GMIME_IS_MULTIPART(top) && g_mime_multipart_get_count(GMIME_MULTIPART(top)) > 0;
}

QString MimeMessage::topContentType() const
{
    GMimeObject* top = g_mime_message_get_mime_part(d->message);
    if (!top)
        return QStringLiteral("text/plain");
    // A multipart whose boundary never appears holds only its text.
    if (GMIME_IS_MULTIPART(top) && !hasParts())
        return QStringLiteral("text/plain");
    return declaredType(top).text;
}

QString MimeMessage::bodyText() const
{
    GMimeObject* top = g_mime_message_get_mime_part(d->message);
    if (top && GMIME_IS_MULTIPART(top) && !hasParts()) {
        // Without a boundary GMime keeps all of the body as the prologue.
        const char* prologue = g_mime_multipart_get_prologue(GMIME_MULTIPART(top));
        return textWithNewlines(Charsets::decode(QByteArray(prologue ? prologue : ""), charsetParameter(top)));
    }
    if (!top || !GMIME_IS_PART(top))
        return {};
    return textOf(GMIME_PART(top), declaredType(top));
}

QStringList MimeMessage::bodyLines() const
{
    const QString text = bodyText();
    return text.isEmpty() ? QStringList() : text.split(u'\n');
}

QByteArray MimeMessage::attachmentContent(const MimePart& part) const
{
    GMimeObject* object = d->partObjects.value(part.index);
    if (!object)
        return {};
    if (GMIME_IS_PART(object))
        return decodedContent(GMIME_PART(object));
    // An attached message is saved as the message it is.
    GMimeStream* memory = g_mime_stream_mem_new();
    if (GMIME_IS_MESSAGE_PART(object)) {
        GMimeMessage* inner = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
        if (inner)
            g_mime_object_write_to_stream(GMIME_OBJECT(inner), nullptr, memory);
    } else {
        g_mime_object_write_content_to_stream(object, nullptr, memory);
    }
    const QByteArray out = streamBytes(memory);
    g_object_unref(memory);
    return out;
}

const MimePart* MimeMessage::partWithContentId(const QString& contentId) const
{
    if (contentId.isEmpty())
        return nullptr;
    for (const MimePart& part : m_parts) {
        if (part.contentId.compare(contentId, Qt::CaseInsensitive) == 0)
            return &part;
    }
    return nullptr;
}

bool MimeMessage::saveAttachment(const MimePart& part, const QString& path, QString* error) const
{
    return writeFileReplacing(path, attachmentContent(part), error);
}
