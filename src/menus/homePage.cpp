#include "menus/frmVer.h"

#include "platform/system/files.h"
#include "platform/system/language.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace menus {
namespace {

QString fileUrl(const QString& path) {
    return QUrl::fromLocalFile(QDir::cleanPath(QFileInfo(path).absoluteFilePath())).toString();
}

} // namespace

HomePage findHomePage(const QString& programFolder, const QString& installedFolder,
                      const QString& sourceReadme, bool english) {
    namespace files = platform::files;
    const QString page =
        english ? QStringLiteral("pavonel.en.html") : QStringLiteral("pavonel.ja.html");
    // The build puts the pages beside the program; an install puts them in its documentation
    // folder, found from the program's folder first so that a staged or moved install works.
    const QStringList places{
        programFolder + files::kSeparator + QStringLiteral("help") + files::kSeparator + page,
        programFolder + files::kSeparator + QStringLiteral(PAVONEL_HELP_FROM_BINDIR) +
            files::kSeparator + page,
        installedFolder + files::kSeparator + page,
        // A copy of the program taken out of its build folder still has the tree it came from.
        sourceReadme,
    };
    for (const QString& candidate : places) {
        if (QFileInfo(candidate).isFile())
            return {fileUrl(candidate), true};
    }
    return {fileUrl(installedFolder + files::kSeparator + page), false};
}

HomePage homePage() {
    return findHomePage(platform::files::programFolder(), QStringLiteral(PAVONEL_HELP_DIR),
                        QStringLiteral(PAVONEL_SOURCE_README), platform::language::english());
}

} // namespace menus
