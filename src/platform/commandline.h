#pragma once

#include <QString>
#include <optional>

// The command line the program was started with: its arguments joined by single blanks, without
// the program's own name.
namespace platform::commandline {

QString text();
// Lets tests run the program as if started with text; nullopt restores the real command line.
void overrideText(std::optional<QString> text);

} // namespace platform::commandline
