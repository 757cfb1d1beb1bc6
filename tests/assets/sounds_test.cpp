// The embedded sounds are plain PCM waves that the game's player can load.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSet>
#include <QtEndian>

namespace {

// The format fields hold the values read from the last "fmt " chunk, and data holds the body of
// the last "data" chunk. wellFormed becomes true only when parse has seen both chunks and the
// chunks end exactly at the end of the bytes.
struct Wave {
    quint16 format = 0;
    quint16 channels = 0;
    quint32 rate = 0;
    quint32 byteRate = 0;
    quint16 blockAlign = 0;
    quint16 bits = 0;
    QByteArray data;
    bool wellFormed = false;
};

// Reads four little-endian bytes at `at`. Callers keep at + 4 within the array; parse checks at +
// 8 against the size before it reads a chunk size.
quint32 u32(const QByteArray& b, qsizetype at) {
    return qFromLittleEndian<quint32>(b.constData() + at);
}
quint16 u16(const QByteArray& b, qsizetype at) {
    return qFromLittleEndian<quint16>(b.constData() + at);
}

// Reads the chunks of a RIFF/WAVE file; wellFormed only if every chunk fits.
Wave parse(const QByteArray& bytes) {
    Wave w;
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE") return w;
    // The RIFF size counts every byte after its own 8-byte header, so a 1000-byte file must say
    // 992.
    if (u32(bytes, 4) + 8 != quint32(bytes.size())) return w;
    bool haveFormat = false, haveData = false;
    qsizetype at = 12;
    while (at + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(at, 4);
        const quint32 size = u32(bytes, at + 4);
        const qsizetype body = at + 8;
        // A chunk whose stated size runs past the end stops the parse and leaves wellFormed false.
        if (body + qsizetype(size) > bytes.size()) return w;
        // A format chunk needs 16 bytes for these six fields; any bytes beyond them are skipped
        // along with the rest of the chunk.
        if (id == "fmt " && size >= 16) {
            w.format = u16(bytes, body);
            w.channels = u16(bytes, body + 2);
            w.rate = u32(bytes, body + 4);
            w.byteRate = u32(bytes, body + 8);
            w.blockAlign = u16(bytes, body + 12);
            w.bits = u16(bytes, body + 14);
            haveFormat = true;
        } else if (id == "data") {
            w.data = bytes.mid(body, size);
            haveData = true;
        }
        // Chunks are padded to an even length: a 7-byte chunk whose header is at 12 moves `at` to
        // 12 + 8 + 7 + 1 = 28.
        at = body + size + (size & 1);
    }
    // Requiring at == size fails a file that has stray bytes after its last chunk, including a
    // tail too short to hold a chunk header.
    w.wellFormed = haveFormat && haveData && at == bytes.size();
    return w;
}

QByteArray readResource(const QString& name) {
    QFile file(":/sounds/" + name + ".wav");
    // A missing resource gives an empty array, which expectPcm rejects before it parses anything.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The largest distance of an 8-bit unsigned sample from silence (128).
int peak(const QByteArray& data) {
    // A sample of 0 lies 128 from silence and a sample of 255 lies 127, so 128 is the largest
    // value this can return.
    int largest = 0;
    for (char c : data)
        largest = std::max(largest, std::abs(int(static_cast<uchar>(c)) - 128));
    return largest;
}

const QStringList kVoices = {"BULL",  "DBULL", "MISS",  "WAV15", "WAV16",
                             "WAV17", "WAV18", "WAV19", "WAV20", "WINNER"};

TEST(Sounds, TheTwelveWavesAreEmbeddedAndNothingElse) {
    QSet<QString> expected;
    for (const QString& v : kVoices)
        expected.insert(v + ".wav");
    expected.insert("DICE1.wav");
    expected.insert("YOURTURN.wav");
    // Comparing sets fails on a missing wave and on any extra file in the folder.
    const QStringList present = QDir(":/sounds").entryList(QDir::Files);
    EXPECT_EQ(QSet<QString>(present.begin(), present.end()), expected);
}

void expectPcm(const QString& name, int channels, double minSeconds, double maxSeconds) {
    SCOPED_TRACE(name.toStdString());
    const QByteArray bytes = readResource(name);
    ASSERT_FALSE(bytes.isEmpty());
    const Wave w = parse(bytes);
    ASSERT_TRUE(w.wellFormed);
    EXPECT_EQ(w.format, 1);  // PCM
    EXPECT_EQ(w.channels, channels);
    EXPECT_EQ(w.rate, 22050u);
    EXPECT_EQ(w.bits, 8);
    // At 8 bits, one frame takes one byte per channel.
    EXPECT_EQ(w.blockAlign, channels);
    EXPECT_EQ(w.byteRate, 22050u * channels);
    // For example, 44100 bytes of stereo data give 44100 / (22050 * 2) = 1.0 second.
    const double seconds = double(w.data.size()) / (22050.0 * channels);
    EXPECT_GE(seconds, minSeconds);
    EXPECT_LE(seconds, maxSeconds);
    EXPECT_GT(peak(w.data), 60);  // loud enough to hear, not silence
}

TEST(Sounds, VoicesAreStereoPcm) {
    for (const QString& voice : kVoices)
        expectPcm(voice, 2, 0.3, 2.5);
}

TEST(Sounds, DiceRattleAndTurnChimeAreMonoAndShort) {
    // A maximum of 0.999 keeps these two sounds under one second.
    expectPcm("DICE1", 1, 0.2, 0.999);
    expectPcm("YOURTURN", 1, 0.2, 0.999);
}

TEST(Sounds, EveryCallIsItsOwnRecording) {
    // Identical recordings collapse into one set entry, so two voices sharing the same data leave
    // fewer than ten entries.
    QSet<QByteArray> data;
    for (const QString& voice : kVoices)
        data.insert(parse(readResource(voice)).data);
    EXPECT_EQ(data.size(), kVoices.size());
}

}  // namespace
