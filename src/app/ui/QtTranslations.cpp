#include "app/ui/QtTranslations.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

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
    return any;
}
