#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// "DB設定": the host and the archive file, the service port registration,
// and Close / Cancel / OK. The dialog holds the controls; what the buttons
// do is the setup controller's.
class TDBSetFrm : public QDialog
{
    Q_OBJECT

public:
    enum class Outcome { Closed, Cancelled, Accepted };

    // theme: the window's theme number, for the colour of the notes.
    TDBSetFrm(int theme, QWidget* parent = nullptr);

    QLineEdit* HostEdit = nullptr;
    QLineEdit* FileEdit = nullptr;
    QPushButton* BrowseButton = nullptr; // "…"
    QLabel* ServiceLabel = nullptr;
    QPushButton* RegisterButton = nullptr; // "登録"
    QLabel* Note1 = nullptr;
    QLabel* Note2 = nullptr;
    QPushButton* CloseButton = nullptr;
    QPushButton* CancelButton = nullptr;
    QPushButton* OkButton = nullptr;

    Outcome outcome() const { return m_outcome; }
    void finish(Outcome outcome);

private:
    Outcome m_outcome = Outcome::Closed;
};
