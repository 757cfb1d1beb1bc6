// Every installed program answers --help and --version and refuses an option it does
// not know; the desktop program does so where no display is.
#include <gtest/gtest.h>

#include <QProcess>

#include "tests/e2e/program.h"

namespace {

// Exit code -1 with empty output stands for a run that did not finish within 20 s or did not exit
// normally, so such a run fails every later EXPECT on the code.
struct Outcome {
    int code = -1;
    QString out, err;
};

Outcome run(const QString& program, const QStringList& arguments) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without either display variable and with xcb forced, the desktop program cannot open a
    // window, so each answer below has to come before any window is made.
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.insert("QT_QPA_PLATFORM", "xcb");  // a window would fail here, not open
    p.setProcessEnvironment(env);
    p.start(Program::binary(program), arguments);
    Outcome r;
    if (!p.waitForFinished(20000) || p.exitStatus() != QProcess::NormalExit) return r;
    r.code = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

}  // namespace

TEST(CommandLine, EveryProgramAnswersHelpAndVersionAndRefusesUnknownOptions) {
    // SCOPED_TRACE names the program in any failure inside the loop, since the same checks run for
    // all five.
    for (const QString program :
         {"quivelo", "quivelo-host", "quivelo-bot", "quivelo-tally", "quivelo-lobby"}) {
        SCOPED_TRACE(program.toStdString());
        const Outcome help = run(program, {"--help"});
        EXPECT_EQ(help.code, 0);
        EXPECT_TRUE(help.out.startsWith("usage: ", Qt::CaseInsensitive)) << help.out.toStdString();
        EXPECT_TRUE(help.out.contains("--version")) << help.out.toStdString();

        const Outcome version = run(program, {"--version"});
        EXPECT_EQ(version.code, 0);
        // The whole output is compared, so the program name, one space, the version and a single
        // newline must be all that is printed.
        EXPECT_EQ(version.out, program + " 2.0.10\n");

        const Outcome unknown = run(program, {"--frobnicate"});
        // An unknown option must exit with code 2 and print nothing on standard output; the
        // complaint and the usage go to standard error.
        EXPECT_EQ(unknown.code, 2);
        EXPECT_TRUE(unknown.out.isEmpty());
        EXPECT_TRUE(unknown.err.contains("frobnicate")) << unknown.err.toStdString();
        // The first line of the help with its 7-character "usage: " cut off, so "usage:
        // quivelo-bot [options]" makes "quivelo-bot [options]" be looked for in standard error.
        EXPECT_TRUE(unknown.err.contains(help.out.section('\n', 0, 0).mid(7)))
            << "the usage follows: " << unknown.err.toStdString();
    }
    // Qt's own options are the toolkit's, and do not count as unknown.
    EXPECT_EQ(run("quivelo", {"-style", "fusion", "--version"}).out, "quivelo 2.0.10\n");
}

TEST(CommandLine, TheBotTakesItsSeatKeyFromTheCommandLineOrAFileNotBoth) {
    // Both ways of giving the key at once must be refused with exit code 2.
    const Outcome both = run("quivelo-bot", {"--seat-key", "ab12", "--seat-key-file", "/dev/null"});
    EXPECT_EQ(both.code, 2);
    EXPECT_TRUE(both.err.contains("not both")) << both.err.toStdString();
}

TEST(CommandLine, TheHostTheBotAndTheLobbyNeedNoDesktopLibrary) {
    for (const char* program : {"quivelo-host", "quivelo-bot", "quivelo-lobby"}) {
        QProcess ldd;
        ldd.start("ldd", {Program::binary(program)});
        ASSERT_TRUE(ldd.waitForFinished(20000));
        const QString libraries = QString::fromUtf8(ldd.readAllStandardOutput());
        // Requiring libQt6Core first means an ldd that failed or printed nothing cannot pass the
        // checks below.
        ASSERT_TRUE(libraries.contains("libQt6Core")) << program;
        for (const char* desktop : {"libQt6Gui", "libQt6Widgets", "libQt6Multimedia", "libX11",
                                    "libxcb", "libGL", "libEGL", "libxkbcommon", "libfontconfig"})
            EXPECT_FALSE(libraries.contains(desktop)) << program << " needs " << desktop;
    }
}
