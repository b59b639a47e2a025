#include "base/AppInfo.h"

#include "TallowinVersion.h"

#include <QSysInfo>

namespace AppInfo {

QString versionLine()
{
    return QStringLiteral("バージョン: %1.%2.%3.%4")
        .arg(TALLOWIN_VERSION_MAJOR)
        .arg(TALLOWIN_VERSION_MINOR)
        .arg(TALLOWIN_VERSION_PATCH)
        .arg(TALLOWIN_VERSION_TWEAK);
}

QString operatingSystemLine()
{
    return QStringLiteral("%1 (%2 %3, %4)")
        .arg(QSysInfo::prettyProductName(), QSysInfo::kernelType(), QSysInfo::kernelVersion(),
             QSysInfo::currentCpuArchitecture());
}

QString aboutNote()
{
    // What it uses here: the Windows programs the text once named are not
    // on this system.
    return QStringLiteral(
        "本プログラムは Firebird (アーカイブ),\nGnuPG (暗号化メール), Thunderbird (メーラー送信)\nを利用します。");
}

} // namespace AppInfo
