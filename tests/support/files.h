#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTest>

namespace support {

// The bytes of the file at path, or "<missing>" when there is none.
inline QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Writes bytes as the whole file at path; fails the running test when it cannot.
inline void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

} // namespace support
