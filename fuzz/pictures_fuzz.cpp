// The picture readers of the program's own (libheif for HEIF, libpng shrinking as it reads) and
// Qt's: any file either reads at exactly the size asked for or is refused with the program's
// error, and none crashes or runs over a buffer.
//
// Input: the first byte chooses the size asked for; the rest is the file.
#include "fuzzinput.h"
#include "platform/values/error.h"
#include "platform/drawing/picture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSize>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const QSize sizes[] = {{64, 48}, {7, 5}, {1, 1}, {200, 100}};
    FuzzInput in(data, size);
    const QSize asked = sizes[in.byte() % 4];
    const QByteArray bytes = in.rest();
    static const QString path =
        QDir::temp().filePath(QStringLiteral("pavonel-fuzz-%1.picture").arg(::getpid()));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        return 0;
    f.close();
    try {
        const QImage image = platform::picture::read(path, asked);
        FUZZ_CHECK(image.size() == asked);
    } catch (const platform::Error&) {
    }
    return 0;
}
