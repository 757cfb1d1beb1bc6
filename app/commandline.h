#pragma once

#include <QStringList>
#include <optional>

class QCommandLineParser;

// The options every program answers the same way: --help prints the usage and
// ends with 0, --version prints the program's name and version and ends with 0,
// and an option the program does not know prints the usage on standard error and
// ends with 2. Each returns the exit code when the program is to end now.
namespace commandline {

// For a program whose options `parser` holds; adds --help and --version to them.
std::optional<int> check(QCommandLineParser& parser, const QStringList& arguments);

// For a program with its own argument words, read before any window or
// application object exists, so it works without a display. `passOn` are options
// that belong to someone else (the windowing toolkit's), named without their
// dashes; they are let through.
std::optional<int> check(const char* program, const char* usage, int argc, char** argv,
                         const QStringList& passOn = {});

}  // namespace commandline
