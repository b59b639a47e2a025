#pragma once

#include <QProgressDialog>

// The progress of a long run over the window: titled with the program's
// name (an untitled one shows the bare application name, or a cut one),
// modal to its window, shown at once.
class ProgressWindow : public QProgressDialog
{
    Q_OBJECT

public:
    // cancelCaption empty: the run cannot be cancelled.
    ProgressWindow(const QString& label, const QString& cancelCaption, int steps, QWidget* parent);
};
