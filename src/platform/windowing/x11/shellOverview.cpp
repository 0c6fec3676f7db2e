/*
 * Watches one property of the shell over D-Bus and writes it back to false whenever it turns true.
 * A change signal and a single initial read both lead to close(), which sends the write without
 * waiting for a reply.
 */
#include "platform/windowing/x11/shellOverview.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

namespace platform::x11 {
namespace {

const QString shell = QStringLiteral("org.gnome.Shell");
const QString shellPath = QStringLiteral("/org/gnome/Shell");
const QString properties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString overviewActive = QStringLiteral("OverviewActive");

} // namespace

ShellOverview::ShellOverview(QObject* parent) : QObject(parent) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // Subscribed before the read below, so that an opening between the two is not missed; if both
    // report it, false is merely written twice.
    bus.connect(shell, shellPath, properties, QStringLiteral("PropertiesChanged"), this,
                SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
    QDBusMessage get =
        QDBusMessage::createMethodCall(shell, shellPath, properties, QStringLiteral("Get"));
    get << shell << overviewActive;
    bus.callWithCallback(get, this, SLOT(stateRead(QDBusVariant)));
}

void ShellOverview::propertiesChanged(const QString& interface, const QVariantMap& changed,
                                      const QStringList&) {
    // A change of other properties yields an invalid QVariant, which reads as false, as does the
    // change close() itself causes.
    if (interface == shell && changed.value(overviewActive).toBool())
        close();
}

void ShellOverview::stateRead(const QDBusVariant& active) {
    if (active.variant().toBool())
        close();
}

void ShellOverview::close() {
    QDBusMessage set =
        QDBusMessage::createMethodCall(shell, shellPath, properties, QStringLiteral("Set"));
    // Set takes its value as a D-Bus variant; a bare bool would give the call another signature.
    set << shell << overviewActive << QVariant::fromValue(QDBusVariant(false));
    QDBusConnection::sessionBus().send(set);
}

} // namespace platform::x11

// Compiled here: CMake 3.25 leaves the moc file of an object library out of the targets that
// link it.
#include "moc_shellOverview.cpp"
