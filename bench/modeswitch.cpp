// Switches the covers between picture mode (picture and band) and the animation, as the two
// menu commands do, and reports the memory after every hundred switches (fifty each way), so
// that what a switch leaves behind shows as growth. Runs on the display it is given (Xvfb:
// bench/modeswitch.sh).
//
//   modeswitch PICTURE SWITCHES
#include "cover/frmMain.h"
#include "cover/frmMain2.h"
#include "menus/frmVer.h"
#include "platform/forms/forms.h"
#include "settings/cIniFile.h"
#include "startup/mSubMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>

namespace {

long statusKb(const char* key) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').front().toLong();
    return -1;
}

// Lets the event loop run for a while: the shown window paints, the closed one is deleted.
void settle(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: modeswitch PICTURE SWITCHES\n");
        return 2;
    }
    // As the program does.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    mallopt(M_TRIM_THRESHOLD, 8 << 20);
    QApplication app(argc, argv);
    QFont::insertSubstitution(QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"));
    QApplication::setQuitOnLastWindowClosed(false);
    platform::forms::setProgramEnd([] {});

    QTemporaryDir dir;
    using startup::gSetting;
    gSetting.strIniPath = dir.filePath(QStringLiteral("Pavonel.ini"));
    QFile ini(gSetting.strIniPath);
    if (!ini.open(QIODevice::WriteOnly) || ini.write("[Pavonel]\r\n") < 0 || !ini.flush()) {
        std::fprintf(stderr, "modeswitch: cannot write %s\n", qPrintable(gSetting.strIniPath));
        return 1;
    }
    ini.close();
    startup::gIni = std::make_unique<settings::cIniFile>();
    startup::gIni->setFileName(gSetting.strIniPath);
    startup::gIni->setSection(QStringLiteral("Pavonel"));
    gSetting.strImage = QString::fromLocal8Bit(argv[1]);
    gSetting.bytText = 1;

    const int switches = std::atoi(argv[2]) / 2 * 2;
    platform::forms::instance<cover::frmMain>().show();
    settle(500);
    std::printf("switches  VmRSS_kB  RssAnon_kB  heap_in_use_kB\n");
    for (int i = 0; i <= switches; i += 2) {
        if (i % 100 == 0) {
            settle(200);
            std::printf("%8d  %8ld  %10ld  %14zu\n", i, statusKb("VmRSS:"), statusKb("RssAnon:"),
                        mallinfo2().uordblks / 1024);
            std::fflush(stdout);
        }
        if (i == switches)
            break;
        // One switch each way, as the two menu commands make them.
        platform::forms::instance<menus::frmVer>().mnuAnime_Click();
        settle(10);
        platform::forms::instance<menus::frmVer>().mnuJpg_Click();
        settle(10);
    }
    // MODESWITCH_KEEP=1 ends here with everything still held, so that a heap profiler lists
    // what the switches left behind as not freed.
    if (qEnvironmentVariableIntValue("MODESWITCH_KEEP"))
        std::_Exit(0);
    platform::forms::unloadAll();
    settle(100);
    return 0;
}
