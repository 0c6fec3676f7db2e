#include "settings/cIniFile.h"

#include "platform/profile/profile.h"
#include "platform/values/codepage.h"

#include <QByteArray>

#include <bit>

namespace settings {
namespace {

using platform::codepage::fromAnsi;
using platform::codepage::toAnsi;

// Every member receives text into a buffer of this many bytes: a value or list longer than
// 32766 bytes comes back cut, as this program has always read its settings.
constexpr std::uint32_t kBufferSize = 0x7FFF;

} // namespace

std::int32_t cIniFile::FoldernumSection(QStringList& strSection) {
    QByteArray buffer(kBufferSize, '\0');
    platform::profile::getPrivateProfileSectionNames(buffer.data(), kBufferSize, m_fileName);
    return SplitNullList(strSection, fromAnsi(buffer));
}

std::int32_t cIniFile::EnumSectionString(QStringList& strSectionString) {
    QByteArray buffer(kBufferSize, '\0');
    platform::profile::getPrivateProfileSection(toAnsi(m_section), buffer.data(), kBufferSize,
                                                m_fileName);
    return SplitNullList(strSectionString, fromAnsi(buffer));
}

std::int32_t cIniFile::SplitNullList(QStringList& array, const QString& listText) {
    std::int32_t i = 0;
    qsizetype start = 0;
    for (;;) {
        qsizetype nul = listText.indexOf(QChar(u'\0'), start);
        if (nul < 0 || nul == start)
            return i;
        // The array takes exactly the items found; one given none keeps what it had.
        array.resize(i + 1);
        array[i] = listText.mid(start, nul - start);
        start = nul + 1;
        ++i;
    }
}

void cIniFile::DeleteKeyName(const QString& strKey) {
    platform::profile::writePrivateProfileString(toAnsi(m_section), toAnsi(strKey), std::nullopt,
                                                 m_fileName);
}

void cIniFile::DeleteSection(QString& strSection) {
    if (strSection.isEmpty())
        strSection = m_section;
    platform::profile::writePrivateProfileString(toAnsi(strSection), std::nullopt, std::nullopt,
                                                 m_fileName);
}

platform::Truth cIniFile::SetString(const QString& strKey, const QString& strValue) {
    return platform::truth(platform::profile::writePrivateProfileString(
        toAnsi(m_section), toAnsi(strKey), toAnsi(strValue), m_fileName));
}

QString cIniFile::GetString(const QString& strKey, const QString& strDefault) {
    QByteArray buffer(kBufferSize, '\0');
    std::uint32_t n = platform::profile::getPrivateProfileString(toAnsi(m_section), toAnsi(strKey),
                                                                 toAnsi(strDefault), buffer.data(),
                                                                 kBufferSize, m_fileName);
    // Cut by bytes, not characters: a value with two-byte characters comes back whole.
    QString result = fromAnsi(QByteArrayView(buffer).first(n));
    return result.isEmpty() ? strDefault : result;
}

std::int32_t cIniFile::GetInteger(const QString& strKey, std::int16_t lngDefault) {
    std::uint32_t v = platform::profile::getPrivateProfileInt(toAnsi(m_section), toAnsi(strKey),
                                                              std::int32_t(lngDefault), m_fileName);
    return std::bit_cast<std::int32_t>(v);
}

} // namespace settings
