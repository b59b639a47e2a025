#pragma once

#include "archive/ArchiveTarget.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// "DB設定": the host and the archive file, the service port registration,
// and Close / Cancel / OK. The dialog holds the controls; what the buttons
// do is the setup controller's, told by the signals below.
class TDBSetFrm : public QDialog
{
    Q_OBJECT

public:
    enum class Outcome { Closed, Cancelled, Accepted };

    // theme: the window's theme number, for the colour of the notes.
    TDBSetFrm(int theme, QWidget* parent = nullptr);

    // The host and file shown; the dialog widens to show the whole path.
    void setTarget(const ArchiveTarget& target);
    ArchiveTarget target() const;
    void setFilePath(const QString& path);
    // The service port's state; offerRegistration shows "登録".
    void showServiceState(const QString& text, bool offerRegistration);

    Outcome outcome() const { return m_outcome; }
    void finish(Outcome outcome);

Q_SIGNALS:
    void browseRequested();   // "…"
    void registerRequested(); // "登録"
    void okRequested();
    void cancelRequested();

private:
    void fitPath();

    QLineEdit* HostEdit = nullptr;
    QLineEdit* FileEdit = nullptr;
    QLabel* ServiceLabel = nullptr;
    QPushButton* RegisterButton = nullptr;
    Outcome m_outcome = Outcome::Closed;
};
