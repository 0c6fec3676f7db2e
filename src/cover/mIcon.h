#pragma once

#include "platform/forms/tray.h"

#include <QIcon>

namespace cover {

// The notification-area record, kept between calls as the last call left it.
extern platform::tray::NotifyIconData trayIconData;

// The program's icon, one object for every window: each new one would leave its pictures in the
// window system's caches for as long as the program runs.
const QIcon& programIcon();

// Puts the program's icon with the tooltip "Pavonel" into the notification area, attached to
// frmMain (loading it if it is not). Nothing shows where there is no notification area.
void AddTrayIcon();

} // namespace cover
