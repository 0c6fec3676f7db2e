#include "cover/mIcon.h"
#include "platform/drawing/picture.h"
#include "platform/forms/forms.h"
#include "platform/system/commandline.h"
#include "platform/system/display.h"
#include "platform/system/language.h"
#include "platform/windowing/windowsystem.h"
#include "startup/mSubMain.h"

#include <QApplication>
#include <QFont>
#include <QIcon>

#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <optional>

namespace {

void print(std::FILE* to, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), to);
}

} // namespace

int main(int argc, char** argv) {
    namespace commandline = platform::commandline;
    platform::language::choose();

    // Options are answered before anything touches the window system, so they work anywhere.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const commandline::Parsed asked = commandline::parse(arguments);
    switch (asked.request) {
    case commandline::Request::Help:
        print(stdout, commandline::usage());
        return std::fflush(stdout) == 0 ? 0 : 1;
    case commandline::Request::Version:
        print(stdout, commandline::versionLine() + u'\n');
        return std::fflush(stdout) == 0 ? 0 : 1;
    case commandline::Request::Unknown:
        print(stderr, commandline::unknownOption(asked.option) + commandline::usage());
        return 2;
    case commandline::Request::Run:
        break;
    }

    // Screen-sized pictures come and go (each size change of the picture, each mode switch).
    // glibc raises its mmap threshold after the first such buffer is freed, and later ones then
    // stay in the heap after use; a fixed threshold gives them back to the system.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    mallopt(M_TRIM_THRESHOLD, 8 << 20);
    std::optional<platform::display::StartGuard> starting(std::in_place);
    QApplication app(argc, argv);
    starting.reset();
    platform::language::install();
    QApplication::setApplicationName(QStringLiteral("Pavonel"));
    QApplication::setWindowIcon(cover::programIcon());
    // The forms runtime ends the program when no form is left, not Qt's last-window rule.
    QApplication::setQuitOnLastWindowClosed(false);
    QFont::insertSubstitution(QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"));

    startup::Main();
    const int status = platform::forms::loadedForms().empty() ? 0 : app.exec();
    platform::windowSystem().endProgram(status);
    // A picture still decoding (one on a pipe may never come) is not waited for, nor torn down
    // under its thread: the settings are written as they change.
    if (platform::picture::decodesRunning()) {
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
