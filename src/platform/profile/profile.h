#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

// Profile (INI) file routines on byte strings in code page 932, with the arguments, buffers and
// results the settings files have always been read and written with.
//
// File rules: section and key names match without regard to the case of ASCII letters (two-byte
// characters match exactly); blanks (space, tab, 0B, 0C, 1A) around section names, keys and
// values are dropped; a value loses one pair of surrounding quotes when the same quote (" or ')
// stands at both ends; of two sections with one name only the first is searched, of two equal
// keys the first wins. Lines end at CR LF, LF or a lone CR. A header's name runs to the last "]"
// of its line; a line starting with "[" without "]" is an ordinary line. Lines starting with ";"
// are comments and stay out of the lists, though a key written behind ";" is found by a lookup.
// The lines before the first header are the section "". A file starting with the UTF-16LE byte
// order mark is read and written as UTF-16LE, its texts still given in code page 932.
//
// Writes keep the lines they do not touch, comments and order; a new key goes after the last
// line of its section, a new section to the end of the file; each write reaches the disk whole
// or not at all, under a lock that keeps other processes' writes from being undone.
//
// The file name is a local path and is used as it is, so folders whose names lie outside the
// code page still work. Names and values end at their first NUL, as C strings do.
namespace platform::profile {

// The integer read from the key's value: blanks, then an optional sign, optional "0x" for hex,
// digits up to the first other character, modulo 2^32. A missing file, section or key, or an
// empty value, gives defaultValue (as its unsigned bits). A value with no digits gives 0.
std::uint32_t getPrivateProfileInt(const QByteArray& section, const QByteArray& key,
                                   std::int32_t defaultValue, const QString& fileName);

// Copies the key's value (or defaultValue without its trailing blanks when the key is missing)
// into buffer, NUL-terminated, cut to size - 1 bytes when longer; returns the bytes copied
// without the NUL. With no key, the section's key names instead, and with no section the file's
// section names, each ended by NUL and the list by one more, cut as getPrivateProfileSection
// cuts. With size 0 nothing is copied and 0 is returned.
std::uint32_t getPrivateProfileString(const std::optional<QByteArray>& section,
                                      const std::optional<QByteArray>& key,
                                      const QByteArray& defaultValue, char* buffer,
                                      std::uint32_t size, const QString& fileName);

// Fills buffer with the section's entries ("key=value", and lines without "="), each ended by
// NUL, the list ended by one more NUL. Returns the bytes written without the final NUL; a list
// cut to fit ends with two NULs and returns size - 2.
std::uint32_t getPrivateProfileSection(const QByteArray& section, char* buffer, std::uint32_t size,
                                       const QString& fileName);

// As getPrivateProfileSection, with the file's section names.
std::uint32_t getPrivateProfileSectionNames(char* buffer, std::uint32_t size,
                                            const QString& fileName);

// Sets key to value in section, adding the key, the section or the file as needed. A missing
// value removes the key; a missing key removes the whole section; removing from a missing file
// creates none. With neither section, key nor value nothing is written and false is returned
// (there is nothing held back to flush). Returns false when the file cannot be read, locked or
// replaced (the file is then as it was), when a section is missing but a key given, or when a
// name or value holds a line break or the line would not read back as the key written (a key
// holding "=" or looking like a header, a section name whose "]" its last two-byte character
// would take), or, in a UTF-16LE file, holds bytes that are no character of the code page:
// such writes would break the file's structure.
bool writePrivateProfileString(const std::optional<QByteArray>& section,
                               const std::optional<QByteArray>& key,
                               const std::optional<QByteArray>& value, const QString& fileName);

} // namespace platform::profile
