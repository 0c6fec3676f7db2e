#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

// Profile (INI) file routines on byte strings in code page 932, with the argument, buffer and
// result contract of the desktop system the program was designed for.
//
// File rules: section and key names match without regard to the case of ASCII letters (two-byte
// characters match exactly); blanks (spaces, tabs) around section names, keys and values are
// dropped; a value loses one pair of surrounding quotes when the same quote (" or ') stands at
// both ends; of two sections with one name only the first is searched, of two equal keys the
// first wins; lines starting with ";" are comments. Lines end CR LF; lines the call does not
// touch, comments and order are kept; a new key goes to the end of its section and a new section
// to the end of the file. Writes replace the file atomically.
//
// The file name is a local path and is used as it is, so folders whose names lie outside the
// code page still work.
namespace platform::profile {

// The integer read from the key's value: optional sign, optional "0x" for hex, digits up to the
// first other character, modulo 2^32. A missing file, section or key, or an empty value, gives
// defaultValue (as its unsigned bits). A value with no digits gives 0.
std::uint32_t getPrivateProfileInt(const QByteArray& section, const QByteArray& key,
                                   std::int32_t defaultValue, const QString& fileName);

// Copies the key's value (or defaultValue when the key is missing) into buffer, NUL-terminated,
// cut to size - 1 bytes when longer. Returns the number of bytes copied without the NUL; with
// size 0 nothing is copied and 0 is returned.
std::uint32_t getPrivateProfileString(const QByteArray& section, const QByteArray& key,
                                      const QByteArray& defaultValue, char* buffer,
                                      std::uint32_t size, const QString& fileName);

// Fills buffer with the section's entries ("key=value"), each ended by NUL, the list ended by one
// more NUL. Returns the bytes written without the final NUL; a list cut to fit returns size - 2.
std::uint32_t getPrivateProfileSection(const QByteArray& section, char* buffer, std::uint32_t size,
                                       const QString& fileName);

// As getPrivateProfileSection, with the file's section names.
std::uint32_t getPrivateProfileSectionNames(char* buffer, std::uint32_t size,
                                            const QString& fileName);

// Sets key to value in section, adding the key, the section or the file as needed. A missing
// value removes the key; a missing key removes the whole section. Returns false when the file
// cannot be read or replaced, or when a name or value holds a line break (it would break the
// file's structure).
bool writePrivateProfileString(const QByteArray& section, const std::optional<QByteArray>& key,
                               const std::optional<QByteArray>& value, const QString& fileName);

} // namespace platform::profile
