#include "platform/ui/ProgressWindow.h"

#include "base/AppInfo.h"

#include <QPushButton>

ProgressWindow::ProgressWindow(const QString& label, const QString& cancelCaption, int steps, QWidget* parent)
    : QProgressDialog(label, cancelCaption, 0, steps, parent)
{
    setWindowTitle(AppInfo::Title);
    setWindowModality(Qt::WindowModal);
    setMinimumDuration(0);
    // Enter, typed while a long run goes on, must not stop it: the cancel
    // button is pressed by a click, Space on it, or Escape.
    if (!cancelCaption.isEmpty()) {
        auto* cancel = new QPushButton(cancelCaption, this);
        cancel->setAutoDefault(false);
        cancel->setDefault(false);
        setCancelButton(cancel);
    }
}
