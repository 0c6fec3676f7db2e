#pragma once

#include "platform/tray.h"

namespace cover {

// The notification-area record, kept between calls as the last call left it.
extern platform::tray::NotifyIconData trayIconData;

// Puts the program's icon with the tooltip "Pavonel" into the notification area, attached to
// frmMain (loading it if it is not). Nothing shows where there is no notification area.
void AddTrayIcon();

} // namespace cover
