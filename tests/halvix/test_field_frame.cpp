/*
 * Tests the field-frame reader: scanning numbers on header lines, splitting lines, parsing headers
 * with their defaults and error messages, decoding binary value blocks with their statistics,
 * indexing multi-frame files into a FieldSeries, and reading a single frame with bounded input.
 * Frames are built in memory by Frame, FrameHeader and FrameRows, edited with With, and written
 * into a temporary folder. The fixture numbers each written file, so no case reuses another's
 * path. Several checks rely on failing calls leaving their outputs untouched, which they test
 * through an nT of -5 set beforehand.
 */
#include <gtest/gtest.h>


#include <cmath>
#include <limits>

#include "field_frame.h"
#include "halvix_files.h"
#include "test_folders.h"

using namespace halvix;

namespace {

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Each int case gives a start position and the expected result, with -1 as the fallback. Leading
// blanks and a sign are accepted. "99999999999" overflows an int and returns the fallback, and so
// does a start at or past the end, as with 2 or 5 in "12".
TEST(FieldScan, NumbersOfOneLine) {
  const struct {
    const char* line;
    int pos;
    int value;
  } ints[] = {{"#QORGROFLD_nX 41\r\n", 14, 41}, {"  \t-17x", 0, -17}, {"+8", 0, 8}, {"abc", 0, -1}, {"-", 0, -1},
              {"99999999999", 0, -1},           {"12", 2, -1},        {"12", 5, -1}};
  for (const auto& c : ints) EXPECT_EQ(scanInt(c.line, c.pos, -1), c.value) << c.line;

  // end is the index just past what was consumed. "1e" and "2E+x" stop at 1 because an exponent
  // needs digits, and "1,5" stops at the comma. "+inf" is refused with end 0 while "-INF" is read.
  // "1e999" consumes five bytes but overflows, so the fallback 99 comes back.
  const struct {
    const char* line;
    double value;
    int end;
  } doubles[] = {{" 1.5e-09\r\n", 1.5e-09, 8}, {"+2.5", 2.5, 4}, {"5.", 5, 2},          {"-.5", -0.5, 3},      {"1e", 1, 1},
                 {"2E+x", 2, 1},              {"3E-2mm", 0.03, 4},  {"1,5", 1, 1},         {".", 99, 0},
                 {"inf\r\n", kInf, 3},         {"-INF", -kInf, 4},   {"+inf", 99, 0},       {"infinity mm", 99, 11},
                 {"  x", 99, 2},              {"1e999", 99, 5},     {"", 99, 0}};
  // Leading whitespace is skipped even when the scan fails: "  x" reports end 2. "infinity mm"
  // reports end 11, the whole line, yet still returns the fallback.
  for (const auto& c : doubles) {
    int end = -1;
    EXPECT_EQ(scanDouble(c.line, 0, 99, &end), c.value) << c.line;
    EXPECT_EQ(end, c.end) << c.line;
  }
  EXPECT_TRUE(std::isnan(scanDouble("NaN\r\n", 0, 99)));
  // Where the scan starts beyond the line the fallback comes back, with the end where it started.
  int end = -1;
  EXPECT_EQ(scanDouble("12", 7, 4.5, &end), 4.5);
  EXPECT_EQ(end, 7);

  // scanWordDouble reads a word and an optional factor after it. With both present, both outputs
  // change and the factor is returned; with the word alone, 1.0 is returned; with neither, the
  // word keeps its prior value "s".
  QString word = "m";
  double factor = 1;
  EXPECT_EQ(scanWordDouble(" mm 0.001\r\n", 0, &word, &factor), 0.001);
  EXPECT_EQ(word, "mm");
  EXPECT_EQ(factor, 0.001);
  word = "s";
  factor = 1;
  EXPECT_EQ(scanWordDouble(" ns\r\n", 0, &word, &factor), 1.0);  // the word alone
  EXPECT_EQ(word, "ns");
  word = "s";
  EXPECT_EQ(scanWordDouble(" \r\n", 0, &word, &factor), 1.0);
  EXPECT_EQ(word, "s");
}

// A 10000-byte line yields a first piece of 9999 bytes and a second piece "a\n" holding the last
// byte and its terminator. Line endings stay in the returned line, whether LF or CR LF, and a last
// line without a terminator is still returned.
TEST(FieldScan, LinesAreCutAt9999Bytes) {
  const QByteArray data = QByteArray(10000, 'a') + "\nb\r\nc";
  LineReader r(data.constData(), data.size());
  QByteArray line;
  ASSERT_TRUE(r.next(&line));
  EXPECT_EQ(line.size(), 9999);
  ASSERT_TRUE(r.next(&line));
  EXPECT_EQ(line, "a\n");
  ASSERT_TRUE(r.next(&line));
  EXPECT_EQ(line, "b\r\n");
  ASSERT_TRUE(r.next(&line));
  EXPECT_EQ(line, "c");
  EXPECT_FALSE(r.next(&line));
}

// The result is the offset of the value block, the byte after the header's closing CR LF, found
// here by searching for "VALUES". Delta, Xmin and Ymin come back as written, not multiplied by
// longFactor.
TEST(FieldHeaderParse, FieldsAndBlockOffset) {
  const std::string text = FrameHeader(3, 2) + "\r\nVALUES";
  FieldHeader h;
  QString error;
  const qint64 at = parseFieldHeader(text.data(), (qint64)text.size(), &h, &error);
  EXPECT_EQ(at, (qint64)text.find("VALUES"));
  EXPECT_EQ(h.nT, 7);
  EXPECT_EQ(h.time, 1.5e-09);
  EXPECT_EQ(h.Delta, 0.001);
  EXPECT_EQ(h.Xmin, -0.002);
  EXPECT_EQ(h.Ymin, 0.003);
  EXPECT_EQ(h.accuracy, 8);
  EXPECT_EQ(h.longUnit, "mm");
  EXPECT_EQ(h.longFactor, 0.001);
  EXPECT_EQ(h.timeUnit, "ns");
  EXPECT_EQ(h.timeFactor, 1e-09);
  EXPECT_EQ(h.nX, 3);
  EXPECT_EQ(h.nY, 2);
  EXPECT_TRUE(error.isEmpty());
}

// Each case is a full header edited with With, and a null error means it parses. Trailing text
// after a value is ignored, keys are case sensitive and FormVer3.0 is refused. Removing the Xmin
// line fails because keys are expected in order. When nX and nY are both bad only nX is reported,
// and an empty nX reads as 0.
TEST(FieldHeaderParse, DefaultsAndFailures) {
  const std::string good = FrameHeader(3, 2) + "\r\n";
  const struct {
    std::string text;
    const char* error;  // null: parses
  } cases[] = {
      {With(good, "2000 \r\n", "2000 trailing text\r\n"), nullptr},
      {With(good, "FormVer2.0", "FormVer3.0"), "bad data file"},
      {With(good, "#QORGROFLD_Delta", "#QORGROFLD_delta"), "bad data file"},
      {With(good, "#QORGROFLD_Xmin -0.002\r\n", ""), "bad data file"},  // key missing: out of order
      {good.substr(0, good.find("#QORGROFLD_nY")), "bad data file"},
      {"", "bad data file"},
      {With(good, "Accuracy 8", "Accuracy 6"), "abnormal accuracy [6], but must be 4 or 8"},
      {With(With(good, "nX 3", "nX 1"), "nY 2", "nY 0"), "bad data file nX = 1 < 2"},
      {With(good, "nX 3", "nX "), "bad data file nX = 0 < 2"},
      {With(good, "nY 2", "nY 1"), "bad data file nY = 1 < 2"},
      {With(good, "Delta 0.001", "Delta 0"), "bad data file: grid step Delta = 0 is not a positive number"},
      {With(good, "Delta 0.001", "Delta -0.001"), "bad data file: grid step Delta = -0.001 is not a positive number"},
      {With(good, "Delta 0.001", "Delta inf"), "bad data file: grid step Delta = inf is not a positive number"},
      {With(good, "Delta 0.001", "Delta nan"), "bad data file: grid step Delta = nan is not a positive number"},
  };
  for (const auto& c : cases) {
    FieldHeader h;
    // On failure the result is -1 and h keeps nT -5, so the header is filled only after every
    // check passes. On success the offset equals the text size, because the closing CR LF is the
    // last byte.
    h.nT = -5;  // untouched on failure
    QString error;
    const qint64 at = parseFieldHeader(c.text.data(), (qint64)c.text.size(), &h, &error);
    if (c.error) {
      EXPECT_EQ(at, -1) << c.text;
      EXPECT_EQ(error, c.error) << c.text;
      EXPECT_EQ(h.nT, -5);
    } else {
      EXPECT_EQ(at, (qint64)c.text.size()) << c.text;
    }
  }

  // Values that are missing or do not convert keep their defaults.
  std::string text = With(good, "Delta 0.001", "Delta ");
  text = With(text, "Time 1.5e-09", "Time INF");
  text = With(text, "Accuracy 8", "Accuracy ");
  text = With(text, "LongUnit mm 0.001", "LongUnit ");
  FieldHeader h;
  // An empty Delta keeps its default 0.001 instead of meeting the positive-step check, and "INF"
  // is read as infinity. The error pointer may be null.
  ASSERT_GT(parseFieldHeader(text.data(), (qint64)text.size(), &h, nullptr), 0);
  EXPECT_EQ(h.Delta, 0.001);
  EXPECT_EQ(h.time, kInf);
  EXPECT_EQ(h.accuracy, 8);
  EXPECT_EQ(h.longUnit, "m");
  EXPECT_EQ(h.longFactor, 1.0);
  // scanDouble refuses "+inf", so time falls back to 0.0 even though h held infinity from the
  // previous parse. The default comes from the parser, not from the field's current value.
  text = With(good, "Time 1.5e-09", "Time +inf");
  ASSERT_GT(parseFieldHeader(text.data(), (qint64)text.size(), &h, nullptr), 0);
  EXPECT_EQ(h.time, 0.0);
}

TEST(FieldDecode, ValuesStatisticsAndBlockLength) {
  const std::vector<double> v = {1.25, -3, 2, 1e300, kNaN, -kInf};
  // Each accuracy writes the same six values as 4-byte floats or 8-byte doubles. values holds
  // floats in row order with x fastest, so with nX = 3 index 2 is node (2, 0). bad counts
  // non-finite values, and min, max and maxAbs cover finite ones only. In doubles NaN and -inf
  // make 2. In floats 1e300 also overflows to infinity, which makes 3 and leaves max 2 and maxAbs
  // 3. exact gives the values as stored.
  for (int accuracy : {4, 8}) {
    const std::string text = Frame(v, 3, 2, accuracy);
    FieldFrame f;
    std::vector<double> exact;
    QString error;
    ASSERT_TRUE(parseFieldBuffer(QByteArray(text.data(), (int)text.size()), &f, &error, &exact)) << error.toStdString();
    EXPECT_EQ(f.nX, 3);
    EXPECT_EQ(f.longUnit, "mm");
    ASSERT_EQ(f.values.size(), 6u);
    EXPECT_EQ(f.values[0], 1.25f);
    EXPECT_EQ(f.values[2], 2.0f);  // node (2, 0)
    EXPECT_TRUE(std::isinf(f.values[3]));
    EXPECT_EQ(f.min, -3.0);
    EXPECT_EQ(f.bad, accuracy == 8 ? 2 : 3);  // 1e300 is finite only in double precision
    EXPECT_EQ(f.max, accuracy == 8 ? 1e300 : 2.0);
    EXPECT_EQ(f.maxAbs, accuracy == 8 ? 1e300 : 3.0);
    ASSERT_EQ(exact.size(), 6u);
    EXPECT_EQ(exact[3], accuracy == 8 ? 1e300 : kInf);
  }

  // Exactly the block decodes, more too; one byte less does not.
  const FieldHeader h = [] {
    FieldHeader x;
    x.nX = 3;
    x.nY = 2;
    return x;
  }();
  // 3 × 2 nodes × 8 bytes = 48, plus one CR LF between the two rows, gives 50.
  EXPECT_EQ(fieldDataBytes(h), 3 * 2 * 8 + 2);
  const std::string rows = FrameRows(v, 3, 2).substr(2);  // the block starts after the first CR LF
  ASSERT_EQ((qint64)rows.size(), fieldDataBytes(h));
  FieldFrame f;
  EXPECT_TRUE(decodeFieldValues(rows.data(), (qint64)rows.size(), h, &f, nullptr));
  // Bytes beyond the block are ignored.
  EXPECT_TRUE(decodeFieldValues((rows + "junk").data(), (qint64)rows.size() + 4, h, &f, nullptr));
  f.nT = -5;
  QString error;
  // A block one byte short fails with the short-read message, and f keeps nT -5.
  EXPECT_FALSE(decodeFieldValues(rows.data(), (qint64)rows.size() - 1, h, &f, &error));
  EXPECT_EQ(error, "when read data file");
  EXPECT_EQ(f.nT, -5);

  // A frame of NaN only.
  FieldFrame nan;
  const std::string all = FrameRows(std::vector<double>(6, kNaN), 3, 2).substr(2);
  ASSERT_TRUE(decodeFieldValues(all.data(), (qint64)all.size(), h, &nan, nullptr));
  // With no finite value, min, max and maxAbs are 0 rather than infinities.
  EXPECT_EQ(nan.bad, 6);
  EXPECT_EQ(nan.min, 0.0);
  EXPECT_EQ(nan.max, 0.0);
  EXPECT_EQ(nan.maxAbs, 0.0);
}

TEST(FieldDecode, TextFramesAndDamagedSeparators) {
  FieldHeader h;
  h.nX = 2;
  h.nY = 3;
  // With nX = 2 a row is 16 bytes. Row 1 fills 0–15, its CR LF 16–17, and row 2 fills 18–33, so
  // index 35 is the LF after row 2.
  std::string rows = FrameRows({1, 2, 3, 4, 5, 6}, 2, 3).substr(2);
  rows[2 * 16 + 2 + 1] = 'x';  // the LF after row 2
  FieldFrame f;
  f.nT = -5;
  std::vector<double> exact = {42};
  QString error;
  // Decoding fails before touching any output: f keeps nT -5 and exact keeps its single 42.
  EXPECT_FALSE(decodeFieldValues(rows.data(), (qint64)rows.size(), h, &f, &error, &exact));
  EXPECT_EQ(error, "bad data file: no CR LF after data row 2 of 3 (text format or damaged file)");
  EXPECT_EQ(f.nT, -5);
  EXPECT_EQ(exact, std::vector<double>{42});

  // Values printed as text under a header that says 8 bytes: long enough, but no separators.
  std::string text = FrameHeader(2, 3);
  // The text is longer than the block needs, but no CR LF follows the first 16 bytes of row 1, so
  // the separator check is what fails.
  for (int y = 0; y < 3; ++y) text += "\r\n   1.000000000   2.000000000   3.000000000";
  EXPECT_FALSE(parseFieldBuffer(QByteArray(text.data(), (int)text.size()), &f, &error, nullptr));
  EXPECT_EQ(error, "bad data file: no CR LF after data row 1 of 3 (text format or damaged file)");
  // Only 25 bytes follow the header, short of the 48 value bytes alone, so the length check fails
  // first and gives the short-read message.
  text = FrameHeader(2, 3) + "\r\n1.0 2.0\r\n3.0 4.0\r\n5.0 6.0";
  EXPECT_FALSE(parseFieldBuffer(QByteArray(text.data(), (int)text.size()), &f, &error, nullptr));
  EXPECT_EQ(error, "when read data file");
}

// Frames built here hold values 100·nT + i, so a frame's values identify its step. Write gives
// each call a new numbered file in the temporary folder.
class FieldSeriesTest : public ::testing::Test {
 protected:
  // The parse result is ignored; this is used only on headers known to parse.
  static FieldHeader parsedHeader(const std::string& frame) {
    FieldHeader h;
    parseFieldHeader(frame.data(), (qint64)frame.size(), &h, nullptr);
    return h;
  }
  QString Write(const std::string& bytes) {
    const QString path = dir.filePath(QString("s%1.frames").arg(++count));
    EXPECT_TRUE(WriteFile(path, bytes));
    return path;
  }
  static std::vector<double> Values(int nX, int nY, double base) {
    std::vector<double> v((size_t)nX * nY);
    for (size_t i = 0; i < v.size(); ++i) v[i] = base + (double)i;
    return v;
  }
  // By default F(nT) is a 3 × 2 grid in doubles; for example, F(4) holds 400 to 405.
  static std::string F(int nT, int nX = 3, int nY = 2, int accuracy = 8) {
    return Frame(Values(nX, nY, 100.0 * nT), nX, nY, accuracy, nT);
  }
  static std::vector<int> Steps(const FieldSeries& s) {
    std::vector<int> n;
    for (const auto& e : s.entries) n.push_back(e.nT);
    return n;
  }
  qortest::TempDir dir;
  int count = 0;
};

TEST_F(FieldSeriesTest, IndexAndFrames) {
  const std::string first = F(1);
  const std::string all = first + F(2, 3, 2, 4) + F(3, 4, 2) + F(4) + F(5);
  FieldSeries s;
  QString error;
  ASSERT_TRUE(s.open(Write(all), &error)) << error.toStdString();
  // The series is F1, F2 in floats, F3 on a 4 × 2 grid, F4 and F5. The 4 × 2 frame differs from
  // the first frame's grid and is dropped, so entries 0–3 hold steps 1, 2, 4 and 5.
  EXPECT_EQ(Steps(s), (std::vector<int>{1, 2, 4, 5}));  // the frame of another grid is skipped
  EXPECT_EQ(s.entries[0].headerOffset, 0);
  // The first frame's values begin after its header and the CR LF that closes it.
  EXPECT_EQ(s.dataOffset(0), (qint64)FrameHeader(3, 2).size() + 2);
  // What frames share is kept once: the float frame has a layout of its own.
  EXPECT_EQ(s.layouts.size(), 2u);
  EXPECT_EQ(s.header(1).accuracy, 4);
  EXPECT_EQ(s.header(3).accuracy, 8);
  EXPECT_EQ(s.entries[1].headerOffset, (qint64)first.size());

  FieldFrame f;
  std::vector<double> exact;
  // Index 2 is the third entry, step 4, whose values are 400 to 405.
  ASSERT_TRUE(s.readFrame(2, &f, &error, &exact)) << error.toStdString();
  EXPECT_EQ(f.nT, 4);
  EXPECT_EQ(exact, Values(3, 2, 400));
  EXPECT_EQ(f.max, 405.0);
  ASSERT_TRUE(s.readFrame(1, &f, &error, nullptr));
  EXPECT_EQ(f.accuracy, 4);
  EXPECT_EQ(f.values[5], 205.0f);
  // Indexes outside 0–3 fail with "no frame" followed by the index asked for.
  EXPECT_FALSE(s.readFrame(4, &f, &error, nullptr));
  EXPECT_EQ(error, "no frame 4");
  EXPECT_FALSE(s.readFrame(-1, &f, &error, nullptr));
  EXPECT_EQ(error, "no frame -1");

  // A file cut short after it was indexed gives a short read.
  const QString path = s.path;
  {
    QFile cut(path);
    ASSERT_TRUE(cut.resize((qint64)all.size() - 1));
  }
  // Index 3 is the last frame, the one the resize shortened by a byte.
  EXPECT_FALSE(s.readFrame(3, &f, &error, nullptr));
  EXPECT_EQ(error, "when read data file");

  // A copy of the index reads after the original closed; a vanished file is reported.
  const FieldSeries copy = s;
  s.close();
  EXPECT_TRUE(s.path.isEmpty());
  EXPECT_TRUE(s.entries.empty());
  // The copy keeps path and entries, and each read opens the file again by path. It therefore
  // works after s.close() and fails with the open error once the file is removed.
  EXPECT_TRUE(copy.readFrame(0, &f, nullptr, nullptr));
  EXPECT_EQ(f.nT, 1);
  QFile::remove(copy.path);
  EXPECT_FALSE(copy.readFrame(0, &f, &error, nullptr));
  EXPECT_EQ(error, QString("can't open data file {%1}").arg(copy.path));
}

TEST_F(FieldSeriesTest, JointsDamageAndEmptyFiles) {
  const struct {
    std::string bytes;
    std::vector<int> steps;
  } cases[] = {
      {F(1) + "\r\n" + F(2), {1, 2}},
      {F(1) + "\n\n" + F(2), {1, 2}},
      {F(1) + F(2), {1, 2}},
      {F(1) + "\r\n\r\n" + F(2), {1}},
      {F(1) + F(2) + F(3).substr(0, F(3).size() - 1), {1, 2}},  // third frame cut short
      {F(1) + F(2) + "garbage", {1, 2}},
      {F(1) + With(F(2), "Accuracy 8", "Accuracy 5"), {1}},
      {F(1) + "\r\n", {1}},
      {"", {}},
      // Frames larger than a read ahead: their joints are found all the same.
      {F(1, 100, 30) + "\r\n" + F(2, 100, 30) + F(3, 100, 30), {1, 2, 3}},
      {F(1, 100, 30) + "\r\n\r\n" + F(2, 100, 30), {1}},
  };
  for (const auto& c : cases) {
    FieldSeries s;
    QString error;
    const QString path = Write(c.bytes);
    ASSERT_TRUE(s.open(path, &error)) << error.toStdString();
    EXPECT_EQ(Steps(s), c.steps) << c.bytes;
    EXPECT_EQ(s.path, path);
    EXPECT_TRUE(error.isEmpty());
  }

  // When the first frame itself fails, open fails and reports that frame's error. It also clears
  // path and entries, even a stale path set beforehand. A leading CR LF counts as such a failure.
  const struct {
    std::string bytes;
    const char* error;
  } failures[] = {
      {"#QOR_GraphicsOutputFieldFile", "bad data file"},
      {"\r\n" + F(1), "bad data file"},
      {With(F(1), "nY 2", "nY 1"), "bad data file nY = 1 < 2"},
      {F(1).substr(0, F(1).size() - 3), "when read data file"},
  };
  for (const auto& c : failures) {
    FieldSeries s;
    s.path = "stale";
    QString error;
    EXPECT_FALSE(s.open(Write(c.bytes), &error)) << c.bytes;
    EXPECT_EQ(error, c.error);
    EXPECT_TRUE(s.path.isEmpty());
    EXPECT_TRUE(s.entries.empty());
  }

  FieldSeries s;
  QString error;
  const QString missing = dir.filePath("missing.ex");
  // A missing file fails with its path in braces.
  EXPECT_FALSE(s.open(missing, &error));
  EXPECT_EQ(error, QString("can't open data file {%1}").arg(missing));
}

// Frames whose headers all differ (another origin each): one layout per kind up to the bound an
// entry can name, and there the index ends with the frames found so far.
TEST_F(FieldSeriesTest, HeadersOfEveryKindEndTheIndexAtItsBound) {
  std::string all;
  size_t beyond = 0;  // where the 257th frame begins
  // Frame k gets Xmin k, so every header is a new layout. At k = 256 the loop records where the
  // first frame past the bound begins.
  for (int k = 0; k < 300; ++k) {
    if (k == 256) beyond = all.size();
    all += With(F(k), "Xmin -0.002", "Xmin " + std::to_string(k));
  }
  FieldSeries s;
  QString error;
  ASSERT_TRUE(s.open(Write(all), &error)) << error.toStdString();
  // 256 entries and layouts are kept, full is set, and stop records HeaderKinds at the offset of
  // frame 256. Xmin 255 is stored as written.
  EXPECT_EQ(s.entries.size(), 256u);
  EXPECT_EQ(s.layouts.size(), 256u);
  EXPECT_TRUE(s.full);
  EXPECT_EQ(s.header(255).Xmin, 255);
  EXPECT_EQ(s.header(255).nT, 255);
  EXPECT_EQ(s.stop.kind, FieldSeries::Stop::HeaderKinds);
  EXPECT_EQ(s.stop.offset, (qint64)beyond);
}

// The frame bound, set small: a longer series is indexed up to it and says so; one within it is
// not marked.
TEST_F(FieldSeriesTest, TheFrameBoundEndsTheIndex) {
  struct Bound {
    // The destructor restores the default bound even when an ASSERT leaves the test early.
    ~Bound() { FieldSeries::setMaxFramesForTest(0); }
  } restore;
  FieldSeries::setMaxFramesForTest(5);
  std::string all;
  // All eight frames have the same size, so all.size() / 8 * frames cuts exactly after that many
  // frames.
  for (int k = 0; k < 8; ++k) all += F(k);
  const struct {
    int frames;
    size_t indexed;
    bool full;
  } cases[] = {{8, 5, true}, {5, 5, false}, {4, 4, false}};
  // With the bound at 5, eight frames are cut to five with full set and stop FrameCap. Exactly
  // five, or fewer, are indexed whole with stop None.
  for (const auto& c : cases) {
    FieldSeries s;
    QString error;
    ASSERT_TRUE(s.open(Write(all.substr(0, all.size() / 8 * c.frames)), &error)) << error.toStdString();
    EXPECT_EQ(s.entries.size(), c.indexed) << c.frames;
    EXPECT_EQ(s.full, c.full) << c.frames;
    EXPECT_EQ(s.stop.kind, c.full ? FieldSeries::Stop::FrameCap : FieldSeries::Stop::None) << c.frames;
  }
  // Zero restores kMaxFrames.
  FieldSeries::setMaxFramesForTest(0);
  EXPECT_EQ(FieldSeries::maxFrames(), FieldSeries::kMaxFrames);
}

TEST_F(FieldSeriesTest, SingleFrameFile) {
  FieldFrame f;
  QString error;
  // Only the first of two frames is read. An empty file gives "no frame 0", unlike readFieldFrame
  // below, which reports "bad data file" for an empty file.
  ASSERT_TRUE(readFieldFile(Write(F(9) + F(10)), &f, &error)) << error.toStdString();
  EXPECT_EQ(f.nT, 9);
  EXPECT_EQ(f.values.size(), 6u);
  EXPECT_FALSE(readFieldFile(Write(""), &f, &error));
  EXPECT_EQ(error, "no frame 0");
}

// A single frame is read header first and then only as far as its header declares: a frame
// followed by a gigabyte of zeros (a sparse file) or a header that declares a huge grid costs
// the header and at most the frame's own values.
TEST_F(FieldSeriesTest, ASingleFrameIsReadOnlyToWhatItsHeaderDeclares) {
  // For the 3 × 2 double frame this is 50 bytes.
  const qint64 frameBlock = fieldDataBytes(parsedHeader(F(1)));
  const struct {
    std::string bytes;
    qint64 sparseSize;  // the file is then extended with zeros to this size
    const char* error;  // nullptr: the frame is read
  } cases[] = {
      {F(1), 1LL << 30, nullptr},
      {F(1) + "\r\n" + F(2), 0, nullptr},
      {With(With(FrameHeader(3, 2), "nX 3", "nX 2000000000"), "nY 2", "nY 2000000000"), 1LL << 30,
       "when read data file"},
      {F(1).substr(0, F(1).size() - 1), 0, "when read data file"},
      {std::string(), 1LL << 30, "bad data file"},
  };
  for (const auto& c : cases) {
    const QString path = Write(c.bytes);
    // Resizing pads the file with zeros up to sparseSize.
    if (c.sparseSize) ASSERT_TRUE(QFile(path).resize(c.sparseSize));
    QorUserFileDevice file;
    ASSERT_TRUE(file.Open(path, -1));
    FieldFrame f;
    QString error;
    std::vector<double> exact;
    // The 2000000000 × 2000000000 grid declares far more than the file holds and fails as a short
    // read. Zeros after an empty prefix are not a header.
    EXPECT_EQ(readFieldFrame(&file, &f, &error, &exact), c.error == nullptr) << error.toStdString();
    if (c.error) {
      EXPECT_EQ(error, c.error);
    } else {
      EXPECT_EQ(f.nT, 1);
      EXPECT_EQ(exact, Values(3, 2, 100));
    }
    // The device reads ahead at most one buffer of 16 KB.
    EXPECT_LE(file.BytesRead(), kFieldHeaderBytes + frameBlock + 16384) << c.sparseSize;
  }
}

}  // namespace
