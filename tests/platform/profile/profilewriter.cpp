// A second process for the settings-file tests: writes keys through the profile engine while the
// test runs other writers, kills it, or takes its rights away.
//
//   profilewriter [--as-nobody] <file> keys <prefix> <count>   writes <prefix><i>=v<i>; exit code
//                                                              = failed writes (at most 100)
//   profilewriter [--as-nobody] <file> forever                 rewrites five keys until killed
//   profilewriter [--as-nobody] <file> long <bytes>            one value of that many bytes;
//                                                              exit code 0 when written
#include "platform/profile/profile.h"

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

int main(int argc, char** argv) {
    int a = 1;
    if (a < argc && std::strcmp(argv[a], "--as-nobody") == 0) {
        ++a;
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
            std::perror("profilewriter: setuid");
            return 101;
        }
    }
    if (argc - a < 2)
        return 102;
    const QString file = QString::fromLocal8Bit(argv[a]);
    const QByteArray mode = argv[a + 1];
    using platform::profile::writePrivateProfileString;

    if (mode == "keys" && argc - a == 4) {
        const QByteArray prefix = argv[a + 2];
        const int count = std::atoi(argv[a + 3]);
        int failed = 0;
        for (int i = 0; i < count; ++i)
            if (!writePrivateProfileString(QByteArray("Pavonel"), prefix + QByteArray::number(i),
                                           "v" + QByteArray::number(i), file))
                ++failed;
        return failed > 100 ? 100 : failed;
    }
    if (mode == "forever") {
        for (unsigned i = 0;; ++i)
            writePrivateProfileString(QByteArray("Pavonel"), "k" + QByteArray::number(i % 5),
                                      QByteArray(int(i % 4000), 'a' + char(i % 26)), file);
    }
    if (mode == "long" && argc - a == 3) {
        const QByteArray value(std::atoi(argv[a + 2]), 'x');
        return writePrivateProfileString(QByteArray("Pavonel"), QByteArray("Long"), value, file)
                   ? 0
                   : 1;
    }
    return 102;
}
