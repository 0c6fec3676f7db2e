#include "menus/frmVer.h"

#include "platform/system/files.h"
#include "platform/system/language.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace menus {

QString homePage() {
    namespace files = platform::files;
    const QString page = platform::language::english() ? QStringLiteral("pavonel.en.html")
                                                       : QStringLiteral("pavonel.ja.html");
    const QString program = files::programFolder();
    // The build puts the pages beside the program; an install puts them in its documentation
    // folder, found from the program's folder first so that a staged or moved install works.
    const QStringList places{
        program + files::kSeparator + QStringLiteral("help"),
        program + files::kSeparator + QStringLiteral(PAVONEL_HELP_FROM_BINDIR),
    };
    QString path = QStringLiteral(PAVONEL_HELP_DIR) + files::kSeparator + page;
    for (const QString& folder : places) {
        const QString candidate = folder + files::kSeparator + page;
        if (QFileInfo(candidate).isFile()) {
            path = candidate;
            break;
        }
    }
    return QUrl::fromLocalFile(QDir::cleanPath(QFileInfo(path).absoluteFilePath())).toString();
}

} // namespace menus
