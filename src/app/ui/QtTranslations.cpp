#include "app/ui/QtTranslations.h"

#include <QApplication>
#include <QHash>
#include <QLibraryInfo>
#include <QTranslator>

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

    QString translate(const char* context, const char* sourceText, const char* disambiguation, int n) const override
    {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        static const QHash<QString, QString> texts{
            {QStringLiteral("QAbstractFileIconProvider|Folder"), QStringLiteral("フォルダー")},
            {QStringLiteral("QAbstractFileIconProvider|Directory"), QStringLiteral("フォルダー")},
            {QStringLiteral("QAbstractFileIconProvider|Drive"), QStringLiteral("ドライブ")},
            {QStringLiteral("QAbstractFileIconProvider|File"), QStringLiteral("ファイル")},
            {QStringLiteral("QAbstractFileIconProvider|%1 File"), QStringLiteral("%1 ファイル")},
            {QStringLiteral("QAbstractFileIconProvider|Alias"), QStringLiteral("エイリアス")},
            {QStringLiteral("QAbstractFileIconProvider|Shortcut"), QStringLiteral("ショートカット")},
            {QStringLiteral("QSidebar|Remove"), QStringLiteral("削除")},
            {QStringLiteral("QCalendarWidget|Today"), QStringLiteral("今日")},
        };
        return texts.value(QLatin1String(context) + u'|' + QString::fromUtf8(sourceText));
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
