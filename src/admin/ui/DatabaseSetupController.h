#pragma once

#include "admin/ServicesFile.h"

#include <QObject>

#include <functional>

class ArchiveController;
class MainFrame;
class TDBSetFrm;
struct ArchiveTarget;

// "DBファイル設定": the setup dialog. OK points the program at the archive
// the fields name (converting an old on-disk structure after asking) and
// moves the embedded lock to its folder, or returns to the previous
// archive when another program holds that folder; Cancel brings the
// previous values back.
class DatabaseSetupController : public QObject
{
    Q_OBJECT

public:
    DatabaseSetupController(MainFrame& window, ArchiveController& archive);

    void DBFileSetExecute();

    // Where the services database is (tests point it at a file of their own).
    QString servicesPath = ServicesFile::kDefaultPath;
    // Tests: called with the dialog once it is filled in, instead of
    // showing it; the callback presses its buttons.
    std::function<void(TDBSetFrm&)> runDialog;

private:
    void showServiceState(TDBSetFrm& dialog);
    void registerService(TDBSetFrm& dialog);
    bool createWhenNew(const ArchiveTarget& target);
    void accept(TDBSetFrm& dialog);
    void cancel(TDBSetFrm& dialog);

    MainFrame& m_window;
    ArchiveController& m_archive;
    QString m_oldHost; // the values in effect when the dialog opened
    QString m_oldPath;
};
