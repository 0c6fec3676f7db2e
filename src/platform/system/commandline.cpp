#include "platform/system/commandline.h"

#include "platform/system/language.h"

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

void overrideText(std::optional<QString> text) { installed() = std::move(text); }

Parsed parse(const QStringList& arguments) {
    for (const QString& a : arguments) {
        if (!a.startsWith(u'-'))
            continue;
        if (a == u"-h" || a == u"--help")
            return {Request::Help, a};
        if (a == u"-v" || a == u"--version")
            return {Request::Version, a};
        return {Request::Unknown, a};
    }
    return {};
}

QString usage() {
    return language::text(
        "platform::commandline",
        QT_TRANSLATE_NOOP("platform::commandline",
                          "使い方: pavonel [1]\n"
                          "画面全体を覆い、Esc で終わります。右クリックでメニューが開きます。\n"
                          "\n"
                          "  1              アニメーションの点に番号を付ける\n"
                          "  -h, --help     この説明を表示して終わる\n"
                          "  -v, --version  バージョンを表示して終わる\n"));
}

QString unknownOption(const QString& option) {
    return language::text("platform::commandline",
                          QT_TRANSLATE_NOOP("platform::commandline",
                                            "pavonel: 「%1」というオプションはありません。\n"))
        .arg(option);
}

QString versionLine() {
    return QStringLiteral("Pavonel %1.%2").arg(PAVONEL_VERSION_MAJOR).arg(PAVONEL_VERSION_MINOR);
}

} // namespace platform::commandline
