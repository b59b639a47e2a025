#include "platform/ui/ProgressWindow.h"

#include "base/AppInfo.h"

ProgressWindow::ProgressWindow(const QString& label, const QString& cancelCaption, int steps, QWidget* parent)
    : QProgressDialog(label, cancelCaption, 0, steps, parent)
{
    setWindowTitle(AppInfo::Title);
    setWindowModality(Qt::WindowModal);
    setMinimumDuration(0);
}
