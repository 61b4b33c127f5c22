// Opening files that another file names: only regular files within a size bound, and never a
// wait on a pipe.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <fstream>
#include <string>

#include "regular_file.h"

namespace {

// Each case gets a fresh reason and refusal. A bound of -1 opens the 10-byte file, and so does a
// bound of 10, so the bound is inclusive; a bound of 9 refuses it.
TEST(RegularFile, OnlyRegularFilesWithinTheBoundAreOpened) {
  QTemporaryDir dir;
  const std::string folder = dir.path().toStdString();
  const std::string plain = folder + "/plain.t", pipe = folder + "/pipe.t", huge = folder + "/huge.t",
                    zero = folder + "/zero.t";
  std::ofstream(plain) << "0123456789";
  // A FIFO with no writer: an open that blocked would hang the test here.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // A link to a device: the case below shows that the check follows the link to what it leads to.
  ASSERT_EQ(::symlink("/dev/zero", zero.c_str()), 0);
  {
    // Sparse: claims 3 GB and takes no room.
    std::ofstream(huge) << "";
    ASSERT_EQ(::truncate(huge.c_str(), 3LL << 30), 0);
  }
  const struct {
    std::string path;
    long long bound;
    QorFileRefusal refusal;
    const char* reason;
  } cases[] = {
      {plain, -1, kQorFileOpened, ""},
      {plain, 10, kQorFileOpened, ""},
      {plain, 9, kQorFileTooLarge, "the file is larger than 1 MB"},
      {huge, 2LL << 30, kQorFileTooLarge, "the file is larger than 2048 MB"},
      {"/dev/zero", -1, kQorFileNotRegular, "not a regular file but a device, a pipe or a folder"},
      {zero, -1, kQorFileNotRegular, "not a regular file but a device, a pipe or a folder"},
      // A pipe without a writer: the open returns at once instead of waiting for one.
      {pipe, -1, kQorFileNotRegular, "not a regular file but a device, a pipe or a folder"},
      {folder, -1, kQorFileNotRegular, "not a regular file but a device, a pipe or a folder"},
      {folder + "/missing.t", -1, kQorFileNotOpened, "No such file or directory"},
  };
  for (const auto& c : cases) {
    std::string reason;
    // Preset to a refusal, so a success case passes only if the call writes kQorFileOpened.
    QorFileRefusal refusal = kQorFileNotOpened;
    const int fd = QorOpenRegularFile(c.path.c_str(), c.bound, &reason, &refusal);
    EXPECT_EQ(refusal, c.refusal) << c.path;
    // A descriptor comes back exactly when the refusal is kQorFileOpened.
    EXPECT_EQ(fd >= 0, c.refusal == kQorFileOpened) << c.path;
    if (fd >= 0) ::close(fd);
    // On success the reason stays empty.
    EXPECT_EQ(reason, c.reason) << c.path;
  }
}

TEST(RegularFile, TheStreamReadsTheFileInBlockingMode) {
  QTemporaryDir dir;
  const std::string plain = dir.filePath("a.s").toStdString();
  std::ofstream(plain) << "line one\nline two\n";
  // A bound of 100 covers the 18 bytes, and a null reason pointer is accepted.
  FILE* f = QorOpenRegularStream(plain.c_str(), 100, nullptr);
  ASSERT_NE(f, nullptr);
  char line[32];
  ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
  ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
  EXPECT_STREQ(line, "line two\n");
  // The third read meets the end of the file.
  EXPECT_EQ(std::fgets(line, sizeof line, f), nullptr);
  std::fclose(f);
  std::string reason;
  // A refused stream is null, and its reason is still filled in.
  EXPECT_EQ(QorOpenRegularStream("/dev/zero", -1, &reason), nullptr);
  EXPECT_EQ(reason, "not a regular file but a device, a pipe or a folder");
}

}  // namespace
