#pragma once

#include <QString>
#include <QStringList>

// The language the program speaks. Its texts are Japanese; a session whose UI language is
// neither Japanese nor the C/POSIX locale gets the English translation compiled into the program.
// The settings file never depends on it.
namespace platform::language {

// True when uiLanguages (the session's, most wanted first, as QLocale::uiLanguages gives them)
// ask for English: the first of them that is Japanese, C/POSIX or English decides; a list with
// none of them, say only German, gets English too.
bool wantsEnglish(const QStringList& uiLanguages);

// Chooses the language from the session's locale and loads the English texts when they are
// wanted. Call first thing in main; calling it again chooses anew. Returns whether it is English.
bool choose();
// As choose(), for the given languages; lets tests pick the language.
bool choose(const QStringList& uiLanguages);
bool english();

// Installs the chosen translations (the program's, and Qt's own texts in Japanese when the
// program speaks Japanese) into the application object, which must exist.
void install();

// source translated in context, also before the application object exists; mark the source
// with QT_TRANSLATE_NOOP(context, ...) so that lupdate finds it.
QString text(const char* context, const char* source);

} // namespace platform::language
