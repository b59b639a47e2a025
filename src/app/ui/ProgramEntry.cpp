#include "app/ui/ProgramEntry.h"

#include "app/ui/QtTranslations.h"

#include "app/CommandLine.h"
#include "app/ui/Subsystems.h"
#include "app/ui/TFrmQuillet.h"
#include "app/ui/TFrmSplush.h"
#include "app/ui/UiFont.h"
#include "archive/DefaultArchive.h"
#include "base/AppInfo.h"
#include "base/Delay.h"
#include "platform/ChildSetup.h"
#include "platform/SingleInstance.h"
#include "platform/TerminationSignal.h"
#include "platform/WebViewSandbox.h"
#include "reading/ui/MailWebView.h"
#include "settings/SettingsFolders.h"

#include "TallowinVersion.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>

#include <memory>

int runProgram(int argc, char** argv)
{
    TerminationSignal::blockInAllThreads();
    switchOffWebViewSandboxForRoot();
    MailWebView::registerScheme();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tallowin"));
    QApplication::setApplicationVersion(QStringLiteral(TALLOWIN_VERSION_TEXT));
    installUiFont();
    installQtTranslations(app);

    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    // A file to open is handed to a running instance, made absolute first:
    // that instance runs in another folder.
    QString file = parseCommandLine(arguments).file;
    if (!file.isEmpty())
        file = QFileInfo(file).absoluteFilePath();

    SingleInstance instance(SingleInstance::keyFor(programFileName()));
    switch (instance.acquire(file)) {
    case SingleInstance::Outcome::AlreadyRunning:
        return 0;
    case SingleInstance::Outcome::Failed:
        QMessageBox::critical(nullptr, AppInfo::Title, QStringLiteral("プログラムを起動できません。"));
        return 1;
    case SingleInstance::Outcome::First:
        break;
    }

    // A first start from the menu (no settings of the user's or common
    // ones yet) makes the empty archive and the settings that point at it,
    // as the start script does: the window opens connected.
    // Before the splash, which stays on top of a message box.
    const DefaultArchiveSetup setup = ensureDefaultArchive(SettingsFolders::locate(programFolder()), programFileName());
    if (!setup.error.isEmpty())
        QMessageBox::warning(nullptr, AppInfo::Title, setup.error);

    auto splash = std::make_unique<TFrmSplush>(programFolder() + QStringLiteral("Tallowin.jpg"));
    splash->show();
    splash->repaint();
    QApplication::processEvents();

    QuilletOptions options;
    options.arguments = arguments;
    std::unique_ptr<TFrmQuillet> window;
    try {
        window = std::make_unique<TFrmQuillet>(options);
        // The database module comes after the window and connects at once.
        attachSubsystems(*window);
    } catch (const std::exception& e) {
        QMessageBox::critical(nullptr, AppInfo::Title, QString::fromLocal8Bit(e.what()));
    }
    Delay(1000);
    splash.reset();
    if (!window || window->terminationRequested())
        return 1;

    QObject::connect(&instance, &SingleInstance::activationRequested, window.get(), &TFrmQuillet::bringToFront);
    QObject::connect(&instance, &SingleInstance::openRequested, window.get(), &MainFrame::openFileRequested);
    TerminationSignal termination;
    QObject::connect(&termination, &TerminationSignal::received, window.get(), &QWidget::close);
    window->show();
    if (!file.isEmpty())
        QTimer::singleShot(0, window.get(), [&window, file] { Q_EMIT window->openFileRequested(file); });
    const int result = QApplication::exec();

    if (window->restartRequested()) {
        // The new program must find nobody holding the instance name.
        instance.release();
        QProcess restart;
        restart.setProgram(QApplication::applicationFilePath());
        restart.setChildProcessModifier(&prepareChildProcess);
        restart.startDetached();
    }
    return result;
}
