#include <gtest/gtest.h>


#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "file_attributes.h"
#include "test_folders.h"

namespace {

std::string Probe() { return std::string(QOR_TEST_BIN_DIR) + "/qor_archive_probe"; }

// Attributes of path as the other process sees them.
unsigned ProbeGet(const std::string& path) {
  std::string cmd = "'" + Probe() + "' get '" + path + "'";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return 0xdeadu;
  unsigned value = 0xdeadu;
  if (std::fscanf(p, "%x", &value) != 1) value = 0xdeadu;
  pclose(p);
  return value;
}

int ProbeSet(const std::string& path, unsigned attributes) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "%x", attributes);
  std::string cmd = "'" + Probe() + "' set '" + path + "' " + hex;
  return std::system(cmd.c_str());
}

void WriteFile(const std::string& path, const char* text) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs(text, f);
  std::fclose(f);
}

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// The ways of keeping the attribute: the extended attribute (0); the file's modification time
// where the file system refuses user extended attributes (1); the marker file where its times are
// too coarse as well (2).
class ArchiveAttribute : public testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    if (GetParam() > 0)
      setenv("QOR_TEST_ARCHIVE_MARKER", GetParam() == 1 ? "1" : "2", 1);
    else
      unsetenv("QOR_TEST_ARCHIVE_MARKER");
    ASSERT_TRUE(dir.isValid());
    file = dir.path().toStdString() + "/frame.ex";
  }
  void TearDown() override { unsetenv("QOR_TEST_ARCHIVE_MARKER"); }
  qortest::TempDir dir;
  std::string file;
};

TEST_P(ArchiveAttribute, HandshakeBetweenTwoProcesses) {
  WriteFile(file, "frame 1");
  // A newly written file carries the archive attribute, as on Windows.
  EXPECT_EQ(GetFileAttributesA(file.c_str()), FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(ProbeGet(file), FILE_ATTRIBUTE_ARCHIVE);

  // The writer clears it ("normal"); the reader's process sees the frame as ready.
  ASSERT_TRUE(SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(GetFileAttributesA(file.c_str()), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(ProbeGet(file), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(Exists(QorArchiveMarkerPath(file.c_str())), GetParam() == 2);
  // Kept in the time, within the second the file was written in.
  struct stat st;
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  if (GetParam() == 1) EXPECT_EQ(st.st_mtim.tv_nsec, 990000000);

  // The reader sets it again after reading; the writer sees that.
  EXPECT_EQ(ProbeSet(file, FILE_ATTRIBUTE_ARCHIVE), 0);
  EXPECT_EQ(GetFileAttributesA(file.c_str()), FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_FALSE(Exists(QorArchiveMarkerPath(file.c_str())));
  // A write sets it again, as on Windows.
  ASSERT_TRUE(SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL));
  WriteFile(file, "frame 1, rewritten");
  if (GetParam() == 1) EXPECT_EQ(GetFileAttributesA(file.c_str()), FILE_ATTRIBUTE_ARCHIVE);
  ASSERT_TRUE(SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_ARCHIVE));

  // A file renamed over a cleared one is a new file: its attribute is set.
  ASSERT_TRUE(SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL));
  const std::string tmp = file + ".tmp";
  WriteFile(tmp, "frame 2");
  ASSERT_EQ(std::rename(tmp.c_str(), file.c_str()), 0);
  EXPECT_EQ(GetFileAttributesA(file.c_str()), FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(ProbeGet(file), FILE_ATTRIBUTE_ARCHIVE);
}

TEST_P(ArchiveAttribute, MissingFilesReadOnlyAndFolders) {
  const std::string missing = file + ".none";
  EXPECT_EQ(GetFileAttributesA(missing.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_FALSE(SetFileAttributesA(missing.c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(ProbeGet(missing), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributesA(dir.path().toUtf8().constData()), FILE_ATTRIBUTE_DIRECTORY);

  // A read-only file keeps its permissions whatever is asked: the attribute changes where the
  // file system lets it (a marker file, or an extended attribute the process may write), else
  // the call fails; READONLY in the request changes nothing either.
  WriteFile(file, "x");
  ASSERT_EQ(chmod(file.c_str(), 0444), 0);
  EXPECT_EQ(GetFileAttributesA(file.c_str()), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
  for (DWORD wanted : {FILE_ATTRIBUTE_NORMAL, FILE_ATTRIBUTE_ARCHIVE, FILE_ATTRIBUTE_READONLY}) {
    const DWORD old = GetFileAttributesA(file.c_str());
    const bool done = SetFileAttributesA(file.c_str(), wanted);
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u) << wanted;
    const DWORD now = GetFileAttributesA(file.c_str());
    EXPECT_TRUE(now & FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ((now & FILE_ATTRIBUTE_ARCHIVE) != 0, done ? (wanted & FILE_ATTRIBUTE_ARCHIVE) != 0
                                                        : (old & FILE_ATTRIBUTE_ARCHIVE) != 0);
    if (GetParam() > 0) EXPECT_TRUE(done);  // the owner sets the time; the marker lives beside the file
  }
  ASSERT_EQ(chmod(file.c_str(), 0644), 0);
  ASSERT_TRUE(SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_EQ(GetFileAttributesA(file.c_str()), FILE_ATTRIBUTE_ARCHIVE);

  // The wide form takes the same path in UTF-8.
  const std::string wideName = dir.path().toStdString() + "/\xd0\xbf\xd0\xbe\xd0\xbb\xd0\xb5.ex";
  WriteFile(wideName, "x");
  const std::wstring wide = dir.path().toStdWString() + L"/\x043f\x043e\x043b\x0435.ex";
  ASSERT_TRUE(SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(GetFileAttributesA(wideName.c_str()), FILE_ATTRIBUTE_NORMAL);
}

// Setting the attribute again (the viewer does, taking a frame) removes only this module's
// marker of that file: a user's file of the marker's name, or the marker of an older file of that
// name, is left as it is and does not count.
TEST_P(ArchiveAttribute, OnlyTheMarkerOfThisFileIsRemoved) {
  WriteFile(file, "frame 1");
  const std::string marker = QorArchiveMarkerPath(file.c_str());
  const std::string older = "0:1\n";
  for (const char* text : {"the user's notes\n", older.c_str()}) {
    SCOPED_TRACE(text);
    WriteFile(marker, text);
    EXPECT_EQ(GetFileAttributesA(file.c_str()), FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_TRUE(SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_EQ(ProbeSet(file, FILE_ATTRIBUTE_ARCHIVE), 0);
    ASSERT_TRUE(Exists(marker));
    FILE* f = std::fopen(marker.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char kept[64] = {0};
    EXPECT_GT(std::fread(kept, 1, sizeof kept - 1, f), 0u);
    std::fclose(f);
    EXPECT_EQ(std::string(kept), text);
  }
  // The module's own marker of this file goes when the attribute is set again.
  ASSERT_EQ(unlink(marker.c_str()), 0);
  ASSERT_TRUE(SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(Exists(marker), GetParam() == 2);
  ASSERT_TRUE(SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_FALSE(Exists(marker));
  EXPECT_EQ(GetFileAttributesA(file.c_str()), FILE_ATTRIBUTE_ARCHIVE);
}

INSTANTIATE_TEST_SUITE_P(Ways, ArchiveAttribute, testing::Values(0, 1, 2),
                         [](const testing::TestParamInfo<int>& info) {
                           return std::string(info.param == 0   ? "ExtendedAttribute"
                                              : info.param == 1 ? "ModificationTime"
                                                                : "MarkerFile");
                         });

}  // namespace
