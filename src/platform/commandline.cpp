/*
 * Yields the replacement text while one is set, else joins the application's arguments afresh on
 * each call, leaving out the first.
 */
#include "platform/commandline.h"

#include <QCoreApplication>
#include <QStringList>

namespace platform::commandline {
namespace {

std::optional<QString>& installed() {
    static std::optional<QString> t;
    return t;
}

} // namespace

QString text() {
    if (installed())
        return *installed();
    return QCoreApplication::arguments().mid(1).join(u' ');
}

void overrideText(std::optional<QString> text) {
    installed() = std::move(text);
}

} // namespace platform::commandline
