/*
 * Runs the built quivelo-tally program through a shell and checks its exit codes, printed output
 * and error text. Compressing and then decompressing must give back the plain tally file, and show
 * must print its totals. Malformed or oversized input must be refused with exit code 1 and leave
 * no output, while bad usage gives 2. runTool captures stdout through a pipe and stderr through a
 * file in the test's scratch directory, and wordsOfLine normalises one line of the printed table
 * so it can be compared.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>

#include "tests/tally/testdata.h"

namespace {

// One finished run of the tool; exitCode stays -1 when the shell could not be started or the
// program did not exit normally.
struct Result {
    int exitCode = -1;
    std::string out;
    std::string err;
};

Result runTool(const std::string& args, const tallytest::ScratchDir& dir) {
    const std::string errFile = dir.file("stderr.txt");
    // Every path is wrapped in single quotes so scratch paths with blanks survive the shell;
    // stderr goes to a file because popen reads only stdout.
    const std::string command =
        std::string("'") + QUIVELO_BIN_DIR "/quivelo-tally' " + args + " 2>'" + errFile + "'";
    Result r;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return r;
    char buf[4096];
    // Reads stdout to end of file before pclose, so the child never blocks on a full pipe while
    // the test waits for it.
    for (std::size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;)
        r.out.append(buf, n);
    const int status = pclose(pipe);
    // pclose gives a wait status, not an exit code: only a normal exit yields WEXITSTATUS, and a
    // run ended by a signal reports -1.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const tallytest::Bytes err = tallytest::readFile(errFile);
    r.err.assign(err.begin(), err.end());
    return r;
}

// The line of `text` that starts with `first`, its words joined by single blanks.
std::string wordsOfLine(const std::string& text, const std::string& first) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // rfind at position 0 can only match at the very start, so this is a prefix test; the
        // first matching line wins. Words split on any whitespace, so column padding such as "Vuzi
        // 10  4" collapses to "Vuzi 10 4".
        if (line.rfind(first, 0) != 0) continue;
        std::istringstream words(line);
        std::string joined, word;
        while (words >> word)
            joined += (joined.empty() ? "" : " ") + word;
        return joined;
    }
    return "";
}

}  // namespace

TEST(TallyTool, CompressesDecompressesAndShows) {
    tallytest::ScratchDir dir;
    const std::string text =
        "9\r\n3\r\n0\r\nVuzi\r\nAnna\r\n12\r\n10\r\n2\r\n7\r\n4\r\n1\r\n1\r\n6\r\n1\r\n"
        "0\r\n0\r\n0\r\n0\r\n1\r\n0\r\n0\r\n1\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n";
    const std::string plain = dir.file("temp.txt"), packed = dir.file("quivelotally.tld");
    tallytest::writeFile(plain, tallytest::Bytes(text.begin(), text.end()));

    Result r = runTool("compress '" + plain + "' '" + packed + "'", dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Only the packed file's first byte is checked here, not the rest of its layout.
    EXPECT_EQ(tallytest::readFile(packed)[0], 'W');

    r = runTool("decompress '" + packed + "' '" + dir.file("back.txt") + "'", dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Decompressing must give back the plain file byte for byte, its CR LF line ends included.
    EXPECT_EQ(tallytest::readFile(dir.file("back.txt")), tallytest::readFile(plain));

    r = runTool("show '" + packed + "'", dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Total Games: 12\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Your Wins:   7\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Dbl Bulls:   1\n"), std::string::npos) << r.out;
    // Totals: games, his wins, your wins, neither; then the same for this session.
    EXPECT_EQ(wordsOfLine(r.out, "Vuzi"), "Vuzi 10 4 6 0 1 1 0 0");
    EXPECT_EQ(wordsOfLine(r.out, "Anna"), "Anna 2 1 1 0 0 0 0 0");
}

TEST(TallyTool, ReportsFailuresAndUsage) {
    tallytest::ScratchDir dir;
    const std::string bad = dir.file("bad.tld");
    tallytest::writeFile(bad, {'N', 'O', 'P', 'E', 0, 0, 0, 0});
    Result r = runTool("show '" + bad + "'", dir);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, bad + " : Lzrw1 decompression : this file has no valid header !\n");

    // A container that promises more than 64 MiB is refused and leaves no output.
    for (const auto& [signature, size] : {std::pair{"WRZL", (64 << 20) + 1}, {"!HZL", -1}}) {
        tallytest::Bytes huge(signature, signature + 4);
        for (int shift = 0; shift < 32; shift += 8)
            huge.push_back(std::uint8_t(std::uint32_t(size) >> shift));
        huge.resize(huge.size() + 64, 0);
        tallytest::writeFile(bad, huge);
        r = runTool("decompress '" + bad + "' '" + dir.file("out.txt") + "'", dir);
        EXPECT_EQ(r.exitCode, 1) << signature;
        EXPECT_NE(r.err.find("more than the 67108864 allowed"), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(dir.file("out.txt"))) << signature;
    }

    // Exit code 2 marks a usage error: no arguments at all, or too few for the command given.
    EXPECT_EQ(runTool("", dir).exitCode, 2);
    EXPECT_EQ(runTool("compress only-one", dir).exitCode, 2);
    EXPECT_NE(runTool("frobnicate a b", dir).err.find("usage: quivelo-tally"), std::string::npos);
}

TEST(TallyTool, ShowRefusesCraftedFilesWithTheWindowsLimits) {
    tallytest::ScratchDir dir;
    struct Case {
        const char* what;
        std::string text;
        const char* reason;
    };
    const Case cases[] = {
        {"a million rows and no columns", "0\r\n1000000\r\n", "column count 0 is not 9"},
        {"32 MiB of line ends", "9\r\n1000000\r\n" + std::string(32 << 20, '\n'),
         "more than the 1048576 allowed"},
        {"one row over the limit", "9\r\n10001\r\n" + std::string(9 * 10001, '\n'),
         "row count 10001 is out of range"},
    };
    for (const Case& c : cases) {
        const std::string file = dir.file("crafted.tld");
        tallytest::writeTally(file, c.text);
        const Result r = runTool("show '" + file + "'", dir);
        EXPECT_EQ(r.exitCode, 1) << c.what;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << c.what << ": " << r.err;
        EXPECT_NE(r.err.find(file), std::string::npos) << c.what << ": names the file";
        EXPECT_TRUE(r.out.empty()) << c.what << ": " << r.out.size() << " bytes shown";
    }
    // Showing a crafted file must not set it aside under a .bad name.
    EXPECT_FALSE(std::filesystem::exists(dir.file("crafted.tld.bad"))) << "showing changes nothing";
}
