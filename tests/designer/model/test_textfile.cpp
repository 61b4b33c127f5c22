/*
 * Tests the task format's text-file layer. It covers CP1251 encoding and decoding, where each
 * character CP1251 lacks becomes one question mark, and the choice between UTF-8 and CP1251 on
 * read. It also covers line-end conversion on read and write, bounded reads that turn away
 * anything but regular files, error texts in the interface language, and plain decimal number
 * formatting without exponents. Small helpers at the top turn hex literals and whole-file reads
 * and writes into one-liners, so each test can state its bytes directly. Tests that switch to
 * English switch back to Russian, because tests that set no language expect Russian messages.
 */
#include "cp1251.h"
#include "numberformat.h"
#include "project.h"
#include "test_folders.h"

#include <QDir>
#include <QFile>

#include <cmath>
#include <functional>
#include <limits>

#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace quz;

namespace {

// Turns a hex literal into raw bytes so expected encodings can be written as digit pairs.
QByteArray hex(const char* h)
{
    return QByteArray::fromHex(h);
}

// Uses EXPECT rather than ASSERT because gtest's ASSERT macros need a void function; a failed open
// is recorded, and the empty read then fails the caller's comparison.
QByteArray readBytes(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// Being void, this helper may use ASSERT_TRUE, but that only returns from the helper; the calling
// test carries on and fails on its own checks.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

}  // namespace

// Each case pairs a text with its expected bytes and whether a replacement happened. A character
// beyond the basic plane is two UTF-16 units yet becomes a single '?', and so does a lone high
// surrogate. A null string gives empty bytes with no replacement.
TEST(QuzCp1251, EncodesTextToItsBytesOrOneQuestionMark)
{
    struct Case {
        QString text;
        QByteArray bytes;
        bool replaced;
    };
    const Case cases[] = {
        {QString::fromUtf16(u"Ёж €"), hex("a8e62088"), false},
        {QString::fromUtf16(u"\u03b1"), "?", true},
        {QString::fromUtf16(u"\U0001F600"), "?", true},
        {QString::fromUtf16(u"\uFFFD"), "?", true},
        {QString::fromUtf16(u"\xD800" "a"), "?a", true},  // lone high surrogate
        {QString::fromUtf16(u"АБВабвяЯ№«»"), hex("c0c1c2e0e1e2ffdfb9abbb"), false},
        {QString(), QByteArray(), false},
    };
    for (const Case& c : cases) {
        // The flag starts opposite to the expected value, so the check proves toCp1251 writes it
        // both ways instead of leaving it as it was.
        bool replaced = !c.replaced;
        EXPECT_EQ(toCp1251(c.text, &replaced), c.bytes) << c.text.toStdString();
        EXPECT_EQ(replaced, c.replaced) << c.text.toStdString();
    }
}

// Byte 0x98 decodes to U+FFFD, and U+FFFD encodes back as '?', so it is the one byte left out of
// the round trip over all 256 values.
TEST(QuzCp1251, DecodingRoundTripsEveryByteBut0x98)
{
    EXPECT_EQ(fromCp1251(hex("98")), QString(QChar(0xFFFD)));
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        if (b != 0x98)
            all.append(char(b));
    // Starts true so that the false expectation shows the encoder clears the flag.
    bool replaced = true;
    EXPECT_EQ(toCp1251(fromCp1251(all), &replaced), all);
    EXPECT_FALSE(replaced);
    EXPECT_EQ(fromCp1251(hex("a8b8b9")), QString::fromUtf16(u"Ёё№"));
}

// The flag reports which decoding was chosen. A leading BOM, which is dropped, or a complete
// multibyte sequence selects UTF-8. Pure ASCII, a cut-off sequence and an encoded surrogate all
// fall back to CP1251 byte by byte.
TEST(QuzCp1251, ChoosesTheEncodingOfTheBytes)
{
    struct Case {
        QByteArray bytes;
        QString text;
        bool utf8;
    };
    const Case cases[] = {
        {hex("efbbbf41"), "A", true},
        {hex("c0c1"), QString::fromUtf16(u"АБ"), false},
        {hex("d090"), QString::fromUtf16(u"А"), true},
        {hex("4142"), "AB", false},
        {hex("41d0"), QString::fromUtf16(u"AР"), false},          // cut-off UTF-8 sequence: CP1251
        {hex("e282"), QString::fromUtf16(u"в\u201a"), false},          // incomplete three-byte sequence
        {hex("eda080"), QString::fromUtf16(u"н\u00a0Ђ"), false},       // encoded surrogate is not UTF-8
    };
    for (const Case& c : cases) {
        bool utf8 = !c.utf8;
        EXPECT_EQ(decodeQuzBytes(c.bytes, &utf8), c.text) << c.bytes.toHex().constData();
        EXPECT_EQ(utf8, c.utf8) << c.bytes.toHex().constData();
    }
}

TEST(QuzCp1251, ReadsFilesWithLfLineEnds)
{
    qortest::TempDir dir;
    const QString path = dir.filePath("t.quz");
    // Mixed CRLF, LF and lone CR line ends all become LF on reading. The final byte is not valid
    // UTF-8, so the whole file is decoded as CP1251.
    writeBytes(path, QByteArray("a\r\nb\nc\rd\xc0"));
    QString text, error;
    bool utf8 = true;
    ASSERT_TRUE(readQuzFileText(path, &text, &error, &utf8));
    EXPECT_EQ(text, QString::fromUtf16(u"a\nb\nc\ndА"));
    EXPECT_FALSE(utf8);

    // A sentinel: a failed read must leave the caller's text as it was.
    text = "untouched";
    EXPECT_FALSE(readQuzFileText(dir.filePath("missing.quz"), &text, &error));
    EXPECT_TRUE(error.startsWith(QString::fromUtf8("не удалось открыть файл: "))) << error.toStdString();
    EXPECT_EQ(text, "untouched");
}

// Side files come from users: only regular files of a bounded size are read, and a pipe or a
// device is refused at once instead of blocking or filling the memory.
TEST(QuzCp1251, ReadsOnlyRegularFilesOfBoundedSize)
{
    // The expected error fragments below are in English, so the language is switched before any
    // read.
    setEnglish(true);
    qortest::TempDir dir;
    writeBytes(dir.filePath("ten.txt"), QByteArray("0123456789"));
    // A FIFO and a symlink to /dev/zero stand for the pipe and device cases. The link case shows
    // that the file type is judged on the link's target.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("pipe")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link("/dev/zero", dir.filePath("zero")));
    struct Case {
        QString path;
        qint64 bound;
        bool ok;
        bool notOpened;
        const char* error;
    } cases[] = {
        {dir.filePath("ten.txt"), 10, true, false, ""},
        {dir.filePath("ten.txt"), 9, false, false, "file 'ten.txt' is larger than "},
        {dir.filePath("pipe"), 100, false, false, "'pipe' is not an ordinary file but a device, a pipe or a folder"},
        {dir.filePath("zero"), 100, false, false, "'zero' is not an ordinary file but a device, a pipe or a folder"},
        {dir.path(), 100, false, false, "is not an ordinary file"},
        {dir.filePath("missing"), 100, false, true, ""},
    };
    // The bound is inclusive: ten bytes pass a bound of 10 and fail a bound of 9. Only the missing
    // path sets notOpened, and on every failure the bytes keep their sentinel. An empty expected
    // error matches any text, since QString::contains is true for an empty string.
    for (const Case& c : cases) {
        QByteArray bytes = "untouched";
        QString error;
        bool notOpened = false;
        EXPECT_EQ(readRegularFile(c.path, c.bound, &bytes, &error, &notOpened), c.ok) << c.path.toStdString();
        EXPECT_EQ(notOpened, c.notOpened) << c.path.toStdString();
        EXPECT_EQ(bytes, c.ok ? QByteArray("0123456789") : QByteArray("untouched")) << c.path.toStdString();
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.error))) << error.toStdString();
    }
    setEnglish(false);
}

// Each LF is written as CRLF, but a lone CR stays as it is. A null error pointer is accepted.
TEST(QuzCp1251, WritesCp1251WithCrLfAndKeepsLoneCr)
{
    qortest::TempDir dir;
    const QString path = dir.filePath("t.quz");
    bool replaced = true;
    ASSERT_TRUE(writeCp1251File(path, "a\rb\nc", nullptr, &replaced));
    EXPECT_EQ(readBytes(path), QByteArray("a\rb\r\nc"));
    EXPECT_FALSE(replaced);

    // The alpha has no CP1251 byte, so it is written as '?' and the replaced flag turns true.
    ASSERT_TRUE(writeCp1251File(path, QString::fromUtf16(u"Ж\r\nα"), nullptr, &replaced));
    EXPECT_EQ(readBytes(path), hex("c60d0a3f"));
    EXPECT_TRUE(replaced);
}

// The open fails because the folders do not exist. The empty listing of the temporary folder shows
// that no partial or temporary file was left anywhere, not just at the target path.
TEST(QuzCp1251, FailedWriteLeavesNothingBehind)
{
    qortest::TempDir dir;
    const QString path = dir.filePath("no/such/folder/t.quz");
    QString error;
    EXPECT_FALSE(writeCp1251File(path, "x", &error));
    EXPECT_TRUE(error.startsWith(QString::fromUtf8("не удалось открыть файл: "))) << error.toStdString();
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

// A file that is not read or not written is told with the file module's reason in the interface
// language: the system's text (with the folder where the write was to happen), or the link.
TEST(QuzCp1251, FailuresGiveTheReasonInTheInterfaceLanguage)
{
    // The link points at a file that never exists; the final check proves no write went through
    // the link and created it.
    qortest::TempDir dir;
    const QString missing = dir.filePath("no/such"), link = dir.filePath("link.quz"), outside = dir.filePath("theirs");
    ASSERT_TRUE(QFile::link(outside, link));
    struct Case {
        bool english;
        std::function<QString()> fail;
        QString error;
    };
    const auto write = [](const QString& path) {
        QString error;
        EXPECT_FALSE(writeCp1251File(path, "x", &error));
        return error;
    };
    const auto read = [](const QString& path) {
        QString error;
        EXPECT_FALSE(readQuzFileText(path, nullptr, &error));
        return error;
    };
    const Case cases[] = {
        {true, [&] { return write(missing + "/t.quz"); },
         QStringLiteral("не удалось открыть файл: No such file or directory (%1)").arg(missing)},
        {false, [&] { return write(missing + "/t.quz"); },
         QStringLiteral("не удалось открыть файл: нет такого файла или папки (%1)").arg(missing)},
        {false, [&] { return write(link); },
         QStringLiteral("не удалось открыть файл: символическая ссылка на %1: через ссылку файл не записывается").arg(outside)},
        {true, [&] { return read(missing + "/t.quz"); }, QStringLiteral("не удалось открыть файл: No such file or directory")},
        {false, [&] { return read(missing + "/t.quz"); }, QStringLiteral("не удалось открыть файл: нет такого файла или папки")},
        {true, [&] {
             QString error;
             EXPECT_FALSE(writeUserFileBytes(link, "x", &error));
             return error;
         },
         QStringLiteral("could not write %1: a symbolic link to %2: a file is never written through a link").arg(link, outside)},
        {false, [&] {
             QString error;
             EXPECT_FALSE(writeUserFileBytes(link, "x", &error));
             return error;
         },
         QStringLiteral("не удалось записать %1: символическая ссылка на %2: через ссылку файл не записывается").arg(link, outside)},
    };
    // The open-failure prefix of writeCp1251File and readQuzFileText stays Russian even in English
    // mode; only the system's reason changes language. writeUserFileBytes, by contrast, localizes
    // its whole message. Write errors add the folder in parentheses, and read errors do not.
    for (const Case& c : cases) {
        setEnglish(c.english);
        EXPECT_EQ(c.fail(), c.error);
    }
    setEnglish(false);
    // The link target must still be absent after every write attempt.
    EXPECT_FALSE(QFile::exists(outside));
}

// Shifts the decimal point by the exponent and drops the exponent. For example, '1.25e1' becomes
// '12.5', and '1e-05' becomes '0.00001'. A bare or malformed exponent such as '1.2e', '5e' or
// '1ex' is just cut off, trailing zeros and a leading '+' go, and empty input stays empty.
TEST(QuzNumbers, PlainDecimalDropsTheExponent)
{
    const std::pair<const char*, const char*> cases[] = {
        {"1.5e-07", "0.00000015"}, {"-2E3", "-2000"}, {"1.2e", "1.2"},   {"0.000e+00", "0"},
        {"7", "7"},                {"", ""},          {"+3e2", "300"},   {"1.25e1", "12.5"},
        {"1e-05", "0.00001"},      {"5e", "5"},       {"1ex", "1"},      {"2.50e+01", "25"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(plainDecimal(c.first), QString(c.second)) << c.first;
}

TEST(QuzNumbers, FormatsTaskLiterals)
{
    struct Case {
        double value;
        const char* compact;
        const char* number;
    };
    const Case cases[] = {
        {115, "115", "115.0"},
        {4.8, "4.8", "4.8"},
        {0.1 + 0.2, "0.3", "0.3"},
        {1.0 / 3, "0.3333333333", "0.3333333333"},
        {1e-5, "0.00001", "0.00001"},
        {-0.00125, "-0.00125", "-0.00125"},
        {2.5e10, "25000000000", "25000000000.0"},
        {123456789012.0, "123456789000", "123456789000.0"},
        {-0.0, "-0", "-0.0"},
        {0, "0", "0.0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatCompact(c.value), QString(c.compact)) << c.value;
        EXPECT_EQ(formatNumber(c.value), QString(c.number)) << c.value;
    }
}

// The smallest denormal needs more than 300 places after the point; its expected ending shows the
// significant digits are kept rather than rounded to zero. 1e21 shows that large values are
// written in full with '.0'.
TEST(QuzNumbers, NeverWritesAnExponentForFiniteValues)
{
    const double denormal = std::numeric_limits<double>::denorm_min();
    const QString text = formatNumber(denormal);
    EXPECT_FALSE(text.contains('e'));
    EXPECT_GT(text.size(), 300);
    EXPECT_TRUE(text.startsWith("0.000"));
    EXPECT_TRUE(text.endsWith("4940656458"));
    for (double v : {1e300, -1.7976931348623157e308, 6.02214076e23, 1e-300})
        EXPECT_FALSE(formatNumber(v).contains('e')) << v;
    EXPECT_EQ(formatNumber(1e21), "1000000000000000000000.0");
}
