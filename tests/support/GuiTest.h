#pragma once

// Helpers for the tests that need the main window (they link the GUI library).

#include "app/ui/TFrmQuillet.h"
#include "app/ui/UiFont.h"
#include "platform/Shell.h"
#include "reading/ui/MailWebView.h"
#include "support/RecordingPrompt.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QListWidget>
#include <QTabWidget>
#include <QtTest>

#include <memory>

// Opens nothing with the desktop's programs; records what it was asked to open.
class RecordingShell final : public Shell
{
public:
    QStringList opened;
    bool openAndWait(const QString& path) override
    {
        opened << path;
        return true;
    }
};

// The captions of an attachment list, in order.
inline QStringList captions(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// The main window's tab area, for checks of its tabs' captions and order.
inline QTabWidget* tabArea(const QWidget& window)
{
    return window.findChild<QTabWidget*>(QStringLiteral("TabArea"));
}

// A main window on the test's private folders, asking the recording prompt.
inline std::unique_ptr<TFrmQuillet> makeTestWindow(const TestEnvironment& env, RecordingPrompt& prompt)
{
    QuilletOptions options;
    options.prompt = &prompt;
    options.folders = env.folders();
    options.programFolder = env.programFolder();
    options.programFile = QStringLiteral("tallowin");
    return std::make_unique<TFrmQuillet>(options);
}

// What a program that shows HTML does before its application object
// exists: the mail URL scheme registered and the web engine set up.
inline void prepareGuiApplication()
{
    MailWebView::registerScheme();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

// main() for a test that shows HTML.
#define TALLOWIN_GUI_TEST_MAIN(TestClass)                                                                              \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        prepareGuiApplication();                                                                                       \
        QApplication app(argc, argv);                                                                                  \
        installUiFont();                                                                                               \
        TestClass test;                                                                                                \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }
