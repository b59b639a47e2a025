#pragma once

#include <QProgressDialog>

// The progress of a long run over the window: titled with the program's
// name (an untitled one shows the bare application name, or a cut one),
// modal to its window, shown at once.
class ProgressWindow : public QProgressDialog
{
    Q_OBJECT

public:
    // What every long run of the window shares: its cancel button, the
    // steps of its bar, and how often it shows its figures.
    static inline const QString kCancelCaption = QStringLiteral("中止");
    static constexpr int kSteps = 1000;
    static constexpr int kIntervalMs = 100;

    // cancelCaption empty: the run cannot be cancelled.
    ProgressWindow(const QString& label, const QString& cancelCaption, int steps, QWidget* parent);
};
