// ".sig" signal files: the name in the port's amplitude text, the table and its look-up.
#include <cmath>

#include "media_fixture.h"
#include "signal_file.h"
#include "test_folders.h"

// Each amplitude here is either a file name or not one at all, so the expected results are only 1
// or 0 and no case may set an error. A name without any "." gets ".sig" appended, one with a "."
// anywhere is kept as written, and a backslash is turned into a "/" under the task folder.
TEST(SignalFileName, NamesResolveInsideTheTaskFolder) {
  struct Case {
    const char* amplitude;
    int result;
    const char* path;
  } cases[] = {
      {"[pulse]", 1, "/run/pulse.sig"},
      {"[pulse.txt]", 1, "/run/pulse.txt"},
      {"[pulse]*2+3", 1, "/run/pulse.sig"},        // text after the bracket is ignored
      {"[sig\\pulse]", 1, "/run/sig/pulse.sig"},   // written on Windows: a subfolder
      {"[sub/a.b/pulse]", 1, "/run/sub/a.b/pulse"},  // a "." anywhere keeps the name as it is
      {"1.0", 0, ""},
      {"", 0, ""},
      {" [pulse]", 0, ""},                          // only a leading bracket names a file
  };
  for (const Case& c : cases) {
    CQorLibError e;
    CString path;
    // The task folder "/run" and block 3 are fixed, so every expected path starts with "/run/".
    EXPECT_EQ(QorSignalFileName(c.amplitude, "/run", 3, path, e), c.result) << c.amplitude;
    EXPECT_STREQ(path, c.path) << c.amplitude;
    EXPECT_EQ(e.IsError(), 0) << c.amplitude;
  }
}

// Both refusals return -1 and leave their reason in the error object.
TEST(SignalFileName, RefusesNamesOutsideTheTaskFolderAndOpenBrackets) {
  // The refused names are a drive letter, an absolute path, a parent step at the start, a parent
  // step that climbs out from inside a subfolder, and a leading backslash.
  for (const char* amplitude : {"[E:\\s\\pulse]", "[/etc/passwd]", "[../pulse]", "[sub/../../x.sig]", "[\\pulse]"}) {
    CQorLibError e;
    CString path;
    EXPECT_EQ(QorSignalFileName(amplitude, "/run", 3, path, e), -1) << amplitude;
    EXPECT_NE(std::string(e.GetErrorMessage()).find("must be in the task folder"), std::string::npos) << amplitude;
  }
  CQorLibError e;
  CString path;
  // An unclosed bracket gets its own message, which quotes the whole expression and the block
  // number.
  EXPECT_EQ(QorSignalFileName("[pulse", "/run", 3, path, e), -1);
  EXPECT_STREQ(e.GetErrorMessage(), "missing ] or bad [ in signal expression {[pulse} for block 3");
}

class SignalFile : public ::testing::Test {
 protected:
  qortest::TempDir dir;
  // Every call rewrites the same "s.sig" in the fixture's temporary folder and returns its full
  // path.
  std::string Write(const std::string& text) {
    std::string p = dir.path().toStdString() + "/s.sig";
    WriteText(p, text);
    return p;
  }
};

TEST_F(SignalFile, ReadsPointsNotesAndTheLastFrequencyList) {
  // The file mixes CRLF and LF line ends, "!" and "#" note lines, a blank line and a text line.
  // Only the number pairs become points. Of the two "#FREQ" lines, only the text of the later one
  // is kept.
  std::string p = Write("! made by hand\r\n#FREQ 1 2\r\n# time value\r\n\r\n0 0\r\nheader text\r\n1 2.5\n#FREQ 3 4 5\r\n3 -1\n");
  CQorLibError e;
  CQorSignalTable t;
  ASSERT_TRUE(QorReadSignalFile(p.c_str(), 2, t, e)) << e.GetErrorMessage();
  EXPECT_EQ(t.time, (std::vector<double>{0, 1, 3}));
  EXPECT_EQ(t.value, (std::vector<double>{0, 2.5, -1}));
  // The frequency list keeps everything after "#FREQ", including the leading space.
  EXPECT_STREQ(t.freqList, " 3 4 5");
}

TEST_F(SignalFile, RefusesShortAndNonRisingTables) {
  CQorLibError e;
  CQorSignalTable t;
  // A single point is refused even though the file has a frequency list.
  std::string p = Write("! note\n\n#FREQ 1 2\n5 1\n");
  EXPECT_FALSE(QorReadSignalFile(p.c_str(), 4, t, e));
  EXPECT_EQ(std::string(e.GetErrorMessage()), "signal file {" + p + "} for block 4 has less than 2 points");

  e.Clear();
  p = Write("#FREQ 1\n0 0\n! note\n1 1\n1 2\n2 0\n");  // lines are counted with notes, from 1
  EXPECT_FALSE(QorReadSignalFile(p.c_str(), 4, t, e));
  EXPECT_EQ(std::string(e.GetErrorMessage()), "time is not increasing in signal file {" + p + "} at line 5");
  EXPECT_TRUE(t.time.empty());
  EXPECT_STREQ(t.freqList, "");

  e.Clear();
  std::string missing = dir.path().toStdString() + "/none.sig";
  EXPECT_FALSE(QorReadSignalFile(missing.c_str(), 4, t, e));
  EXPECT_EQ(std::string(e.GetErrorMessage()), "can not open signal file {" + missing + "} for block 4");
}

// Values are linear between points. At 3 the value lies halfway from -10 at 2 to 30 at 4, giving
// 10. Anything before the first time or after the last, even by 1e-12, gives 0.
TEST(SignalValue, InterpolatesInsideAndIsZeroOutside) {
  const double t[] = {0, 1, 2, 4};
  const double v[] = {0, 10, -10, 30};
  struct Case {
    double u, value;
  } cases[] = {{-1e-12, 0}, {0, 0}, {0.25, 2.5}, {1, 10}, {1.5, 0}, {3, 10}, {4, 30}, {4 + 1e-9, 0}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(QorSignalValue(t, v, 4, c.u), c.value) << c.u;
  // A table of one point gives 0 even at its own time.
  EXPECT_EQ(QorSignalValue(t, v, 1, 0.0), 0.0);
}

// False means the phase text is blank or a single zero. Any other text returns true, including
// "0+1" and "0 1".
TEST(SignalPhase, OnlyBlankOrZeroIsSilentlyUnused) {
  for (const char* s : {"", "  ", "0", " 0 ", "0.0\t", "-0"}) EXPECT_FALSE(QorSignalPhaseIgnored(s)) << s;
  for (const char* s : {"90", "a", "0+1", "0 1", "pi"}) EXPECT_TRUE(QorSignalPhaseIgnored(s)) << s;
}
