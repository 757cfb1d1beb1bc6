/*
 * Implements the two shared argument checks, each returning an exit code when the program should
 * stop now and std::nullopt to go on. The parser variant registers --help and --version and prints
 * a parse error with the help text on standard error. The raw variant scans argv word by word.
 */
#include "app/commandline.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

#include "net/protocol.h"

namespace commandline {

namespace {

int version(const QString& program) {
    std::printf("%s %s\n", qPrintable(program), protocol::kVersion);
    return 0;
}

}  // namespace

std::optional<int> check(QCommandLineParser& parser, const QStringList& arguments) {
    const QCommandLineOption help({"h", "help"}, "Show this help and end.");
    const QCommandLineOption versionOption("version", "Show the program's version and end.");
    parser.addOption(help);
    parser.addOption(versionOption);
    const QString program = QCoreApplication::applicationName();
    if (!parser.parse(arguments)) {
        std::fprintf(stderr, "%s: %s\n%s", qPrintable(program), qPrintable(parser.errorText()),
                     qPrintable(parser.helpText()));
        return 2;
    }
    if (parser.isSet(help)) {
        std::printf("%s", qPrintable(parser.helpText()));
        return 0;
    }
    if (parser.isSet(versionOption)) return version(program);
    return std::nullopt;
}

std::optional<int> check(const char* program, const char* usage, int argc, char** argv,
                         const QStringList& passOn) {
    for (int i = 1; i < argc; ++i) {
        const QString word = QString::fromLocal8Bit(argv[i]);
        if (word == "--help" || word == "-h") {
            std::printf("%s", usage);
            return 0;
        }
        if (word == "--version") return version(program);
        if (word == "--") break;  // what follows are words, even those starting with -
        // Strips one or two leading dashes and any =value: "--port=80" gives port, "-platform"
        // gives platform.
        const QString name = word.mid(word.startsWith("--") ? 2 : 1).section('=', 0, 0);
        // A lone "-" and words without a dash pass; only a dashed word not in passOn ends with 2.
        if (word.startsWith('-') && word.size() > 1 && !passOn.contains(name)) {
            std::fprintf(stderr, "%s: unknown option '%s'\n%s", program, argv[i], usage);
            return 2;
        }
    }
    return std::nullopt;
}

}  // namespace commandline
