/*
 * Fills the global tray record, hands an ANSI byte copy of it to the notification call, and reads
 * that copy back into the global.
 */
#include "cover/mIcon.h"

#include "cover/frmMain.h"

namespace cover {

platform::tray::NotifyIconData trayIconData;

const QIcon& programIcon() {
    // Built on the first call, which main makes once QApplication exists.
    static const QIcon icon(QStringLiteral(":/pavonel.png"));
    return icon;
}

void AddTrayIcon() {
    namespace tray = platform::tray;
    auto& form = platform::forms::instance<frmMain>();
    trayIconData.cbSize = tray::kRecordSize;
    trayIconData.hWnd = tray::windowHandle(&form);
    trayIconData.uID = 1;
    trayIconData.uFlags = tray::kNifMessage | tray::kNifIcon | tray::kNifTip;
    trayIconData.uCallbackMessage = 512; // the window's mouse-move message: nothing handles it
    trayIconData.hIcon = tray::iconHandle(form.windowIcon());
    // The NUL ends the tooltip text; the spaces after it only fill the field up to kTipLength.
    trayIconData.szTip = QStringLiteral("Pavonel") + QChar(u'\0');
    trayIconData.szTip = trayIconData.szTip.leftJustified(tray::kTipLength, u' ');
    QByteArray record = tray::toAnsi(trayIconData);
    tray::notifyIcon(tray::kNimAdd, record);
    trayIconData = tray::fromAnsi(record);
}

} // namespace cover
