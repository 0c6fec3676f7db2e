/*
 * Decides between the Japanese source texts and their English translation, and supplies Qt and the
 * program with the result. One function-local static holds the decision and owns the translators;
 * choose() rebuilds it and install() registers the translators with the application object. When
 * no such object exists yet, choose() only loads, and install() has to follow later. text() asks
 * the program's translator directly, so it does not depend on install().
 */
#include "platform/system/language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

namespace platform::language {
namespace {

struct State {
    bool english = false;
    std::unique_ptr<QTranslator> program;
    std::unique_ptr<QTranslator> qt;
    bool installed = false;
};

State& state() {
    static State s;
    return s;
}

void uninstall() {
    State& s = state();
    if (!s.installed || !QCoreApplication::instance())
        return;
    if (s.program)
        QCoreApplication::removeTranslator(s.program.get());
    if (s.qt)
        QCoreApplication::removeTranslator(s.qt.get());
    s.installed = false;
}

} // namespace

bool wantsEnglish(const QStringList& uiLanguages) {
    for (const QString& name : uiLanguages) {
        // Cuts the name down to its language part, whichever separator it uses: "en-US" and
        // "en_US" both become "en".
        const QString lang = name.section(u'-', 0, 0).section(u'_', 0, 0).toLower();
        if (lang == u"ja" || lang == u"c" || lang == u"posix")
            return false;
        if (lang == u"en")
            return true;
    }
    // An empty list is the C locale; any other language has no translation but English.
    return !uiLanguages.isEmpty();
}

bool choose() { return choose(QLocale::system().uiLanguages()); }

bool choose(const QStringList& uiLanguages) {
    // Has to precede the resets: it clears the installed flag, without which install() below would
    // return early and leave the new translators unregistered.
    uninstall();
    State& s = state();
    s.program.reset();
    s.qt.reset();
    s.english = wantsEnglish(uiLanguages);
    if (s.english) {
        s.program = std::make_unique<QTranslator>();
        // Compiled in; failing to load would be a broken build, and the texts stay Japanese.
        if (!s.program->load(QStringLiteral(":/i18n/pavonel_en.qm")))
            s.program.reset();
    } else {
        // Qt's own dialogs (the file dialog, the buttons of the message boxes) in Japanese too.
        s.qt = std::make_unique<QTranslator>();
        if (!s.qt->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"),
                        QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            s.qt.reset();
    }
    if (QCoreApplication::instance())
        install();
    return s.english;
}

bool english() { return state().english; }

void install() {
    State& s = state();
    // choose() may already have installed them; a second call must not register them twice.
    if (s.installed)
        return;
    if (s.program)
        QCoreApplication::installTranslator(s.program.get());
    if (s.qt)
        QCoreApplication::installTranslator(s.qt.get());
    s.installed = true;
}

QString text(const char* context, const char* source) {
    const State& s = state();
    if (s.program) {
        // An empty result means there is no translation for this source, so the source itself is
        // shown.
        const QString t = s.program->translate(context, source);
        if (!t.isEmpty())
            return t;
    }
    return QString::fromUtf8(source);
}

} // namespace platform::language
