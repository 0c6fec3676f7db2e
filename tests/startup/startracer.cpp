// One start of the program's start-up in a given program folder, for the start-up race test:
// waits until the given moment (milliseconds since the epoch) so that several starts run at
// once, then runs Main and prints each message it showed. Exit code: the number of messages.
#include "platform/forms/desktop.h"
#include "platform/forms/forms.h"
#include "platform/system/files.h"
#include "startup/mSubMain.h"

#include <QApplication>
#include <QDateTime>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 3)
        return 100;
    platform::ScopedRecordingDesktop desktop;
    platform::files::overrideProgramFolder(QString::fromLocal8Bit(argv[1]));
    platform::forms::setProgramEnd([] {});
    const qint64 at = QByteArray(argv[2]).toLongLong();
    while (QDateTime::currentMSecsSinceEpoch() < at) {
    }
    startup::Main();
    for (const auto& m : desktop.messages)
        std::printf("%s\n", m.text.toUtf8().constData());
    return int(desktop.messages.size());
}
