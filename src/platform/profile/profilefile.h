#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <optional>

// The settings file on disk. Every call opens, locks and closes the file: nothing is cached, so
// another process's change is seen by the next call.
//
// Writers hold an exclusive lock on the file's folder around the whole read-modify-write, so two
// processes never undo each other's writes. A write replaces the file by renaming a complete new
// copy over it, so a reader sees the old file or the new one, never a part; where the folder
// takes no new file but the file itself is writable, the file is rewritten in place with its
// space reserved first, under an exclusive lock on the file that readers (shared lock) wait for.
// Either way a failure leaves the old file as it was.
namespace platform::profile::file {

enum class ReadResult { Read, Missing, Failed };

// The whole file into content. Missing only when the file does not exist; Failed when it exists
// but cannot be read (then content is empty).
ReadResult read(const QString& path, QByteArray& content);

// What a write does with the current bytes (missing: the file does not exist).
struct Outcome {
    enum What { Keep, Write, Refuse } what = Keep;
    QByteArray bytes; // Write: the new content
};
using Change = std::function<Outcome(QByteArrayView current, bool missing)>;

// Applies change under the exclusive lock and writes its result. A missing file is created only
// when createIfMissing. Returns false when the change refuses, or when the file could not be
// read, locked or written; the file is then unchanged (and a file this call created is removed
// again).
bool update(const QString& path, bool createIfMissing, const Change& change);

// The longest a call waits for another process's lock before it gives up (writes return false;
// reads go on without the lock).
inline constexpr int kLockWaitMs = 5000;

} // namespace platform::profile::file
