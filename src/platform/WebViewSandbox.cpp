/*
 * Sets QTWEBENGINE_DISABLE_SANDBOX only for effective root and only while unset, so a value
 * already given stands.
 */
#include "platform/WebViewSandbox.h"

#include <QByteArray>
#include <QtGlobal>

#include <unistd.h>

bool switchOffWebViewSandboxForRoot()
{
    if (geteuid() != 0 || qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        return false;
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", QByteArray("1"));
    return true;
}
