#include "platform/forms.h"
#include "startup/mSubMain.h"

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstdio>
#include <malloc.h>

namespace {

// Qt aborts obscurely without a display; say what is missing and how to get one.
bool displayAvailable() {
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return true;
    return !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

} // namespace

int main(int argc, char** argv) {
    if (!displayAvailable()) {
        std::fputs("pavonel: no display found (DISPLAY is not set); start it from a desktop "
                   "session, or under a virtual X server with: xvfb-run -a pavonel\n",
                   stderr);
        return 1;
    }
    // Screen-sized pictures come and go (each size change of the picture, each mode switch).
    // glibc raises its mmap threshold after the first such buffer is freed, and later ones then
    // stay in the heap after use; a fixed threshold gives them back to the system.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    mallopt(M_TRIM_THRESHOLD, 8 << 20);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pavonel"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/pavonel.png")));
    // The forms runtime ends the program when no form is left, not Qt's last-window rule.
    QApplication::setQuitOnLastWindowClosed(false);
    QFont::insertSubstitution(QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"));
    // Every text of the program is Japanese; Qt's own dialogs (the file dialog, the buttons of
    // the message boxes) should be too, whatever the session's language.
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"),
                     QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);

    startup::Main();
    if (platform::forms::loadedForms().empty())
        return 0;
    return app.exec();
}
