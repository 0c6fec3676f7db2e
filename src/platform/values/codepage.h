#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The system's "ANSI" code page, 932 (Japanese Shift-JIS as Windows extends it). Profiles, account
// names and byte counts all go through here.
namespace platform::codepage {

// Text to code page 932 bytes; a character the code page cannot hold becomes "?".
QByteArray toAnsi(const QString& text);

// Code page 932 bytes to text; a byte sequence that is no character becomes "?".
QString fromAnsi(QByteArrayView bytes);

// Number of code page 932 bytes of the text.
qsizetype ansiLength(const QString& text);

// True for a byte that starts a two-byte character of code page 932.
constexpr bool isLeadByte(unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

} // namespace platform::codepage
