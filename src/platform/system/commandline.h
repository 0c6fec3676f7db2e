#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The command line the program was started with: its arguments joined by single blanks, without
// the program's own name.
namespace platform::commandline {

QString text();
// Lets tests run the program as if started with text; nullopt restores the real command line.
void overrideText(std::optional<QString> text);

// What the command line asks for before anything is shown. Options are answered and end the
// program; every other argument is the program's own command line (see text()).
enum class Request {
    Run,     // no option: cover the screen
    Help,    // -h, --help: the usage on stdout, status 0
    Version, // -v, --version: "Pavonel 1.1" on stdout, status 0
    Unknown, // any other argument starting with "-": the usage on stderr, status 2
};

struct Parsed {
    Request request = Request::Run;
    QString option; // the argument that decided, for Unknown
};

// The first argument that starts with "-" decides. arguments exclude the program's name.
Parsed parse(const QStringList& arguments);

// The usage, in the program's language, ending with a line end.
QString usage();
// The line before the usage on stderr that names an unknown option.
QString unknownOption(const QString& option);
// "Pavonel <major>.<minor>".
QString versionLine();

} // namespace platform::commandline
