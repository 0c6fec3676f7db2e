#pragma once

#include <QObject>
#include <QStringList>
#include <QVariantMap>

class QDBusVariant;

namespace platform::x11 {

// GNOME Shell's overview (the Super key, its application view) hides every window, the covers
// too, and leaves the desktop usable until it is closed; no window's stacking shows above it.
// The shell closes it when asked on the session bus: while this lives, it is asked to as soon
// as it opens, and at once if it is open already.
class ShellOverview : public QObject {
    Q_OBJECT
public:
    explicit ShellOverview(QObject* parent = nullptr);

private slots:
    void propertiesChanged(const QString& interface, const QVariantMap& changed,
                           const QStringList& invalidated);
    void stateRead(const QDBusVariant& active);

private:
    void close();
};

} // namespace platform::x11
