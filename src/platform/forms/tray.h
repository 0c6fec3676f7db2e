#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QIcon>
#include <QString>
#include <cstdint>

class QWidget;

// The notification-area call on the program's icon record: 88 bytes of 32-bit little-endian
// fields and a 64-byte tip in the ANSI code page.
namespace platform::tray {

inline constexpr std::uint32_t kNimAdd = 0;
inline constexpr std::uint32_t kNifMessage = 1;
inline constexpr std::uint32_t kNifIcon = 2;
inline constexpr std::uint32_t kNifTip = 4;
inline constexpr int kTipLength = 64;
inline constexpr int kRecordSize = 88;

// The record as the program holds it: the tip is a fixed text of kTipLength characters.
struct NotifyIconData {
    std::uint32_t cbSize = 0;
    std::uint32_t hWnd = 0;
    std::uint32_t uID = 0;
    std::uint32_t uFlags = 0;
    std::uint32_t uCallbackMessage = 0;
    std::uint32_t hIcon = 0;
    QString szTip;
};

// The record in its 88-byte layout; the tip is cut or padded with NUL bytes to 64 bytes.
QByteArray toAnsi(const NotifyIconData& data);
// Back from the layout; the tip keeps all 64 bytes, NUL and blanks included.
NotifyIconData fromAnsi(QByteArrayView bytes);

// The window's handle, as the record holds it.
std::uint32_t windowHandle(QWidget* w);
// A handle for icon that notifyIcon() resolves; the same icon always gets the same handle.
std::uint32_t iconHandle(const QIcon& icon);

// With kNimAdd shows the record's icon with its tip (up to the first NUL) in the notification
// area where there is one. Returns 1 when the record was taken, 0 for another message, a record
// of another size, or an unknown icon handle.
std::int32_t notifyIcon(std::uint32_t message, QByteArray& record);

} // namespace platform::tray
