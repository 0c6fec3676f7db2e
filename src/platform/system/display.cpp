#include "platform/system/display.h"

#include "platform/system/language.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace platform::display {
namespace {

struct Held {
    QtMsgType type;
    QByteArray category; // the context's texts live only for the call
    QString text;
};

QtMessageHandler& previous() {
    static QtMessageHandler h = nullptr;
    return h;
}

QList<Held>& held() {
    static QList<Held> h;
    return h;
}

// Libraries below Qt (libwayland, libxcb) write to stderr themselves: during the start, stderr
// goes to a buffer file, and realStderr() stays the one the program was given.
int& realStderr() {
    static int fd = -1;
    return fd;
}
int& buffer() {
    static int fd = -1;
    return fd;
}

void writeAll(int fd, const char* p, size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return;
        p += w;
        n -= size_t(w);
    }
}

QString shown(const char* name) {
    const QByteArray value = qgetenv(name);
    if (value.isEmpty())
        return language::text("platform::display",
                              QT_TRANSLATE_NOOP("platform::display", "未設定"));
    return QStringLiteral("\"%1\"").arg(QString::fromLocal8Bit(value));
}

void duringStart(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type != QtFatalMsg) {
        held().append({type, QByteArray(context.category), text});
        return;
    }
    // The only fatal failure of the application's construction is that no platform plugin could
    // be started. Returning would abort; the half-built application must not be torn down either.
    const QByteArray line = noDisplaySentence().toUtf8() + '\n';
    writeAll(realStderr() >= 0 ? realStderr() : 2, line.constData(), size_t(line.size()));
    ::_exit(1);
}

} // namespace

QString noDisplaySentence() {
    return language::text("platform::display",
                          QT_TRANSLATE_NOOP("platform::display",
                                            "pavonel: 使える画面に接続できないため起動できません"
                                            "（DISPLAY: %1、WAYLAND_DISPLAY: %2）。"))
        .arg(shown("DISPLAY"), shown("WAYLAND_DISPLAY"));
}

StartGuard::StartGuard() {
    held().clear();
    std::fflush(stderr);
    buffer() = ::memfd_create("pavonel-start", MFD_CLOEXEC);
    realStderr() = buffer() >= 0 ? ::fcntl(2, F_DUPFD_CLOEXEC, 3) : -1;
    if (realStderr() >= 0)
        ::dup2(buffer(), 2);
    previous() = qInstallMessageHandler(duringStart);
}

StartGuard::~StartGuard() {
    qInstallMessageHandler(previous());
    std::fflush(stderr);
    if (realStderr() >= 0) {
        ::dup2(realStderr(), 2);
        ::close(realStderr());
        realStderr() = -1;
        char chunk[4096];
        ssize_t n;
        ::lseek(buffer(), 0, SEEK_SET);
        while ((n = ::read(buffer(), chunk, sizeof chunk)) > 0)
            writeAll(2, chunk, size_t(n));
    }
    if (buffer() >= 0)
        ::close(buffer());
    buffer() = -1;
    // The start went through: what Qt had to say on the way is still worth reading.
    for (const Held& h : held()) {
        const QMessageLogContext context(nullptr, 0, nullptr, h.category.constData());
        qt_message_output(h.type, context, h.text);
    }
    held().clear();
}

} // namespace platform::display
