// Reading one S-matrix element over frequency from the suite's ".s" files and from the
// S-parameter exports of HFSS and CST.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>


#include "s_remt.h"
#include "test_folders.h"
#include "user_file.h"

namespace {

typedef void (*Reader)(int*, int*, int*, int*, CString, _complex**, double**, int*);

struct Selectors {
  int in1, mod1, in2, mod2;
  bool operator==(const Selectors& o) const {
    return in1 == o.in1 && mod1 == o.mod1 && in2 == o.in2 && mod2 == o.mod2;
  }
};

std::ostream& operator<<(std::ostream& os, const Selectors& s) {
  return os << "(" << s.in1 << "," << s.mod1 << ";" << s.in2 << "," << s.mod2 << ")";
}

struct ReadResult {
  int count = -2;
  Selectors sel{};
  std::vector<double> x;
  std::vector<_complex> v;
};

// Runs one reader and copies its arrays; the reader must never hand over arrays with a count
// below 1, nor leave them empty with a positive count.
ReadResult run(Reader reader, const std::string& path, Selectors sel) {
  ReadResult r;
  _complex* values = nullptr;
  double* x = nullptr;
  reader(&sel.in1, &sel.mod1, &sel.in2, &sel.mod2, CString(path.c_str()), &values, &x, &r.count);
  r.sel = sel;
  if (r.count < 1) {
    EXPECT_EQ(nullptr, values);
    EXPECT_EQ(nullptr, x);
  } else {
    EXPECT_NE(nullptr, values);
    EXPECT_NE(nullptr, x);
    r.x.assign(x, x + r.count);
    r.v.assign(values, values + r.count);
  }
  Free_S_matrix_element(&values, &x);
  return r;
}

std::string dataFile(const char* name) { return std::string(QOR_TEST_DATA_DIR) + "/" + name; }

class SParamTest : public ::testing::Test {
 protected:
  qortest::TempDir dir;
  std::string write(const std::string& name, const std::string& bytes) {
    const std::string p = dir.filePath(QString::fromStdString(name)).toStdString();
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  // A suite ".s" file: one matrix per frequency, element e = (f + 1) * 10 + e + i * e; the
  // modes of the ports per frequency (the last entry serves the remaining frequencies).
  std::string writeS(const std::string& name, const std::vector<int>& modes, const std::vector<double>& freqs) {
    return writeS(name, std::vector<std::vector<int>>{modes}, freqs);
  }
  std::string writeS(const std::string& name, const std::vector<std::vector<int>>& modesPerFrequency,
                     const std::vector<double>& freqs) {
    const std::string p = dir.filePath(QString::fromStdString(name)).toStdString();
    std::lock_guard<std::recursive_mutex> lock(QorSMatrixMutex());
    std::string title = "title", source = "source";
    S_INDEX index{&title[0], &source[0], 0, 0, 0};
    EXPECT_EQ(0, set_frq_nf((int)freqs.size()));
    for (size_t f = 0; f < freqs.size(); ++f) set_frq_element(freqs[f], (int)f);
    for (size_t f = 0; f < freqs.size(); ++f) {
      const std::vector<int>& modes = modesPerFrequency[std::min(f, modesPerFrequency.size() - 1)];
      INPUT_DATA d{};
      d.nInput = (short)modes.size();
      for (size_t i = 0; i < modes.size(); ++i) {
        d.nMode[i] = (short)modes[i];
        d.nSize = (short)(d.nSize + modes[i]);
      }
      std::vector<_complex> m((size_t)d.nSize * d.nSize);
      for (size_t e = 0; e < m.size(); ++e) m[e] = _complex{(f + 1) * 10.0 + e, 1.0 * e};
      set_current_frq_num((int)f);
      EXPECT_EQ(0, save_S_matrix(m.data(), &d, p.c_str(), &index, 0));
    }
    return p;
  }
};

const char kHfssHeader[] =
    "! export\n!BEGIN EXCITATION_MAPS\n! a -> P1M1\n! b -> P2M1\n!END EXCITATION_MAPS\n";
const char kCstHeader[] = "f WavePort1(1):Mode(1) WavePort2(1):Mode(1)\nmagnitude phase\n";

// ---- label parsing ----

TEST(ChooseStringTest, ReadsBothNumbersAndEndsTheLineAtTheSecondKey) {
  char line[] = "! map -> P12M3 rest";
  int a = -7, b = -7;
  EXPECT_EQ(1, ChooseString(line, "-> P", "M", &a, &b));
  EXPECT_EQ(12, a);
  EXPECT_EQ(3, b);
  EXPECT_STREQ("! map -> P12", line);

  // A missing key changes nothing; an unreadable number keeps its target.
  char missing[] = "! map -> P12 no mode";
  a = b = -7;
  EXPECT_EQ(0, ChooseString(missing, "-> P", "M", &a, &b));
  EXPECT_EQ(-7, a);
  EXPECT_STREQ("! map -> P12 no mode", missing);
  char bad[] = "-> PxM4";
  EXPECT_EQ(1, ChooseString(bad, "-> P", "M", &a, &b));
  EXPECT_EQ(-7, a);
  EXPECT_EQ(4, b);
}

TEST(ChooseStringTest, WalksTheLabelsOfALine) {
  char line[] = "f WavePort1(1):Mode(2) S WavePort3(1):Mode(1) end";
  int a = 0, b = 0;
  char* rest = ChooseString1(line, "WavePort", "):Mode(", &a, &b);
  ASSERT_NE(nullptr, rest);
  EXPECT_EQ(1, a);
  EXPECT_EQ(2, b);
  rest = ChooseString1(rest, "WavePort", "):Mode(", &a, &b);
  ASSERT_NE(nullptr, rest);
  EXPECT_EQ(3, a);
  EXPECT_EQ(1, b);
  EXPECT_STREQ("1) end", rest);
  EXPECT_EQ(nullptr, ChooseString1(rest, "WavePort", "):Mode(", &a, &b));
}

// ---- the suite's own file ----

TEST_F(SParamTest, SuiteFileElementsAndSelectorLimits) {
  const std::string s = writeS("two.s", {1, 1}, {1e9, 2e9});
  struct Case {
    Selectors in, out;
    int element;
  } cases[] = {
      {{2, 1, 1, 1}, {2, 1, 1, 1}, 2},  // row 1, column 0
      {{1, 1, 2, 1}, {1, 1, 2, 1}, 1},
      {{9, 1, 2, 1}, {2, 1, 2, 1}, 3},  // port lowered to the last one
      {{0, 0, 0, -3}, {1, 1, 1, 1}, 0},
      {{2147483647, 1, 2147483647, 1}, {2, 1, 2, 1}, 3},  // lowered before any arithmetic on them
  };
  for (const Case& c : cases) {
    ReadResult r = run(read_S_matrix_element, s, c.in);
    ASSERT_EQ(2, r.count) << c.in;
    EXPECT_EQ(c.out, r.sel);
    EXPECT_EQ((std::vector<double>{1e9, 2e9}), r.x);
    for (int f = 0; f < 2; ++f) {
      EXPECT_EQ((f + 1) * 10.0 + c.element, r.v[f].x) << c.in;
      EXPECT_EQ(1.0 * c.element, r.v[f].y) << c.in;
    }
  }
}

TEST_F(SParamTest, SuiteFileWithSeveralModesIndexesByPortThenMode) {
  // Port 1 one mode, port 2 two modes: rows and columns (1,1) (2,1) (2,2), M = 3.
  const std::string s = writeS("modes.s", {1, 2}, {3e9});
  ReadResult r = run(read_S_matrix_element_QOR, s, {2, 2, 2, 1});
  ASSERT_EQ(1, r.count);
  EXPECT_EQ(10.0 + 2 * 3 + 1, r.v[0].x);
  EXPECT_EQ(3e9, r.x[0]);

  // A mode the port lacks yields no points; the modes are not lowered.
  r = run(read_S_matrix_element_QOR, s, {1, 2, 1, 1});
  EXPECT_EQ(-1, r.count);
  EXPECT_EQ(-1, run(read_S_matrix_element, s, {1, 2, 1, 1}).count);
}

TEST_F(SParamTest, SuiteFileSkipsFrequenciesThatLackTheElement) {
  // Port 2 has two modes at 1 and 3 GHz but one at 2 GHz; each matrix is indexed with its own sizes.
  const std::string s = writeS("mixed.s", {{1, 2}, {1, 1}, {1, 2}}, {1e9, 2e9, 3e9});
  ReadResult r = run(read_S_matrix_element_QOR, s, {2, 2, 1, 1});
  ASSERT_EQ(2, r.count);
  EXPECT_EQ((std::vector<double>{1e9, 3e9}), r.x);
  EXPECT_EQ(10.0 + 2 * 3, r.v[0].x);
  EXPECT_EQ(30.0 + 2 * 3, r.v[1].x);
  r = run(read_S_matrix_element_QOR, s, {2, 1, 2, 1});
  ASSERT_EQ(3, r.count);
  EXPECT_EQ(20.0 + 3, r.v[1].x);  // row 1, column 1 of the 2 x 2 matrix
  EXPECT_EQ(30.0 + 4, r.v[2].x);  // row 1, column 1 of the 3 x 3 matrix
}

// ---- HFSS export ----

TEST_F(SParamTest, HfssExportSelectsTheElementAndScalesGigahertz) {
  const std::string p = dataFile("hfss_3x3.sp");
  struct Case {
    Selectors in, out;
    double re;  // the fixture's pair at row r, column c is (0.rc, -0.rc) + 1 at the second frequency
  } cases[] = {
      {{1, 1, 1, 1}, {1, 1, 1, 1}, 0.11},
      {{2, 1, 1, 1}, {2, 1, 1, 1}, 0.21},
      {{2, 2, 2, 1}, {2, 2, 2, 1}, 0.32},
      {{9, 5, 0, 3}, {2, 2, 1, 1}, 0.31},  // modes lowered to the port's last mode, unlike ".s" files
      {{1, 2, 2, 9}, {1, 1, 2, 2}, 0.13},
  };
  for (const Case& c : cases) {
    ReadResult r = run(read_S_matrix_element, p, c.in);
    ASSERT_EQ(2, r.count) << c.in;
    EXPECT_EQ(c.out, r.sel);
    EXPECT_EQ((std::vector<double>{1.5e9, 2e9}), r.x);
    EXPECT_DOUBLE_EQ(c.re, r.v[0].x) << c.in;
    EXPECT_DOUBLE_EQ(-c.re, r.v[0].y) << c.in;
    EXPECT_DOUBLE_EQ(1 + c.re, r.v[1].x) << c.in;
    EXPECT_DOUBLE_EQ(-1 - c.re, r.v[1].y) << c.in;
  }
  // The same file is no CST export.
  EXPECT_EQ(-1, run(read_S_matrix_element_CST, p, {1, 1, 1, 1}).count);
}

TEST_F(SParamTest, HfssExportsThatFail) {
  struct Case {
    const char* what;
    std::string text;
    Selectors sel;
    int count;
  } cases[] = {
      {"no end-of-header line", "! a -> P1M1\n1.0 0.5 0.5\n", {1, 1, 1, 1}, -1},
      {"incomplete last row", std::string(kHfssHeader) + "1 1 1 1 1 1 1 1 1\n2 1 1 1 1 1 1 1\n", {1, 1, 1, 1}, -1},
      {"no frequencies", kHfssHeader, {1, 1, 1, 1}, 0},
      {"no excitation map", "!END EXCITATION_MAPS\n1 1 1\n", {1, 1, 1, 1}, -1},
      {"port 0 in the last map line", "! a -> P0M1\n!END EXCITATION_MAPS\n1 1 1\n", {1, 1, 1, 1}, -1},
      {"row pair absent from the map",
       "! a -> P1M2\n! b -> P2M1\n!END EXCITATION_MAPS\n1 1 1 1 1 1 1 1 1\n", {1, 1, 1, 1}, -1},
      {"text where a number belongs", std::string(kHfssHeader) + "1 1 1 1 1 1 1 x 1\n", {2, 1, 2, 1}, -1},
  };
  for (const Case& c : cases) {
    const std::string p = write("h.sp", c.text);
    EXPECT_EQ(c.count, run(read_S_matrix_element_HFSS, p, c.sel).count) << c.what;
    EXPECT_EQ(-1, run(read_S_matrix_element, p, c.sel).count) << c.what;
  }
}

TEST_F(SParamTest, HfssExportWithWindowsLineBreaksAndLaterEqualMapLine) {
  // A later equal map line replaces the earlier one as the element's row and column.
  const std::string p = write("crlf.sp",
                              "!BEGIN\r\n! a -> P1M1\r\n! b -> P2M1\r\n! c -> P1M1\r\n!END EXCITATION_MAPS\r\n"
                              "0.25\r\n 1 0 2 0 3 0\r\n 4 0 5 0 6 0\r\n 7 0 8 0 9 -0.5\r\n");
  ReadResult r = run(read_S_matrix_element, p, {1, 1, 1, 1});
  ASSERT_EQ(1, r.count);
  EXPECT_EQ(0.25e9, r.x[0]);
  EXPECT_EQ(9, r.v[0].x);
  EXPECT_EQ(-0.5, r.v[0].y);
}

TEST_F(SParamTest, TouchstoneOptionLineOrderCommentsAndNoiseData) {
  // A two-port export: S11, S21, S12, S22 on each line, as Touchstone lists a two-port.
  const std::string maps = "!BEGIN EXCITATION_MAPS\n! a -> P1M1\n! b -> P2M1\n!END EXCITATION_MAPS\n";
  struct Case {
    const char* what;
    std::string option;
    double unit;
    _complex s21;  // from the pair (2, 90) of the first line
    double s12;    // from the pair (3, 0)
  } cases[] = {
      {"real and imaginary, MHz", "# MHz S RI R 50\n", 1e6, {2, 90}, 3},
      {"magnitude and angle", "# GHZ S MA R 50\n", 1e9, {0, 2}, 3},
      {"dB and angle", "# khz s db r 50\n", 1e3, {0, std::pow(10.0, 2 / 20.0)}, std::pow(10.0, 3 / 20.0)},
      {"Touchstone's defaults", "#\n", 1e9, {0, 2}, 3},
  };
  for (const Case& c : cases) {
    const std::string p = write("t.s2p", "! export\n" + c.option + maps +
                                             "1 0.5 0 2 90 3 0 4 0 ! S11 S21 S12 S22\n"
                                             "! a comment between the rows\n"
                                             "2 0.5 0 2 90 3 0 4 0\n"
                                             "! noise parameters\n1 1.5 0.3 20 0.4\n2 1.6 0.3 25 0.4\n\n\n");
    ReadResult r = run(read_S_matrix_element, p, {2, 1, 1, 1});
    ASSERT_EQ(2, r.count) << c.what;
    EXPECT_EQ((std::vector<double>{c.unit, 2 * c.unit}), r.x) << c.what;
    EXPECT_NEAR(c.s21.x, r.v[0].x, 1e-12) << c.what;
    EXPECT_NEAR(c.s21.y, r.v[0].y, 1e-12) << c.what;
    // S12 is the third pair of the line.
    ReadResult s12 = run(read_S_matrix_element, p, {1, 1, 2, 1});
    ASSERT_EQ(2, s12.count) << c.what;
    EXPECT_NEAR(c.s12, s12.v[1].x, 1e-12) << c.what;
    EXPECT_NEAR(0, s12.v[1].y, 1e-12) << c.what;
  }
}

// ---- CST export ----

TEST_F(SParamTest, CstExportConvertsMagnitudeAndPhaseAndFrequenciesToHertz) {
  const std::string p = dataFile("cst_3x3.txt");
  ReadResult r = run(read_S_matrix_element, p, {1, 1, 1, 1});
  ASSERT_EQ(2, r.count);
  EXPECT_EQ((std::vector<double>{1.5e9, 2.0e9}), r.x);  // "Frequency / GHz"
  // 2 at 90 degrees and 2 at 180 degrees.
  EXPECT_NEAR(0, r.v[0].x, 1e-11);
  EXPECT_NEAR(2, r.v[0].y, 1e-12);
  EXPECT_NEAR(-2, r.v[1].x, 1e-12);
  EXPECT_NEAR(0, r.v[1].y, 1e-11);

  // Last pair of the line (3 at -90 degrees), text after it skipped; modes lowered to 2.
  r = run(read_S_matrix_element, p, {2, 7, 5, 9});
  ASSERT_EQ(2, r.count);
  EXPECT_EQ((Selectors{2, 2, 2, 2}), r.sel);
  EXPECT_NEAR(0, r.v[0].x, 1e-11);
  EXPECT_NEAR(-3, r.v[0].y, 1e-12);
  EXPECT_NEAR(1, r.v[1].x, 1e-12);

  // Row (2,1), column (1,1): 0.5 at 60 degrees.
  r = run(read_S_matrix_element_CST, p, {2, 1, 1, 1});
  ASSERT_EQ(2, r.count);
  EXPECT_NEAR(0.25, r.v[1].x, 1e-12);
  EXPECT_NEAR(0.5 * std::sqrt(3.0) / 2, r.v[1].y, 1e-12);

  EXPECT_EQ(-1, run(read_S_matrix_element_HFSS, p, {1, 1, 1, 1}).count);
}

TEST_F(SParamTest, CstExportsThatFail) {
  const std::string header = kCstHeader;
  const std::string row = "1.0 1 0 2 0 3 0 4 0\n";
  struct Case {
    const char* what;
    std::string text;
    Selectors sel;
  } cases[] = {
      {"labels only", header, {1, 1, 1, 1}},
      {"no second line", "f WavePort1(1):Mode(1)", {1, 1, 1, 1}},
      {"no labels", "frequency s11\nx\n1.0 1 0\n", {1, 1, 1, 1}},
      {"frequency not a number", header + row + "GHz 1 0 2 0 3 0 4 0\n", {1, 1, 1, 1}},
      {"line ends before the selected pair", header + row + "2.0 1 0 2 0\n", {2, 1, 2, 1}},
      {"row pair absent from the labels", "f WavePort1(1):Mode(2) WavePort2(1):Mode(1)\nx\n" + row, {1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    const std::string p = write("c.txt", c.text);
    EXPECT_EQ(-1, run(read_S_matrix_element_CST, p, c.sel).count) << c.what;
    EXPECT_EQ(-1, run(read_S_matrix_element, p, c.sel).count) << c.what;
  }
  // Blank lines after the data are no frequencies; without a named unit the values stay as written.
  ReadResult blank = run(read_S_matrix_element, write("c.txt", header + row + "\n \r\n"), {1, 1, 1, 1});
  ASSERT_EQ(1, blank.count);
  EXPECT_EQ(1.0, blank.x[0]);
  // The short line still serves an element before its end.
  ReadResult r = run(read_S_matrix_element, write("c.txt", header + row + "2.0 1 0 2 0\n"), {1, 1, 2, 1});
  ASSERT_EQ(2, r.count);
  EXPECT_EQ(2, r.v[1].x);
}

TEST_F(SParamTest, CstExportWithAFirstLineLongerThanAnyBuffer) {
  // 20,000 labels (about 450,000 characters); only the first pairs are read from the data line.
  std::string first = "f";
  for (int i = 1; i <= 20000; ++i) first += " WavePort" + std::to_string(i) + "(1):Mode(1)";
  const std::string p = write("long.txt", first + "\nx\n7.5 0.5 0 0.25 180\n");
  ReadResult r = run(read_S_matrix_element, p, {1, 1, 2, 1});
  ASSERT_EQ(1, r.count);
  EXPECT_EQ(7.5, r.x[0]);
  EXPECT_NEAR(-0.25, r.v[0].x, 1e-12);
}

TEST_F(SParamTest, CstLabelScanStaysLinearOnALongFirstLine) {
  // 100,000 mode keys ahead of the only port key: a scan that searched the rest of the line for
  // the port key at every label would take minutes; a linear one takes milliseconds, far below
  // the bound on any machine.
  std::string first = "f";
  for (int i = 0; i < 100000; ++i) first += " ):Mode(1";
  first += " WavePort7(1):Mode(2)";
  const std::string p = write("keys.txt", first + "\nx\n");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(7, SMatrixElementCST_InpMax(CString(p.c_str())));
  int port = 7;
  EXPECT_EQ(2, SMatrixElementCST_ModMax(CString(p.c_str()), &port));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
}

TEST_F(SParamTest, SuiteFileBlockWithNegativeModeCountsIsAnError) {
  // Modes {-3, 5} over a 2 x 2 matrix would place the row of port 2 before the matrix.
  const std::string s = writeS("negative.s", {1, 1}, {1e9});
  std::ifstream in(s, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  const size_t modes = bytes.size() - (8 + 2 + 4 + 2 + 2 + 16 * 4 + 2) + 10;
  const char patched[4] = {(char)0xFD, (char)0xFF, 5, 0};
  bytes.replace(modes, 4, std::string(patched, 4));
  write("negative.s", bytes);
  for (Reader reader : {read_S_matrix_element_QOR, read_S_matrix_element}) {
    ReadResult r = run(reader, s, {2, 1, 2, 1});
    EXPECT_EQ(-1, r.count);
  }
  EXPECT_NE(std::string::npos, QorSMatrixLastError().find("Block 1 of S-matrix file " + s + " has -3 modes at input 1"))
      << QorSMatrixLastError();
}

// ---- entry point ----

// /proc files report size 0, and pagemap reads on for hundreds of gigabytes as a file growing
// while it is read would: each pass over the file stops at the bound on the bytes it read, the
// first that stops ends the reading (no other format is tried on it), and the element fails
// with the cause rather than with what was read.
TEST_F(SParamTest, PassesStopAtTheBoundOnTheBytesRead) {
  const long long bound = 1 << 20;
  const std::string pagemap = dir.filePath("pagemap.s").toStdString();
  ASSERT_EQ(0, ::symlink("/proc/self/pagemap", pagemap.c_str()));
  const struct {
    std::string path;
    const char* error;
  } cases[] = {{pagemap, "the file is larger than 1 MB"}, {"/proc/self/maps", ""}};
  for (const auto& c : cases) {
    Selectors sel{1, 1, 1, 1};
    _complex* values = nullptr;
    double* x = nullptr;
    int count = 0;
    const long long before = QorUserFileBytesReadInAll();
    QorReadSMatrixElement(&sel.in1, &sel.mod1, &sel.in2, &sel.mod2, CString(c.path.c_str()), &values, &x, &count,
                          bound);
    EXPECT_EQ(-1, count) << c.path;
    EXPECT_EQ(nullptr, values) << c.path;
    EXPECT_EQ(c.error, QorSMatrixSourceReadError()) << c.path;
    // One pass to the bound, and the few bytes the ".s" reader takes to see it is no ".s" file.
    EXPECT_LE(QorUserFileBytesReadInAll() - before, bound + 65536) << c.path;
  }
}

TEST_F(SParamTest, FilesOfNoFormatOrNoFileGiveNoPoints) {
  const std::string cases[] = {
      write("empty.txt", ""),
      write("text.txt", "just a note\nwith lines\nand more\n"),
      dir.filePath("missing.s").toStdString(),
      "",
  };
  for (const std::string& p : cases) {
    ReadResult r = run(read_S_matrix_element, p, {1, 1, 1, 1});
    EXPECT_EQ(-1, r.count) << p;
    EXPECT_EQ((Selectors{1, 1, 1, 1}), r.sel) << p;
  }
}

}  // namespace
