// The ".eps" grid format: writing, reading, the checks of the reading block and of a damaged header.
#include <cstring>

#include "eps_file.h"
#include "media_fixture.h"
#include "test_folders.h"

namespace {

class EpsFile : public ::testing::Test {
 protected:
  // Each test gets its own temporary folder, so the files and the file count checked below belong
  // to that test alone.
  qortest::TempDir dir;
  std::string Path(const char* name = "g.eps") { return dir.path().toStdString() + "/" + name; }

  bool Write(const std::string& path, const char* kind, int nx, int ny, CQorLibError& e) {
    CQorEpsHeader h;
    h.kind = kind;
    h.delta = 0.001;
    h.xmin = -0.002;
    h.ymin = 0.0005;
    h.nX = nx;
    h.nY = ny;
    // Each node's value is column + 0.25 x row; for example node 4 (row 1, column 1 of a 3-wide
    // grid) holds 1.25.
    return QorWriteEpsFile(path.c_str(), h, [](int k, int m) { return k + 0.25 * m; }, nullptr, 7, e);
  }

  bool Read(const std::string& path, const char* kind, double delta, CQorEpsHeader& h,
            std::vector<CQorEpsRecord>& r, CQorLibError& e) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    CQorEpsReadCheck c;
    c.kind = kind;
    c.taskDelta = delta;
    // Block 9 is the number the error messages name.
    c.block = 9;
    bool ok = QorReadEpsFile(f, path.c_str(), c, h, r, nullptr, nullptr, e);
    std::fclose(f);
    return ok;
  }

  // The header as the writer makes it, for damaged copies.
  static std::string Header(const char* kind, int nx, int ny, int np, int accuracy, const char* eol = "\r\n") {
    // Mirrors the header the writer produces, so single fields can be changed to build damaged
    // files.
    std::string s = std::string(g_szEpsSignature) + eol + "#TopologyPrimitiv " + kind + eol + "#dDelta 0.001" + eol +
                    "#Xmin 0" + eol + "#Ymin 0" + eol + "#nX " + std::to_string(nx) + eol + "#nY " +
                    std::to_string(ny) + eol + "#nPoint " + std::to_string(np) + eol + "#nAccuracy " +
                    std::to_string(accuracy) + eol + "#sNodeFormat NULL" + eol + "#sValueFormat NULL" + eol;
    return s;
  }
  // A record is 12 bytes: an 8-byte double value followed by a 4-byte node index, both in native
  // byte order.
  static std::string Record(double v, int32_t node) {
    std::string s(12, 0);
    std::memcpy(&s[0], &v, 8);
    std::memcpy(&s[8], &node, 4);
    return s;
  }
};

}  // namespace

TEST_F(EpsFile, WritesTheHeaderAndRowMajorRecordsThatReadBack) {
  CQorLibError e;
  ASSERT_TRUE(Write(Path(), "RECT_STAT_N ", 3, 2, e)) << e.GetErrorMessage();
  std::string bytes = ReadAll(Path());
  std::string header = std::string(g_szEpsSignature) +
                       "\r\n#TopologyPrimitiv RECT_STAT_N \r\n#dDelta 0.001\r\n#Xmin -0.002\r\n#Ymin 0.0005\r\n"
                       "#nX 3\r\n#nY 2\r\n#nPoint 6\r\n#nAccuracy 8\r\n#sNodeFormat NULL\r\n#sValueFormat NULL\r\n";
  ASSERT_EQ(bytes.substr(0, header.size()), header);
  // Six nodes at 12 bytes each follow the header directly, with nothing after them.
  ASSERT_EQ(bytes.size(), header.size() + 6 * 12);
  EXPECT_EQ(bytes.substr(header.size() + 4 * 12, 12), Record(1.25, 4));  // row 1, column 1

  CQorEpsHeader h;
  std::vector<CQorEpsRecord> r;
  ASSERT_TRUE(Read(Path(), "FILE_N ", 0.001, h, r, e)) << e.GetErrorMessage();
  EXPECT_EQ(h.nX, 3);
  EXPECT_EQ(h.nY, 2);
  EXPECT_DOUBLE_EQ(h.xmin, -0.002);
  ASSERT_EQ(r.size(), 6u);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(r[(size_t)i].node, i);
    // Row-major order: record i is column i % 3 and row i / 3, so i = 4 gives 1 + 0.25 = 1.25.
    EXPECT_EQ(r[(size_t)i].value, (i % 3) + 0.25 * (i / 3));
  }
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);  // no temporary file left behind
}

TEST_F(EpsFile, TheReadingKindMustMatchTheWritingKind) {
  struct Case {
    const char* written;
    const char* reader;
    bool ok;
  } cases[] = {
      {"RECT_STAT ", "FILE ", true},        {"RECT_STAT ", "FILE_N ", true},  {"RECT_STAT ", "FILE_B ", true},
      {"RECT_STAT ", "FILE_Y ", true},      {"RECT_STAT_N ", "FILE_N ", true}, {"RECT_STAT_N ", "FILE_B ", false},
      {"RECT_STAT_N ", "FILE ", false},     {"RECT_STAT_S ", "FILE ", false}, {"RECT_MOVE ", "FILE ", false},
      {"RECT_STAT_B ", "FILE_B ", true},    {"RECT_STAT_Y ", "FILE_Y ", true},
  };
  // Plain RECT_STAT is readable by every FILE kind, a suffixed kind only by its matching FILE
  // kind, and _S or MOVE grids by none.
  for (const Case& c : cases) {
    CQorLibError e;
    ASSERT_TRUE(Write(Path(), c.written, 2, 2, e));
    CQorEpsHeader h;
    std::vector<CQorEpsRecord> r;
    EXPECT_EQ(Read(Path(), c.reader, 0.001, h, r, e), c.ok) << c.written << c.reader;
    if (!c.ok) {
      EXPECT_EQ(std::string(e.GetErrorMessage()),
                "bad type of the file {" + Path() + "} for block 9 (" + c.reader + "): it holds {" + c.written +
                    "}, the block needs {" + QorEpsNeededKind(c.reader) + "} or {RECT_STAT }");
    }
  }
}

TEST_F(EpsFile, DeltaMustAgreeToOnePartInAHundredThousand) {
  CQorLibError e;
  ASSERT_TRUE(Write(Path(), "RECT_STAT ", 2, 2, e));
  CQorEpsHeader h;
  std::vector<CQorEpsRecord> r;
  // A difference of 1e-6 relative is accepted while 2e-5 is refused, which puts the limit between
  // the two.
  EXPECT_TRUE(Read(Path(), "FILE ", 0.001 * (1 + 1e-6), h, r, e));
  EXPECT_FALSE(Read(Path(), "FILE ", 0.001 * (1 + 2e-5), h, r, e));
  EXPECT_NE(std::string(e.GetErrorMessage()).find("!= {delta = 0.001} in diel.data file"), std::string::npos);
}

TEST_F(EpsFile, DamagedHeadersAndRecordsAreRefusedBeforeAllocation) {
  struct Case {
    std::string bytes;
    const char* message;  // start of the error text
  } cases[] = {
      // LF-only lines and a subset of the grid in any order read fine.
      {Header("RECT_STAT ", 4, 4, 2, 8, "\n") + Record(1, 15) + Record(2, 0), nullptr},
      {Header("RECT_STAT ", 4, 4, 1, 4) + std::string("\0\0\x80\x3f\x05\0\0\0", 8), nullptr},
      {Header("RECT_STAT ", 4, 4, 2000000000, 8) + Record(1, 0), "nPoint = 2000000000 does not fit diel.data file"},
      {Header("RECT_STAT ", 4, 4, 2, 8) + Record(1, 0) + Record(2, 16), "bad node number 16 of record 2"},
      {Header("RECT_STAT ", 4, 4, 1, 8) + Record(1, -1), "bad node number -1 of record 1"},
      {Header("RECT_STAT ", 0, 4, 1, 8), "nX = 0 < 1 for block 9"},
      {Header("RECT_STAT ", 4, 4, 0, 8), "nPoint = 0 < 1 for block 9"},
      {Header("RECT_STAT ", 4, 4, 1, 2), "nAccuracy = 2 != 4 and != 8 for block 9"},
      {Header("RECT_STAT ", 4, 4, 1, 8).replace(1, 5, "Other"), "bad {#BorixKVH"},
      {Header("RECT_STAT ", 4, 4, 1, 8).substr(0, 114), "Error when read or bad diel.data file"},
  };
  int i = 0;
  for (const Case& c : cases) {
    // Each case gets its own file, so a failure cannot come from an earlier case's bytes.
    std::string p = Path(("c" + std::to_string(i++) + ".eps").c_str());
    WriteText(p, c.bytes);
    CQorLibError e;
    CQorEpsHeader h;
    std::vector<CQorEpsRecord> r;
    // The cases give accuracy 8 with 12-byte records and accuracy 4 with 8-byte records.
    bool ok = Read(p, "FILE ", 0.001, h, r, e);
    if (!c.message) {
      EXPECT_TRUE(ok) << i << e.GetErrorMessage();
      continue;
    }
    EXPECT_FALSE(ok) << i;
    EXPECT_EQ(std::string(e.GetErrorMessage()).rfind(c.message, 0), 0u) << i << ": " << e.GetErrorMessage();
    // A refused file must leave no records behind, since the checks come before the record array
    // is filled.
    EXPECT_TRUE(r.empty());
  }
}

TEST_F(EpsFile, ACancelledOrFailedWriteKeepsThePreviousFile) {
  CQorLibError e;
  ASSERT_TRUE(Write(Path(), "RECT_STAT ", 2, 2, e));
  std::string before = ReadAll(Path());
  CQorEpsHeader h;
  h.kind = "RECT_STAT ";
  h.delta = 0.001;
  h.nX = h.nY = 50;
  int calls = 0;
  // The cancel callback returns true on its hundredth call, partway through the 2500 nodes of the
  // 50 x 50 grid.
  EXPECT_FALSE(QorWriteEpsFile(Path().c_str(), h, [](int, int) { return 1.0; }, [&] { return ++calls == 100; }, 7, e));
  EXPECT_STREQ(e.GetErrorMessage(), "User cancel calculated eps array thread in Block 7");
  // Cleared so that the next check sees only the error from the second write.
  e.Clear();
  // An expression error while writing fails the block; the half-valid grid is not kept.
  EXPECT_FALSE(QorWriteEpsFile(Path().c_str(), h,
                               [&](int k, int) {
                                 // Setting an error on the shared object from inside the value
                                 // callback is enough to fail the whole write.
                                 if (k == 3) e.PutErrorMessage("In{1/x}Division by zero");
                                 return 0.0;
                               },
                               nullptr, 7, e));
  // Both failed writes leave the earlier file byte for byte as it was.
  EXPECT_EQ(ReadAll(Path()), before);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}
