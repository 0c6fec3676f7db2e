#pragma once

#include "platform/values/types.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace settings {

// Reads and writes one section of one profile (INI) file. Holds only the file name and the
// section: every call goes to the file, so changes made elsewhere are seen at once. Texts go to
// the file in the ANSI code page; characters it cannot hold come back as "?". A missing file,
// section or key is no error: it gives the default, an empty list or no effect.
class cIniFile {
public:
    // The file's section names into strSection (resized to the count); returns the count. An
    // empty list leaves strSection as it was.
    std::int32_t FoldernumSection(QStringList& strSection);
    // The section's entries, each "key=value", into strSectionString; as FoldernumSection.
    std::int32_t EnumSectionString(QStringList& strSectionString);
    void DeleteKeyName(const QString& strKey);
    // Removes the section strSection; an empty strSection means Section, and then holds its name.
    void DeleteSection(QString& strSection);
    // Writes key = value; kTrue when written, kFalse when the file could not be written.
    platform::Truth SetString(const QString& strKey, const QString& strValue);
    // The key's value; strDefault when the key is missing or its value is empty.
    QString GetString(const QString& strKey, const QString& strDefault);
    // The key's value as an integer; lngDefault when missing. A value whose 32-bit form has the
    // top bit set comes back negative.
    std::int32_t GetInteger(const QString& strKey, std::int16_t lngDefault);

    void setFileName(const QString& strNewFileName) { m_fileName = strNewFileName; }
    void setSection(const QString& strNewValue) { m_section = strNewValue; }
    QString Section() const { return m_section; }
    QString FileName() const { return m_fileName; }

private:
    // Splits a list of NUL-ended items (ended by an empty item) into array; returns the count.
    std::int32_t SplitNullList(QStringList& array, const QString& listText);

    QString m_fileName;
    QString m_section;
};

} // namespace settings
