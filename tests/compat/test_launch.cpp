/*
 * Tests the launch layer that maps Windows-style program names to executables in a folder, splits
 * command lines by Windows quoting rules and starts processes through QorCreateProcess. The name
 * tests create empty files named like the suite's programs in a temporary folder, so resolveIn has
 * real neighbours to find. The start tests run a probe program that, as the expected output shows,
 * writes its working directory, the QOR_PROBE_MARK value and its arguments after the first into
 * the file named by its first argument. waitForFile and readLines then collect that file.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "launch.h"
#include "test_folders.h"

namespace {
// Binary mode keeps any '\r' in the lines; a missing file gives an empty vector.
std::vector<std::string> readLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// Polls every 10 ms and gives up after 60 s, so a probe that never starts fails the caller's
// ASSERT instead of hanging the run.
bool waitForFile(const QString& path) {
  QElapsedTimer t;
  t.start();
  while (!QFile::exists(path)) {
    if (t.elapsed() > 60000) return false;
    QThread::msleep(10);
  }
  return true;
}

// Opening write-only creates the file empty; it is closed when f leaves scope.
void touch(const QString& path) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}
}  // namespace

// Lookup ignores letter case and a trailing ".exe", maps the old names through one alias table,
// and returns names with no match unchanged.
TEST(Launch, SuiteNamesResolveThroughOneTable) {
  qortest::TempDir dir;
  const std::string folder = dir.path().toStdString() + "/";
  for (const char* exe : {"halvix", "lamvex_x", "lamvex_h", "QuzDesigner", "qorzeb"}) touch(dir.path() + "/" + exe);

  struct Case {
    const char* name;
    std::string expected;
  } cases[] = {
      {"VELDOR.EXE", folder + "halvix"},
      {"Veldor.exe", folder + "halvix"},
      {"Halvix.exe", folder + "halvix"},
      {"qor_kvx.exe", folder + "lamvex_x"},
      {"QOR_KVH", folder + "lamvex_h"},
      {"QuzDesigner.exe", folder + "QuzDesigner"},
      {"QORZEB.EXE", folder + "qorzeb"},
      // Not beside us: passed on exactly as given.
      {"QORMARVO.EXE", "QORMARVO.EXE"},
      {"notepad.exe", "notepad.exe"},
      {"", ""},
      // A full path to a missing program resolves to its neighbour of the same name.
      {"C:\\Program Files\\QOR\\VELDOR.EXE", folder + "halvix"},
      {"/opt/old/lamvex_x.exe", folder + "lamvex_x"},
  };
  // Streaming the name labels a failing case.
  for (const Case& c : cases) EXPECT_EQ(qorlaunch::resolveIn(c.name, folder), c.expected) << c.name;

  // A full path to an existing program stays, even when a neighbour has the same name.
  qortest::TempDir other;
  touch(other.path() + "/halvix");
  const std::string own = other.path().toStdString() + "/halvix";
  // This path exists, so it is kept even though the folder also has a halvix.
  EXPECT_EQ(qorlaunch::resolveIn(own, folder), own);
  // suiteExecutable needs no folder: "LabGen.EXE" lowers to "labgen", while anything after ".exe"
  // gives "".
  EXPECT_EQ(qorlaunch::suiteExecutable("LabGen.EXE"), "labgen");
  EXPECT_EQ(qorlaunch::suiteExecutable("labgen.exe.bak"), "");
}

// Whitespace runs separate arguments, quotes group them, backslashes stay literal unless they
// precede a quote, and an unterminated quote runs to the end.
TEST(Launch, CommandLinesSplitLikeWindowsArguments) {
  struct Case {
    const char* line;
    std::vector<std::string> args;
  } cases[] = {
      {"  prog a  b\t c ", {"prog", "a", "b", "c"}},
      {"\"C:\\Program Files\\x.exe\" \"my file.dat\"", {"C:\\Program Files\\x.exe", "my file.dat"}},
      {"p \"Задача 1.quz\" -Arb", {"p", "Задача 1.quz", "-Arb"}},
      {"p a\\\\b \"c\\\"d\" \"\" e\"f g\"h", {"p", "a\\\\b", "c\"d", "", "ef gh"}},
      {"p \"x\"\"y\"", {"p", "x\"y"}},
      {"p \"unterminated arg", {"p", "unterminated arg"}},
  };
  for (const Case& c : cases) EXPECT_EQ(qorlaunch::splitCommandLine(c.line), c.args) << c.line;
}

TEST(Launch, StartsTheProbeWithQuotedArgumentsAndNoShell) {
  qortest::TempDir dir;
  const std::string out = dir.path().toStdString() + "/out.txt";
  const std::string work = dir.path().toStdString() + "/рабочая папка";
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(work)));

  // A bare name with a Windows extension resolves to the probe beside the test program.
  std::string line = "  QOR_LAUNCH_PROBE.EXE \"" + out + "\" \"файл с пробелами.dat\" plain '$(touch x)' ;|&";
  // QorCreateProcess takes a writable char*, so a copy lets the test check afterwards that it was
  // left untouched.
  std::vector<char> buffer(line.begin(), line.end());
  buffer.push_back(0);
  const std::string before(buffer.data());
  // Name=value pairs each end in NUL; the literal's own terminator adds the final NUL that closes
  // the block.
  const char env[] = "QOR_PROBE_MARK=from env block\0OTHER=1\0";
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(QorCreateProcess(nullptr, buffer.data(), nullptr, nullptr, 0, 0, (void*)env, work.c_str(), &si, &pi));
  EXPECT_EQ(std::string(buffer.data()), before);  // the caller's buffer is not written
  EXPECT_NE(pi.hProcess, nullptr);
  EXPECT_NE(pi.dwProcessId, 0u);
  EXPECT_TRUE(CloseHandle(pi.hProcess));
  ASSERT_TRUE(waitForFile(QString::fromStdString(out)));
  // "'$(touch" and "x)'" arrive as two plain arguments, which shows that no shell interpreted the
  // line.
  EXPECT_EQ(readLines(out),
            (std::vector<std::string>{work, "from env block", "файл с пробелами.dat", "plain", "'$(touch", "x)'", ";|&"}));
  // A shell would have run touch in the working directory and created this file.
  EXPECT_FALSE(QFile::exists(QString::fromStdString(work + "/x")));
}

TEST(Launch, ExplicitApplicationNameAndFailures) {
  qortest::TempDir dir;
  const std::string out = dir.path().toStdString() + "/out.txt";
  const std::string probe = QOR_TEST_BIN_DIR "/qor_launch_probe";
  // With an application name the line is not rewritten; its first token is the program's own name.
  std::string line = "ignored-name " + out + " one";
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(QorCreateProcess(probe.c_str(), &line[0], nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, &pi));
  ASSERT_TRUE(waitForFile(QString::fromStdString(out)));
  // Only the last line is checked, since the inherited directory and environment vary.
  EXPECT_EQ(readLines(out).back(), "one");

  // A quoted full path to a missing program is not replaced by a neighbour and fails.
  std::string missing = "\"/nonexistent/folder/prog\" x";
  EXPECT_FALSE(QorCreateProcess(nullptr, &missing[0], nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, &pi));
  std::string blank = "   ";
  EXPECT_FALSE(QorCreateProcess(nullptr, &blank[0], nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, &pi));
  EXPECT_EQ(QorResolveProgramName(nullptr), "");
  // A mixed-case name with ".exe" resolves to the probe in the test binary folder.
  EXPECT_EQ(QorResolveProgramName("Qor_Launch_Probe.exe"), probe);
}
