// The cost of one settings read and one write on a large file: the file is read anew on every
// call, so this is what each call pays. Usage: profilebench [megabytes] [calls]
#include "settings/cIniFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int megabytes = argc > 1 ? std::atoi(argv[1]) : 1;
    const int calls = argc > 2 ? std::atoi(argv[2]) : 200;

    QTemporaryDir dir;
    const QString path = dir.filePath("Pavonel.ini");
    // Many sections of ordinary lines, the one asked for at the end: the worst place for a read.
    QByteArray content;
    for (int s = 0; content.size() < megabytes * 1024 * 1024; ++s) {
        content += "[Section" + QByteArray::number(s) + "]\r\n";
        for (int k = 0; k < 20; ++k)
            content +=
                "Key" + QByteArray::number(k) + " = value of key " + QByteArray::number(k) + "\r\n";
    }
    content += "[Pavonel]\r\nTransparent=1\r\nImage=/home/user/picture.jpg\r\nText=0\r\n";
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size() || !f.flush()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    f.close();

    settings::cIniFile ini;
    ini.setFileName(path);
    ini.setSection(QStringLiteral("Pavonel"));

    using clock = std::chrono::steady_clock;
    auto perCall = [](clock::duration d, int n) {
        return std::chrono::duration<double, std::micro>(d).count() / n;
    };
    auto t0 = clock::now();
    for (int i = 0; i < calls; ++i)
        if (ini.GetString(QStringLiteral("Image"), QString()).isEmpty())
            return 1;
    auto t1 = clock::now();
    const int writes = calls / 10 + 1;
    for (int i = 0; i < writes; ++i)
        if (!ini.SetString(QStringLiteral("Text"), QString::number(i & 1)))
            return 1;
    auto t2 = clock::now();
    std::printf("file %.2f MB: GetString %.1f us per call (%d calls), SetString %.1f us per call "
                "(%d calls)\n",
                content.size() / 1048576.0, perCall(t1 - t0, calls), calls,
                perCall(t2 - t1, writes), writes);
    return 0;
}
