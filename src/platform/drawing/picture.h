#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QObject;

// The picture loader: bitmap, JPEG and whatever else the installed image readers know. Pictures
// are decoded straight to the size they are shown at, turned upright by their orientation tag
// first, and stretched without keeping their proportions.
namespace platform::picture {

// The most pixels a picture may have (width × height as the file states it, before any
// reduction). A larger one is refused unread, so that a small file claiming a huge picture
// cannot take the machine's memory.
inline constexpr qint64 kMaxPixels = 150'000'000;

// The file name patterns ("*.bmp", "*.jpg", ...) of every format the installed image readers
// read, in lower case, sorted, each once.
QStringList readablePatterns();

// The picture in the file at path, upright and decoded straight to size when size is valid (its
// proportions are not kept), else at its own size. Raises Error(FileNotFound) when there is no
// such file and Error(InvalidPicture) when it cannot be read as a picture or has more than
// kMaxPixels; either description is one sentence naming the file. A picture whose data ends
// early is returned as far as it decodes.
QImage read(const QString& path, QSize size = {});

// picture stretched to size as the covers show it: shrunk by averaging the area each pixel covers
// (shrinkInPlace) where size fits within it and it is opaque, else by Qt's smooth scaling.
QImage scaled(const QImage& picture, QSize size);

// Where the decoders put a picture they make at the size asked for (32 bits a pixel, opaque,
// rows without padding): memory the window system can give its server without a copy, where it
// has such. Called on the decoding threads; Qt's own buffer until one is set.
using Allocator = QImage (*)(QSize size);
void setAllocator(Allocator allocator);
QImage allocate(QSize size);

// Whether a decode of request() is still running: the program may end without waiting for it
// (a picture on a pipe may never come).
bool decodesRunning();

// A picture file decoded once per size it is asked for and held at each, so that several
// windows share one copy per size and a window can rescale from its copy without reading the
// file again (the file may have gone meanwhile). Every copy is held until release() or until
// the source goes; the images handed out share the held pixels. Used on the GUI thread only;
// request() decodes on a thread of its own.
class Source : public std::enable_shared_from_this<Source> {
public:
    // The picture at a size, or the error read() raised.
    using Ready = std::function<void(const QImage& picture, std::exception_ptr error)>;

    // Reads nothing yet: the first at() does.
    explicit Source(QString path) : m_path(std::move(path)) {}

    const QString& path() const { return m_path; }
    // Whether the file can be read again (a pipe gives its picture once).
    bool rereadable() const;

    // The picture stretched to size, as read() gives it; none for an empty size. The first
    // request for a size reads the file and raises as read() does; later ones return the held
    // copy without touching the file.
    QImage at(QSize size);
    // Whether a copy at size is held.
    bool holds(QSize size) const;
    // Drops the copy at size, if any; images already handed out keep their pixels.
    void release(QSize size);

    // Calls ready from the event loop with the picture at size as at() gives it, decoded on a
    // thread of its own unless a copy is held (never on the GUI thread), or with the error
    // read() raises; then holds it as at() does. Requests for one size share one decode; decodes of
    // several sizes run one after another. ready is dropped when context has gone by then. The
    // source must be held by a shared_ptr.
    void request(QSize size, QObject* context, Ready ready);

private:
    struct Waiting;
    void decoded(QSize size, const QImage& picture, std::exception_ptr error);

    QString m_path;
    std::vector<QImage> m_copies;
    std::vector<std::shared_ptr<Waiting>> m_waiting;
    std::shared_ptr<std::mutex> m_reading = std::make_shared<std::mutex>();
};

} // namespace platform::picture
