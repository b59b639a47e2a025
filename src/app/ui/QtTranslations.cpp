#include "app/ui/QtTranslations.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <cstring>

namespace {

// Texts that Debian's qtbase_ja misses: Qt 6 moved the file type names
// ("Folder", "%1 File") to a context the translation does not have yet, and
// the file dialog's sidebar menu has no entry. A translator of our own,
// searched before Qt's, supplies them; there is no .ts file because the
// build has no lrelease and the list is this short.
class MissingQtTexts final : public QTranslator
{
public:
    explicit MissingQtTexts(QObject* parent)
        : QTranslator(parent)
    { }

    bool isEmpty() const override { return false; }

    // Every text of every widget passes through here: all but three
    // contexts are turned away by comparing bytes, before any allocation.
    QString translate(const char* context, const char* sourceText, const char* disambiguation, int n) const override
    {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        struct Text
        {
            const char* context;
            const char* source;
            const char16_t* japanese;
        };
        static constexpr Text texts[] = {
            {"QAbstractFileIconProvider", "Folder", u"フォルダー"},
            {"QAbstractFileIconProvider", "Directory", u"フォルダー"},
            {"QAbstractFileIconProvider", "Drive", u"ドライブ"},
            {"QAbstractFileIconProvider", "File", u"ファイル"},
            {"QAbstractFileIconProvider", "%1 File", u"%1 ファイル"},
            {"QAbstractFileIconProvider", "Alias", u"エイリアス"},
            {"QAbstractFileIconProvider", "Shortcut", u"ショートカット"},
            {"QSidebar", "Remove", u"削除"},
            {"QCalendarWidget", "Today", u"今日"},
        };
        if (!context || !sourceText)
            return {};
        for (const Text& t : texts) {
            if (std::strcmp(context, t.context) == 0 && std::strcmp(sourceText, t.source) == 0)
                return QString::fromUtf16(t.japanese);
        }
        return {};
    }
};

} // namespace

bool installQtTranslations(QApplication& app)
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    bool any = false;
    for (const char* name : {"qtbase_ja", "qtwebengine_ja", "qt_help_ja"}) {
        auto* translator = new QTranslator(&app);
        if (translator->load(QLatin1String(name), folder)) {
            app.installTranslator(translator);
            any = true;
        } else {
            delete translator;
        }
    }
    // Installed last, asked first; an empty answer passes to Qt's.
    app.installTranslator(new MissingQtTexts(&app));
    return any;
}
