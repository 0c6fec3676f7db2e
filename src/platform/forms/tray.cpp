/*
 * Converts the icon record to and from its byte layout and carries out the add call on it.
 * iconHandle() enters icons in a process-wide table, and notifyIcon() looks the record's handle up
 * there, so the handle must be obtained before the call. The window handle and callback message
 * travel in the record but play no part in showing the icon.
 */
#include "platform/forms/tray.h"

#include "platform/forms/desktop.h"
#include "platform/values/codepage.h"

#include <QWidget>
#include <map>

namespace platform::tray {
namespace {

void putWord(QByteArray& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

std::uint32_t word(QByteArrayView b, int at) {
    std::uint32_t v = 0;
    // The cast through uint8_t stops a byte from 0x80 up being sign-extended over the higher
    // bytes.
    for (int i = 0; i < 4; ++i)
        v |= std::uint32_t(std::uint8_t(b[at + i])) << (8 * i);
    return v;
}

std::map<std::uint32_t, QIcon>& icons() {
    static std::map<std::uint32_t, QIcon> m;
    return m;
}

} // namespace

QByteArray toAnsi(const NotifyIconData& data) {
    QByteArray out;
    out.reserve(kRecordSize);
    for (std::uint32_t v :
         {data.cbSize, data.hWnd, data.uID, data.uFlags, data.uCallbackMessage, data.hIcon})
        putWord(out, v);
    // Cut after conversion, because the limit counts bytes: 40 two-byte characters make 80 bytes,
    // of which 64 stay.
    QByteArray tip = codepage::toAnsi(data.szTip).left(kTipLength);
    tip.append(QByteArray(kTipLength - tip.size(), '\0'));
    out.append(tip);
    return out;
}

NotifyIconData fromAnsi(QByteArrayView bytes) {
    NotifyIconData d;
    if (bytes.size() < kRecordSize)
        return d;
    d.cbSize = word(bytes, 0);
    d.hWnd = word(bytes, 4);
    d.uID = word(bytes, 8);
    d.uFlags = word(bytes, 12);
    d.uCallbackMessage = word(bytes, 16);
    d.hIcon = word(bytes, 20);
    d.szTip = codepage::fromAnsi(bytes.sliced(24, kTipLength));
    return d;
}

std::uint32_t windowHandle(QWidget* w) { return std::uint32_t(w->winId()); }

std::uint32_t iconHandle(const QIcon& icon) {
    for (const auto& [handle, known] : icons())
        if (known.cacheKey() == icon.cacheKey())
            return handle;
    // Entries are never removed, so size + 1 is always unused; handles start at 1 and 0 stays
    // unknown.
    const auto handle = std::uint32_t(icons().size() + 1);
    icons().emplace(handle, icon);
    return handle;
}

std::int32_t notifyIcon(std::uint32_t message, QByteArray& record) {
    if (message != kNimAdd || record.size() != kRecordSize)
        return 0;
    const NotifyIconData d = fromAnsi(record);
    // The record must also state its own size, so cbSize has to be filled in before toAnsi().
    if (d.cbSize != std::uint32_t(kRecordSize))
        return 0;
    QIcon icon;
    if (d.uFlags & kNifIcon) {
        auto it = icons().find(d.hIcon);
        if (it == icons().end())
            return 0;
        icon = it->second;
    }
    QString tip;
    if (d.uFlags & kNifTip)
        tip = d.szTip.left(d.szTip.indexOf(QChar(u'\0')));
    desktop().addTrayIcon(icon, tip);
    return 1;
}

} // namespace platform::tray
