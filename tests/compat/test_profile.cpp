/*
 * Tests the INI-style profile behind CWinApp's profile methods, which is stored at
 * APPDATA/QOR_Suite_Qt/<app name>.conf. The fixture points APPDATA at a fresh temporary folder,
 * sets the application name and empties the qorprofile cache, so no test sees another's file or
 * cached values. Each write rewrites the whole file sorted, after merging keys that other writers
 * added, while reads are served from the cache. The last test runs two probe processes that write
 * at the same time and checks every snapshot it reads.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "test_folders.h"
#include "win_app.h"

namespace {
// A missing file gives an empty string, which the concurrent test treats as not yet written.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The stream truncates any existing file before writing.
void spit(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// Every test gets its own settings folder and an empty profile cache.
class Profile : public ::testing::Test {
 protected:
  // The cache is emptied after the path and name change, so the first profile access reads the new
  // location.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    base = dir.path().toStdString();
    setenv("APPDATA", base.c_str(), 1);
    CWinApp::SetAppName("ProfileTest");
    qorprofile::resetCache();
  }
  void TearDown() override { qorprofile::resetCache(); }
  std::string confPath() const { return base + "/QOR_Suite_Qt/ProfileTest.conf"; }

  qortest::TempDir dir;
  std::string base;
};
}  // namespace

// Expected: comments, lines without "=" and sections with no keys are dropped. Sections and keys
// sort by byte order: "[]" first, a space before letters, capitals before lower case. Lines end in
// "\n" with a blank line after each section.
TEST_F(Profile, RewritesTheWholeFileSortedWithoutComments) {
  QDir().mkpath(QString::fromStdString(base + "/QOR_Suite_Qt"));
  spit(confPath(),
       "; a comment\r\n"
       "orphan=1\r\n"
       "[zeta]\r\n"
       "b=2\r\n"
       "a=1\r\n"
       "no equals sign\r\n"
       "[Empty]\r\n"
       "\r\n"
       "[Alpha]\r\n"
       "AB=x\r\n"
       "A=y\r\n");
  CWinApp* app = AfxGetApp();
  EXPECT_STREQ(app->m_pszAppName, "ProfileTest");
  // Spaces around section, key and value are kept as given.
  EXPECT_TRUE(app->WriteProfileStringA(" Sp ", " k ", " v = w "));
  // A null section is the unnamed one and a null value is written as empty, so the key becomes
  // "a=b=".
  EXPECT_TRUE(app->WriteProfileStringA(nullptr, "a=b", nullptr));
  EXPECT_TRUE(app->WriteProfileStringA("zeta", "Z", "upper sorts first"));
  EXPECT_EQ(slurp(confPath()),
            "[]\n"
            "a=b=\n"
            "orphan=1\n"
            "\n"
            "[ Sp ]\n"
            " k = v = w \n"
            "\n"
            "[Alpha]\n"
            "A=y\n"
            "AB=x\n"
            "\n"
            "[zeta]\n"
            "Z=upper sorts first\n"
            "a=1\n"
            "b=2\n"
            "\n");
  // No temporary or lock file is left behind.
  QDir folder(QString::fromStdString(base + "/QOR_Suite_Qt"));
  // Hidden is included so a leftover temporary dot file would also be listed.
  EXPECT_EQ(folder.entryList(QDir::Files | QDir::Hidden), QStringList{"ProfileTest.conf"});

  // Read back through a fresh cache: a key with "=" is cut at its first "=".
  qorprofile::resetCache();
  EXPECT_STREQ(app->GetProfileStringA(" Sp ", " k ", "d"), " v = w ");
  EXPECT_STREQ(app->GetProfileStringA("", "a", "d"), "b=");
  EXPECT_STREQ(app->GetProfileStringA("", "orphan", "d"), "1");
  EXPECT_STREQ(app->GetProfileStringA("Empty", "x", nullptr), "");
  // Section names are matched case-sensitively, so "alpha" misses "[Alpha]" and the default comes
  // back.
  EXPECT_STREQ(app->GetProfileStringA("alpha", "A", "case matters"), "case matters");
}

// Parsing skips leading spaces, takes a sign and digits and stops at the first other character. No
// digits gives 0, and an empty value gives the default, as a missing key does.
TEST_F(Profile, IntegersAndLineBreaks) {
  CWinApp* app = AfxGetApp();
  struct Case {
    const char* stored;
    int expected;
  } cases[] = {{"42", 42}, {"  -17", -17}, {"12abc", 12}, {"abc", 0}, {"", 99}, {"+5", 5}};
  for (const Case& c : cases) {
    app->WriteProfileStringA("Ints", "v", c.stored);
    EXPECT_EQ(app->GetProfileIntA("Ints", "v", 99), c.expected) << c.stored;
  }
  EXPECT_EQ(app->GetProfileIntA("Ints", "missing", -3), -3);
  // INT_MIN is spelled this way because 2147483648 alone does not fit in int.
  app->WriteProfileInt("Ints", "w", -2147483647 - 1);
  EXPECT_STREQ(app->GetProfileStringA("Ints", "w", ""), "-2147483648");

  // A value with a line break is written as two lines; only the first part reads back.
  app->WriteProfileStringA("Text", "two", "first\nsecond=half");
  qorprofile::resetCache();
  EXPECT_STREQ(app->GetProfileStringA("Text", "two", ""), "first");
  EXPECT_STREQ(app->GetProfileStringA("Text", "second", ""), "half");
}

// The first access caches the file, so another writer's key stays unseen by reads. The next write
// rereads and merges, so "theirs" survives and becomes readable.
TEST_F(Profile, ReadsAreCachedButWritesMergeOtherWriters) {
  CWinApp* app = AfxGetApp();
  app->WriteProfileStringA("S", "mine", "1");
  // Another instance adds a key after our first access.
  qorprofile::Map other = qorprofile::read(confPath());
  other["S"]["theirs"] = "2";
  spit(confPath(), qorprofile::format(other));
  EXPECT_STREQ(app->GetProfileStringA("S", "theirs", "unseen"), "unseen");
  app->WriteProfileStringA("S", "mine", "3");
  EXPECT_STREQ(app->GetProfileStringA("S", "theirs", "unseen"), "2");
  EXPECT_EQ(slurp(confPath()), "[S]\nmine=3\ntheirs=2\n\n");
}

TEST_F(Profile, LegacyProfileIsCopiedIntoPlace) {
  // The legacy folder lies beside the settings base: a base one level down keeps it in this test's folder.
  const std::string appData = base + "/app";
  setenv("APPDATA", appData.c_str(), 1);
  // APPDATA plus "QOR_Suite_Qt" with no slash gives base/appQOR_Suite_Qt, which still lies inside
  // this test's folder.
  const std::string legacyFolder = appData + "QOR_Suite_Qt";  // no separator, as older builds made it
  QDir().mkpath(QString::fromStdString(legacyFolder));
  spit(legacyFolder + "/ProfileTest.conf", "[Old]\nkey=kept\n");
  // The first read copies the legacy file, unchanged, into the new folder.
  EXPECT_STREQ(AfxGetApp()->GetProfileStringA("Old", "key", ""), "kept");
  EXPECT_EQ(slurp(appData + "/QOR_Suite_Qt/ProfileTest.conf"), "[Old]\nkey=kept\n");
}

// An empty APPDATA counts as unset. XDG_CONFIG_HOME comes next, then HOME/.config, and configPath
// creates the folder it returns.
TEST_F(Profile, SettingsFolderFollowsThePlatformRules) {
  const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  setenv("APPDATA", "", 1);
  setenv("XDG_CONFIG_HOME", (base + "/xdg").c_str(), 1);
  EXPECT_EQ(qorprofile::configPath(), base + "/xdg/QOR_Suite_Qt/ProfileTest.conf");
  unsetenv("XDG_CONFIG_HOME");
  setenv("HOME", (base + "/home").c_str(), 1);
  EXPECT_EQ(qorprofile::configPath(), base + "/home/.config/QOR_Suite_Qt/ProfileTest.conf");
  EXPECT_TRUE(QDir(QString::fromStdString(base + "/home/.config/QOR_Suite_Qt")).exists());
  setenv("HOME", savedHome.c_str(), 1);
  setenv("APPDATA", base.c_str(), 1);
}

// Two instances write at once while a reader watches: every state of the file it sees is
// complete, and no instance loses the other's keys.
TEST_F(Profile, ConcurrentWritersNeverTruncateOrLoseKeys) {
  // In --profile mode each probe writes 40 keys into [Probe] under its own letter, so 80 keys must
  // remain at the end.
  const QString probe = QStringLiteral(QOR_TEST_BIN_DIR "/qor_launch_probe");
  ASSERT_TRUE(QFile::exists(probe));
  QProcess a, b;
  a.start(probe, {"--profile", "ProfileTest", "a", "40"});
  b.start(probe, {"--profile", "ProfileTest", "b", "40"});
  int snapshots = 0;
  while (a.state() != QProcess::NotRunning || b.state() != QProcess::NotRunning) {
    const std::string text = slurp(confPath());
    if (!text.empty()) {
      ++snapshots;
      // A complete file reformats to exactly itself; a cut-off read would lack its final blank
      // line or part of a line.
      ASSERT_EQ(qorprofile::format(qorprofile::parse(text)), text) << "a truncated profile was seen";
    }
    // The 1 ms waits keep the loop polling the file while it updates the process states.
    a.waitForFinished(1);
    b.waitForFinished(1);
  }
  EXPECT_EQ(a.exitCode(), 0);
  EXPECT_EQ(b.exitCode(), 0);
  EXPECT_GT(snapshots, 0);
  qorprofile::Map map = qorprofile::read(confPath());
  EXPECT_EQ(map["Probe"].size(), 80u);
}
