// Opening files that another file names: only regular files within a size bound, and never a
// wait on a pipe.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QDir>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "file_attributes.h"
#include "test_folders.h"
#include "user_file.h"

namespace {

std::string contents(const std::string& path) {
  std::string s;
  EXPECT_TRUE(QorReadUserFile(path.c_str(), -1, &s, nullptr)) << path;
  return s;
}

// A second run of these tests acts as on a file system without unnamed files and user attributes.
bool fallbacks() {
  const char* v = std::getenv("QOR_TEST_FILE_FALLBACKS");
  return v && v[0] == '1';
}

QStringList everyFile(const QTemporaryDir& dir) {
  QStringList files = QDir(dir.path()).entryList(QDir::Files | QDir::System | QDir::Hidden);
  files.sort();
  return files;
}

// What the file system of a test's folder refuses, or a second run of these tests acts as if it did.
bool unnamedRefused(const QTemporaryDir& dir) {
  const int fd = ::open(dir.path().toUtf8().constData(), O_TMPFILE | O_RDWR, 0600);
  if (fd >= 0) ::close(fd);
  return fallbacks() || fd < 0;
}
bool marksRefused(const QTemporaryDir& dir) {
  const std::string probe = dir.filePath(".probe").toStdString();
  std::ofstream(probe) << "";
  const bool refused = ::setxattr(probe.c_str(), "user.qor.probe", "1", 1, 0) != 0;
  ::unlink(probe.c_str());
  return fallbacks() || refused;
}

bool marked(const std::string& path) {
  char value[8];
  return ::lgetxattr(path.c_str(), "user.qor.temporary", value, sizeof value) >= 0;
}

TEST(UserFile, OnlyRegularFilesWithinTheBoundAreOpened) {
  qortest::TempDir dir;
  const std::string folder = dir.path().toStdString();
  const std::string plain = folder + "/plain.t", pipe = folder + "/pipe.t", huge = folder + "/huge.t",
                    zero = folder + "/zero.t";
  std::ofstream(plain) << "0123456789";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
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
    QorFileRefusal refusal = kQorFileNotOpened;
    const bool opened = QorCheckUserFile(c.path.c_str(), c.bound, &reason, &refusal);
    EXPECT_EQ(refusal, c.refusal) << c.path;
    EXPECT_EQ(opened, c.refusal == kQorFileOpened) << c.path;
    EXPECT_EQ(reason, c.reason) << c.path;
  }
}

TEST(UserFile, TheStreamReadsTheFileInBlockingMode) {
  qortest::TempDir dir;
  const std::string plain = dir.filePath("a.s").toStdString();
  std::ofstream(plain) << "line one\nline two\n";
  FILE* f = QorOpenRegularStream(plain.c_str(), 100, nullptr);
  ASSERT_NE(f, nullptr);
  char line[32];
  ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
  ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
  EXPECT_STREQ(line, "line two\n");
  EXPECT_EQ(std::fgets(line, sizeof line, f), nullptr);
  std::fclose(f);
  std::string reason;
  EXPECT_EQ(QorOpenRegularStream("/dev/zero", -1, &reason), nullptr);
  EXPECT_EQ(reason, "not a regular file but a device, a pipe or a folder");
}

// /proc files report size 0 and a growing file outgrows its reported size: the bound holds on the
// bytes actually read, whichever reader is used.
TEST(UserFile, ReadersStopAtTheBoundOnTheBytesTheyRead) {
  const char* proc = "/proc/self/maps";  // regular, size 0, some kilobytes of text
  {
    FILE* f = QorOpenRegularStream(proc, 100, nullptr);
    ASSERT_NE(f, nullptr);
    char buf[4096];
    size_t total = 0, n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) total += n;
    EXPECT_TRUE(std::ferror(f));
    EXPECT_TRUE(QorUserFileOverBound(f));
    EXPECT_EQ(QorUserFileReadError(f), "the file is larger than 1 MB");
    // Reads cross the bound by at most one 8-byte word.
    EXPECT_LE(total, 108u);
    EXPECT_LE(QorUserFileBytesRead(f), 108);
    std::fclose(f);
  }
  {
    // pagemap refuses reads that are not whole 8-byte words: it stops at the bound, not at an
    // "Invalid argument" of the last read before it.
    FILE* f = QorOpenRegularStream("/proc/self/pagemap", 100, nullptr);
    ASSERT_NE(f, nullptr);
    char buf[4096];
    while (std::fread(buf, 1, sizeof buf, f) > 0) {
    }
    EXPECT_EQ(QorUserFileReadError(f), "the file is larger than 1 MB");
    EXPECT_LE(QorUserFileBytesRead(f), 108);
    std::fclose(f);
  }
  std::string bytes, reason;
  QorFileRefusal refusal = kQorFileOpened;
  EXPECT_FALSE(QorReadUserFile(proc, 100, &bytes, &reason, &refusal));
  EXPECT_EQ(refusal, kQorFileTooLarge);
  EXPECT_EQ(reason, "the file is larger than 1 MB");
  EXPECT_TRUE(QorReadUserFile(proc, 1 << 20, &bytes, &reason));
  EXPECT_GT(bytes.size(), 100u);
  QorUserFileDevice device;
  ASSERT_TRUE(device.Open(QString::fromLatin1(proc), 100));
  const QByteArray all = device.readAll();
  EXPECT_LE(all.size(), 101);
  EXPECT_TRUE(device.OverBound());
  // A file of exactly the bound reads whole.
  qortest::TempDir dir;
  const std::string ten = dir.filePath("ten").toStdString();
  std::ofstream(ten) << "0123456789";
  EXPECT_TRUE(QorReadUserFile(ten.c_str(), 10, &bytes, &reason));
  EXPECT_EQ(bytes, "0123456789");
  // The bound is on how far the reads reach, so a reader that seeks to learn the size and
  // then reads from the start reads the whole file.
  FILE* f = QorOpenRegularStream(ten.c_str(), 10, nullptr);
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fseek(f, 0, SEEK_END), 0);
  EXPECT_EQ(std::ftell(f), 10);
  std::rewind(f);
  char buf[16] = {};
  EXPECT_EQ(std::fread(buf, 1, sizeof buf, f), 10u);
  EXPECT_FALSE(std::ferror(f));
  std::fclose(f);
}

TEST(UserFile, WritesReplaceTheFileAndNeverGoThroughALink) {
  qortest::TempDir dir, outside;
  const std::string target = dir.filePath("wave.sig").toStdString();
  const std::string elsewhere = outside.filePath("kept.sig").toStdString();
  const std::string link = dir.filePath("link.sig").toStdString();
  std::ofstream(target) << "old";
  ::chmod(target.c_str(), 0640);
  std::ofstream(elsewhere) << "outside";
  ASSERT_EQ(::symlink(elsewhere.c_str(), link.c_str()), 0);
  auto contents = [](const std::string& p) {
    std::string s;
    EXPECT_TRUE(QorReadUserFile(p.c_str(), -1, &s, nullptr)) << p;
    return s;
  };
  {
    // Interrupted before its commit: the old file stays whole and no temporary file is left.
    QorUserFileWriter w;
    ASSERT_TRUE(w.Open(target.c_str()));
    std::fputs("new, but never committed", w.Stream());
  }
  EXPECT_EQ(contents(target), "old");
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);
  std::string reason;
  ASSERT_TRUE(QorWriteUserFile(target.c_str(), "new", 3, &reason)) << reason;
  EXPECT_EQ(contents(target), "new");
  struct stat st;
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  QorFileRefusal refusal = kQorFileOpened;
  EXPECT_FALSE(QorWriteUserFile(link.c_str(), "x", 1, &reason, &refusal));
  EXPECT_EQ(refusal, kQorFileIsLink);
  EXPECT_EQ(reason, "a symbolic link to " + elsewhere + ": a file is never written through a link");
  EXPECT_EQ(contents(elsewhere), "outside");
  QString qreason;
  EXPECT_FALSE(QorWriteUserFile(QString::fromStdString(link), QByteArray("x"), &qreason));
  EXPECT_FALSE(qreason.isEmpty());
  // Where a link leads, as it says, also when it leads nowhere; a file or a missing name is no link.
  const std::string dangling = dir.filePath("dangling.sig").toStdString();
  ASSERT_EQ(::symlink("../gone/x.sig", dangling.c_str()), 0);
  std::string where;
  EXPECT_TRUE(QorUserFileLinkTarget(link.c_str(), &where));
  EXPECT_EQ(where, elsewhere);
  EXPECT_TRUE(QorUserFileLinkTarget(dangling.c_str(), &where));
  EXPECT_EQ(where, "../gone/x.sig");
  EXPECT_FALSE(QorUserFileWritable(dangling.c_str()));
  EXPECT_FALSE(QorUserFileLinkTarget(target.c_str(), &where));
  EXPECT_FALSE(QorUserFileLinkTarget(dir.filePath("missing").toStdString().c_str(), &where));
}

// Files appended to across a long run are written in place: never through a link, never a
// wait on a pipe, and one writer at a time.
TEST(UserFile, InPlaceWritesTakeRegularFilesOnlyAndLockOutASecondWriter) {
  qortest::TempDir dir, outside;
  const std::string rows = dir.filePath("rows.t").toStdString();
  const std::string elsewhere = outside.filePath("kept.t").toStdString();
  const std::string link = dir.filePath("link.t").toStdString();
  const std::string fifo = dir.filePath("fifo.t").toStdString();
  const std::string hard = dir.filePath("hard.t").toStdString(), locked = dir.filePath("locked.t").toStdString();
  std::ofstream(elsewhere) << "outside";
  ASSERT_EQ(::symlink(elsewhere.c_str(), link.c_str()), 0);
  ASSERT_EQ(::link(elsewhere.c_str(), hard.c_str()), 0);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::ofstream(locked) << "kept";
  ::chmod(locked.c_str(), 0444);
  const struct {
    std::string path;
    QorFileRefusal refusal;
    std::string reason;
  } refused[] = {
      {link, kQorFileIsLink, "a symbolic link to " + elsewhere + ": a file is never written through a link"},
      {hard, kQorFileIsLink, "a hard link (one of 2 names of the file): a file written in place would change under its other names "
       "too; remove the other names, or copy the folder without hard links (cp -r, not cp -al)"},
      {locked, kQorFileReadOnly, "the file is read-only"},
      {fifo, kQorFileNotRegular, "not a regular file but a device, a pipe or a folder"},
      {dir.path().toStdString(), kQorFileNotOpened, std::strerror(EISDIR)},
  };
  for (const auto& c : refused) {
    std::string reason;
    QorFileRefusal refusal = kQorFileOpened;
    EXPECT_EQ(QorOpenUserFileInPlace(c.path.c_str(), true, true, &reason, &refusal), nullptr) << c.path;
    EXPECT_EQ(refusal, c.refusal) << c.path;
    EXPECT_EQ(reason, c.reason) << c.path;
  }
  std::string text;
  ASSERT_TRUE(QorReadUserFile(elsewhere.c_str(), -1, &text, nullptr));
  EXPECT_EQ(text, "outside");
  EXPECT_EQ(contents(locked), "kept");

  FILE* first = QorOpenUserFileInPlace(rows.c_str(), false, true);
  ASSERT_NE(first, nullptr);
  std::fputs("row 1\n", first);
  std::fflush(first);
  // The lock holds whatever the mode: the second writer does not empty the file either.
  for (bool append : {true, false}) {
    QorFileRefusal refusal = kQorFileOpened;
    EXPECT_EQ(QorOpenUserFileInPlace(rows.c_str(), append, true, nullptr, &refusal), nullptr);
    EXPECT_EQ(errno, EBUSY);
    EXPECT_EQ(refusal, kQorFileNotOpened);
  }
  std::fclose(first);
  FILE* next = QorOpenUserFileInPlace(rows.c_str(), true, true);
  ASSERT_NE(next, nullptr);
  std::fputs("row 2\n", next);
  std::fclose(next);
  ASSERT_TRUE(QorReadUserFile(rows.c_str(), -1, &text, nullptr));
  EXPECT_EQ(text, "row 1\nrow 2\n");
  std::fclose(QorOpenUserFileInPlace(rows.c_str(), false, true));
  ASSERT_TRUE(QorReadUserFile(rows.c_str(), -1, &text, nullptr));
  EXPECT_EQ(text, "");
}

// Whatever is under a target name that is no file the user may write is refused before anything
// is written: the name keeps what it was and no temporary file is left. The administrator, who
// may write any file, is held to the owner's write permission too.
TEST(UserFile, AReplacingWriteRefusesWhatIsNoWritableFileAndWritesNothing) {
  qortest::TempDir dir;
  const std::string folder = dir.filePath("folder.sig").toStdString(), fifo = dir.filePath("fifo.sig").toStdString();
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    std::string path;
    mode_t mode;  // of a regular file made for the case; 0: the name above
    QorFileRefusal refusal;
    const char* reason;
  } cases[] = {
      {folder, 0, kQorFileNotRegular, "not a regular file but a device, a pipe or a folder"},
      {fifo, 0, kQorFileNotRegular, "not a regular file but a device, a pipe or a folder"},
      {dir.filePath("protected.sig").toStdString(), 0444, kQorFileReadOnly, "the file is read-only"},
      {dir.filePath("private.sig").toStdString(), 0400, kQorFileReadOnly, "the file is read-only"},
      {dir.filePath("shared.sig").toStdString(), 0464, kQorFileReadOnly, "the file is read-only"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    if (c.mode) {
      std::ofstream(c.path) << "kept";
      ASSERT_EQ(::chmod(c.path.c_str(), c.mode), 0);
    }
    std::string reason;
    QorFileRefusal refusal = kQorFileOpened;
    EXPECT_FALSE(QorUserFileWritable(c.path.c_str(), &reason, &refusal));
    EXPECT_EQ(refusal, c.refusal);
    reason.clear();
    refusal = kQorFileOpened;
    EXPECT_FALSE(QorWriteUserFile(c.path.c_str(), "new", 3, &reason, &refusal));
    EXPECT_EQ(refusal, c.refusal);
    EXPECT_EQ(reason, c.reason);
    if (c.mode) {
      EXPECT_EQ(contents(c.path), "kept");
    }
  }
  struct stat st;
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::System | QDir::NoDotAndDotDot).size(),
            std::size(cases));
  // A name longer than the file system holds says so; one of 255 bytes is written.
  for (const std::string& name : {std::string(256, 'n'), std::string(300, 'n') + "/x.sig"}) {
    std::string reason;
    QorFileRefusal refusal = kQorFileOpened;
    EXPECT_FALSE(QorWriteUserFile(dir.filePath(QString::fromStdString(name)).toStdString().c_str(), "new", 3, &reason,
                                  &refusal));
    EXPECT_EQ(refusal, kQorFileNotOpened);
    EXPECT_EQ(reason, "the name is too long: a file or folder name of " + std::to_string(name.size() > 256 ? 300 : 256) +
                          " bytes, at most 255 are allowed");
  }
  EXPECT_TRUE(QorWriteUserFile(dir.filePath(QString(255, 'n')).toStdString().c_str(), "new", 3));
  ::unlink(dir.filePath(QString(255, 'n')).toStdString().c_str());
  // A missing name and a file the owner may write are written.
  EXPECT_TRUE(QorUserFileWritable(dir.filePath("new.sig").toStdString().c_str()));
  ::chmod(cases[2].path.c_str(), 0644);
  EXPECT_TRUE(QorWriteUserFile(cases[2].path.c_str(), "new", 3));
  EXPECT_EQ(contents(cases[2].path), "new");
}

bool g_killWhenNamed = false;
void killAtFirstStep() {
  if (g_killWhenNamed) ::raise(SIGKILL);
}

// A writer killed while it writes leaves nothing at all: its file has no name yet. One killed
// between naming its whole temporary file and the rename leaves that file, marked as the
// module's own: the next writer of the target removes it, and only it. A user's file or link of
// the very same name form, a running process's temporary file and another target's stay. The
// temporary name of a long target name stays within what the file system allows.
TEST(UserFile, TheNextWriteRemovesWhatAKilledWriterLeftAndNothingOfTheUsers) {
  for (size_t length : {8u, 250u, 255u}) {
    SCOPED_TRACE(length);
    qortest::TempDir dir;
    const std::string name = std::string(length - 4, 'w') + ".sig";
    const std::string target = dir.filePath(QString::fromStdString(name)).toStdString();
    auto killedWriter = [&](bool whenNamed) {
      const pid_t child = ::fork();
      if (child == 0) {
        g_killWhenNamed = whenNamed;
        QorSetUserFileStepHookForTest(killAtFirstStep);
        QorUserFileWriter w;
        if (w.Open(target.c_str())) {
          w.Write(std::string("cut"));
          if (!whenNamed) ::raise(SIGKILL);
          w.Commit();
        }
        ::_exit(1);
      }
      int status = 0;
      EXPECT_EQ(::waitpid(child, &status, 0), child);
      EXPECT_TRUE(WIFSIGNALED(status));
      return child;
    };
    killedWriter(false);
    // Without unnamed files, it leaves its named temporary file (and the record that vouches for it
    // where there is no mark either), which the next writer clears.
    const int left = unnamedRefused(dir) ? (marksRefused(dir) ? 2 : 1) : 0;
    EXPECT_EQ(everyFile(dir).size(), left) << "a writer killed while it writes leaves no file";
    // The next writer, killed in turn once its file is named, clears that first.
    const pid_t child = killedWriter(true);
    const QStringList litter = QDir(dir.path()).entryList(QDir::Files);
    ASSERT_EQ(litter.size(), 1);
    EXPECT_EQ(everyFile(dir).size(), marksRefused(dir) ? 2 : 1);
    for (const QString& file : everyFile(dir)) EXPECT_LE(file.toUtf8().size(), 255);
    // A temporary name: the target's name, cut to leave room for the suffix.
    auto temp = [&](const std::string& suffix) { return name.substr(0, std::min(name.size(), 255 - suffix.size())) + suffix; };
    // Left alone: the temporary name of a running process (init's), another target's, and the
    // user's own files and link of the killed writer's name form (another count, a pid that no
    // process has).
    char other[64], dead[64], deadLink[64];
    std::snprintf(other, sizeof other, "other.sig.%lx.0~", (unsigned long)child);
    std::snprintf(dead, sizeof dead, ".%lx.7~", (unsigned long)child);
    std::snprintf(deadLink, sizeof deadLink, ".%lx.8~", (unsigned long)child);
    const std::vector<std::string> kept = {temp(".1.0~"), other, temp(dead), temp(".7ffffff0.0~")};
    for (const std::string& keep : kept) std::ofstream(dir.filePath(QString::fromStdString(keep)).toStdString()) << "keep";
    const std::string link = temp(deadLink);
    ASSERT_EQ(::symlink("elsewhere", dir.filePath(QString::fromStdString(link)).toStdString().c_str()), 0);

    ASSERT_TRUE(QorWriteUserFile(target.c_str(), "whole", 5));
    EXPECT_EQ(contents(target), "whole");
    const QStringList after = everyFile(dir);
    QStringList expected = {QString::fromStdString(name), QString::fromStdString(link)};
    for (const std::string& keep : kept) expected << QString::fromStdString(keep);
    expected.sort();
    EXPECT_EQ(after, expected);
    for (const std::string& keep : kept) EXPECT_EQ(contents(dir.filePath(QString::fromStdString(keep)).toStdString()), "keep");
    // The file put in place keeps no mark of a temporary one.
    char value[8];
    EXPECT_LT(::lgetxattr(target.c_str(), "user.qor.temporary", value, sizeof value), 0);
  }
}

// The kernel's preprocessed copy of a task: no name in the folder, read from its start by every
// stream, gone with the object.
TEST(UserFile, AScratchFileHasNoNameAndIsReadFromItsStartByEveryStream) {
  for (bool unnamed : {true, false}) {
  SCOPED_TRACE(unnamed ? "unnamed" : "named");
  QorUseFileFallbacksForTest(!unnamed, fallbacks());
  qortest::TempDir dir;
  const std::string name = dir.filePath("t.quz~copy").toStdString();
  std::ofstream(name) << "the user's";
  {
    QorScratchFile scratch;
    ASSERT_TRUE(scratch.Create(name.c_str()));
    if (unnamed) {
      EXPECT_TRUE(scratch.Name().empty());
    } else {
      // Without unnamed files: a name of its own beside the user's file, vouched for by the mark
      // or a record.
      EXPECT_NE(scratch.Name(), "t.quz~copy");
      EXPECT_NE(marked(dir.filePath(QString::fromStdString(scratch.Name())).toStdString()), marksRefused(dir));
      EXPECT_EQ(everyFile(dir).size(), marksRefused(dir) ? 3 : 2);
    }
    ASSERT_TRUE(scratch.Write("line 1\nline 2\n"));
    if (unnamed) {
      EXPECT_EQ(everyFile(dir), QStringList{"t.quz~copy"});
    }
    FILE* a = scratch.Reopen();
    FILE* b = scratch.Reopen();
    ASSERT_TRUE(a && b);
    char line[32];
    ASSERT_TRUE(std::fgets(line, sizeof line, a));
    ASSERT_TRUE(std::fgets(line, sizeof line, a));
    EXPECT_STREQ(line, "line 2\n");
    ASSERT_TRUE(std::fgets(line, sizeof line, b));
    EXPECT_STREQ(line, "line 1\n");
    std::rewind(a);
    ASSERT_TRUE(std::fgets(line, sizeof line, a));
    EXPECT_STREQ(line, "line 1\n");
    std::fclose(a);
    std::fclose(b);
  }
  EXPECT_EQ(everyFile(dir), QStringList{"t.quz~copy"});
  EXPECT_EQ(contents(name), "the user's");
  }
  QorUseFileFallbacksForTest(fallbacks(), fallbacks());
}

// A folder the program works in, anchored: a link that stays inside is followed (relative or
// absolute, by openat2 and by the walk of a system without it); one swapped for a link out of
// the folder between any check and the open carries no read or write out of it, and a link that
// leads out to nothing fails as well.
std::string g_swapLink, g_swapTo;
int g_swapSkip = 0;  // calls through "sub" let pass before the swap
void swapAtOpen(const char* path) {
  if (g_swapLink.empty() || !std::strstr(path, "/sub/") || g_swapSkip-- > 0) return;
  const std::string fresh = g_swapLink + ".new";
  if (::symlink(g_swapTo.c_str(), fresh.c_str()) == 0) ::rename(fresh.c_str(), g_swapLink.c_str());
  g_swapLink.clear();
}

// The same with every call by a name (status, removal, attributes and their marker) and with
// openat2 refused as a sandbox refuses it (any error of the call itself): the walk serves then.
TEST(UserFile, NamesUnderAnAnchoredFolderNeverLeaveIt) {
  const struct {
    const char* mode;
    bool openat2;
    int refusedWith;
  } modes[] = {{"openat2", true, 0},         {"walk", false, 0},
               {"openat2 refused: EPERM", true, EPERM}, {"openat2 refused: ENOSYS", true, ENOSYS},
               {"openat2 refused: EINVAL", true, EINVAL}, {"openat2 refused: EACCES", true, EACCES}};
  for (const auto& m : modes) {
    SCOPED_TRACE(m.mode);
    QorRefuseOpenat2ForTest(m.refusedWith);
    QorUseOpenat2ForTest(m.openat2);
    qortest::TempDir dir;
    const std::string task = dir.filePath("task").toStdString(), out = dir.filePath("out").toStdString();
    ASSERT_EQ(::mkdir(task.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(out.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((task + "/real").c_str(), 0755), 0);
    std::ofstream(task + "/real/in.sig") << "inside";
    std::ofstream(out + "/in.sig") << "outside";
    ASSERT_EQ(::symlink("real", (task + "/sub").c_str()), 0);
    ASSERT_EQ(::symlink((task + "/real").c_str(), (task + "/abs").c_str()), 0);
    ASSERT_EQ(::symlink("../out", (task + "/away").c_str()), 0);
    ASSERT_EQ(::symlink("/nonexistent/x", (task + "/gone").c_str()), 0);
    ASSERT_TRUE(QorAnchorUserFolder(task.c_str()));
    std::string bytes, reason;
    QorFileRefusal refusal = kQorFileOpened;
    for (const char* inside : {"/sub/in.sig", "/abs/in.sig", "/real/../sub/in.sig"}) {
      EXPECT_TRUE(QorReadUserFile((task + inside).c_str(), -1, &bytes, &reason)) << inside << reason;
      EXPECT_EQ(bytes, "inside");
    }
    EXPECT_TRUE(QorWriteUserFile((task + "/abs/w.t").c_str(), "w", 1, &reason)) << reason;
    EXPECT_FALSE(QorReadUserFile((task + "/away/in.sig").c_str(), -1, &bytes, &reason, &refusal));
    EXPECT_EQ(refusal, kQorFileOutside);
    EXPECT_EQ(reason, "{away} is a link to {../out}, which leads out of the folder " + task);
    EXPECT_FALSE(QorWriteUserFile((task + "/gone/w.t").c_str(), "w", 1, &reason, &refusal));
    EXPECT_EQ(refusal, kQorFileOutside);
    EXPECT_EQ(reason, "{gone} is a link to {/nonexistent/x}, which leads out of the folder " + task);
    std::string link, target;
    EXPECT_TRUE(QorUserPathLeavesFolder(task.c_str(), (task + "/gone/w.t").c_str(), true, &link, &target));
    EXPECT_EQ(link + " " + target, "gone /nonexistent/x");
    EXPECT_FALSE(QorUserPathLeavesFolder(task.c_str(), (task + "/abs/new/w.t").c_str(), true));

    // "sub" is swapped for a link out of the folder just before each kind of open.
    QorSetUserFileOpenHookForTest(swapAtOpen);
    g_swapTo = "../out";
    // "sub" leads inside again, and no swap is pending.
    auto unswapped = [&] {
      g_swapLink.clear();
      g_swapSkip = 0;
      ::unlink((task + "/sub").c_str());
      EXPECT_EQ(::symlink("real", (task + "/sub").c_str()), 0);
    };
    auto swapped = [&] {
      unswapped();
      g_swapLink = task + "/sub";
    };
    swapped();
    EXPECT_FALSE(QorReadUserFile((task + "/sub/in.sig").c_str(), -1, &bytes, &reason, &refusal));
    EXPECT_EQ(refusal, kQorFileOutside);
    swapped();
    EXPECT_FALSE(QorWriteUserFile((task + "/sub/in.sig").c_str(), "x", 1, &reason, &refusal));
    EXPECT_EQ(refusal, kQorFileOutside);
    swapped();
    EXPECT_EQ(QorOpenUserFileInPlace((task + "/sub/rows.t").c_str(), false, false, &reason, &refusal), nullptr);
    EXPECT_EQ(refusal, kQorFileOutside);
    swapped();
    EXPECT_FALSE(QorCheckUserFile((task + "/sub/in.sig").c_str(), -1, &reason, &refusal));
    // Calls by name: each lands beneath the folder or is refused, the swap made at the call.
    const std::string in = task + "/sub/in.sig";
    struct stat st;
    swapped();
    EXPECT_FALSE(QorStatUserFile(in.c_str(), &st, &reason, &refusal));
    EXPECT_EQ(refusal, kQorFileOutside);
    EXPECT_EQ(reason, "{sub} is a link to {../out}, which leads out of the folder " + task);
    swapped();
    EXPECT_FALSE(QorRemoveUserFile(in.c_str(), &reason, &refusal));
    EXPECT_EQ(refusal, kQorFileOutside);
    swapped();
    EXPECT_EQ(GetFileAttributesA(in.c_str()), INVALID_FILE_ATTRIBUTES);
    const char* marking = std::getenv("QOR_TEST_ARCHIVE_MARKER");
    const std::string markingWas = marking ? marking : "";
    for (bool marker : {false, true}) {
      // The marker of a file system without attributes or fine times: the file is reached, then
      // its folder is swapped before the marker beside it is written.
      QorArchiveForceMarkerForTest(marker);
      if (marker) ::setenv("QOR_TEST_ARCHIVE_MARKER", "2", 1);
      swapped();
      g_swapSkip = marker ? 1 : 0;
      EXPECT_FALSE(SetFileAttributesA(in.c_str(), FILE_ATTRIBUTE_NORMAL)) << marker;
      g_swapSkip = 0;
    }
    EXPECT_TRUE(g_swapLink.empty()) << "every call was swapped at";
    // Swapped at the call itself, once the descriptor it goes through is open: the call lands
    // where that descriptor leads, inside, never where the name leads now.
    struct stat outsideWas;
    ASSERT_EQ(::stat((out + "/in.sig").c_str(), &outsideWas), 0);
    auto atCall = [&](int opens) {
      swapped();
      g_swapSkip = opens;
    };
    atCall(1);
    EXPECT_TRUE(QorRemoveUserFile(in.c_str(), &reason)) << reason;
    EXPECT_NE(::access((task + "/real/in.sig").c_str(), F_OK), 0) << "the file inside is removed";
    unswapped();
    std::ofstream(task + "/real/in.sig") << "inside";
    for (bool marker : {false, true}) {
      SCOPED_TRACE(marker ? "marker" : "attribute");
      QorArchiveForceMarkerForTest(marker);
      if (marker) ::setenv("QOR_TEST_ARCHIVE_MARKER", "2", 1);
      else if (marking) ::setenv("QOR_TEST_ARCHIVE_MARKER", markingWas.c_str(), 1);
      else ::unsetenv("QOR_TEST_ARCHIVE_MARKER");
      // The file is opened first, and the folder of its marker after it.
      const int opens = marker ? 2 : 1;
      atCall(opens);
      EXPECT_TRUE(SetFileAttributesA(in.c_str(), FILE_ATTRIBUTE_NORMAL));
      unswapped();
      EXPECT_EQ(GetFileAttributesA(in.c_str()), FILE_ATTRIBUTE_NORMAL) << "cleared inside";
      atCall(opens);
      EXPECT_EQ(GetFileAttributesA(in.c_str()), FILE_ATTRIBUTE_NORMAL) << "read inside";
      unswapped();
      // Where the time carries it, the marker's folder is looked at after the swap, leads out and
      // fails the call: what counts is where the attribute went.
      atCall(opens);
      SetFileAttributesA(in.c_str(), FILE_ATTRIBUTE_ARCHIVE);
      unswapped();
      EXPECT_EQ(GetFileAttributesA(in.c_str()), FILE_ATTRIBUTE_ARCHIVE) << "set inside";
    }
    if (marking) ::setenv("QOR_TEST_ARCHIVE_MARKER", markingWas.c_str(), 1);
    else ::unsetenv("QOR_TEST_ARCHIVE_MARKER");
    QorArchiveForceMarkerForTest(false);
    QorSetUserFileOpenHookForTest(nullptr);
    struct stat outsideNow;
    ASSERT_EQ(::stat((out + "/in.sig").c_str(), &outsideNow), 0);
    EXPECT_EQ(outsideNow.st_mtim.tv_sec, outsideWas.st_mtim.tv_sec);
    EXPECT_EQ(outsideNow.st_mtim.tv_nsec, outsideWas.st_mtim.tv_nsec) << "no time mark out there";
    QDir outDir(QString::fromStdString(out));
    EXPECT_EQ(outDir.entryList(QDir::Files | QDir::System | QDir::Hidden), QStringList{"in.sig"});
    EXPECT_EQ(contents(out + "/in.sig"), "outside");
    char value[8];
    EXPECT_LT(::getxattr((out + "/in.sig").c_str(), "user.qor.archive", value, sizeof value), 0);
    // Unswapped, the same calls reach the file inside.
    ::unlink((task + "/sub").c_str());
    ASSERT_EQ(::symlink("real", (task + "/sub").c_str()), 0);
    EXPECT_TRUE(QorStatUserFile(in.c_str(), &st, &reason)) << reason;
    EXPECT_EQ(st.st_size, 6);
    EXPECT_TRUE(SetFileAttributesA(in.c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetFileAttributesA(in.c_str()), FILE_ATTRIBUTE_NORMAL);
    EXPECT_TRUE(QorRemoveUserFile(in.c_str(), &reason)) << reason;
    EXPECT_NE(::access((task + "/real/in.sig").c_str(), F_OK), 0);
    EXPECT_TRUE(QorRemoveUserFile(in.c_str(), &reason)) << "a name that is not there is removed already";
    QorReleaseUserFolder(task.c_str());
    // Released: names are opened as the system resolves them.
    EXPECT_TRUE(QorReadUserFile((task + "/away/in.sig").c_str(), -1, &bytes, &reason)) << reason;
  }
  QorRefuseOpenat2ForTest(0);
}

// A file rewritten many times a second is put in place by exchanging the names: the target
// holds the new text, and neither the old file nor a temporary one is left beside it.
TEST(UserFile, AnExchangingCommitReplacesOrCreatesTheTarget) {
  qortest::TempDir dir;
  const std::string frame = dir.filePath("frame").toStdString();
  for (const char* text : {"first", "second"}) {
    QorUserFileWriter w;
    ASSERT_TRUE(w.Open(frame.c_str()));
    w.ExchangeOnCommit(true);
    w.Write(std::string(text));
    ASSERT_TRUE(w.Commit());
    std::string bytes;
    ASSERT_TRUE(QorReadUserFile(frame.c_str(), -1, &bytes, nullptr));
    EXPECT_EQ(bytes, text);
    EXPECT_EQ(everyFile(dir), QStringList{"frame"});
  }
}

// A writer clears only what dead writers left: another writer of the same target, still running
// with its whole temporary file named (and marked or vouched for), puts it in place afterwards.
TEST(UserFile, ALiveWritersTemporaryFileOutlivesAnotherWriteOfTheTarget) {
  qortest::TempDir dir;
  const std::string target = dir.filePath("live.sig").toStdString();
  int named[2], go[2];
  ASSERT_EQ(::pipe(named), 0);
  ASSERT_EQ(::pipe(go), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    QorUserFileWriter w;
    const bool ok = w.Open(target.c_str()) && w.Write(std::string("the live writer's")) && w.Finish();
    char c = ok ? '1' : '0';
    if (::write(named[1], &c, 1) != 1 || ::read(go[0], &c, 1) != 1) ::_exit(2);
    ::_exit(ok && w.Commit() ? 0 : 1);
  }
  char c = 0;
  ASSERT_EQ(::read(named[0], &c, 1), 1);
  ASSERT_EQ(c, '1');
  const QStringList temporary = QDir(dir.path()).entryList(QDir::Files);
  ASSERT_EQ(temporary.size(), 1);
  EXPECT_NE(marked(dir.filePath(temporary[0]).toStdString()), marksRefused(dir));
  EXPECT_TRUE(QorWriteUserFile(target.c_str(), "another", 7));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"live.sig", temporary[0]}));
  ASSERT_EQ(::write(go[1], "g", 1), 1);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the live writer's temporary file was removed";
  EXPECT_EQ(contents(target), "the live writer's");
  EXPECT_EQ(everyFile(dir), QStringList{"live.sig"});
  for (int fd : {named[0], named[1], go[0], go[1]}) ::close(fd);
}

// A file put in place carries no mark of a temporary one, whether it was renamed over the target,
// exchanged with it or linked in its place: a user's backup of it under a temporary file's name
// form (mv signal.ex signal.ex.7ffffff0.1~) is the user's, and the next write leaves it.
TEST(UserFile, AFileInPlaceIsNoTemporaryAndAUsersBackupOfItSurvives) {
  for (const std::string how : {"rename", "exchange", "link"}) {
    SCOPED_TRACE(how);
    qortest::TempDir dir;
    const std::string target = dir.filePath("signal.ex").toStdString();
    auto write = [&](const std::string& text) {
      QorUserFileWriter w;
      w.LinkOnCommit(how == "link");
      ASSERT_TRUE(w.Open(target.c_str()));
      w.ExchangeOnCommit(how == "exchange");
      w.Write(text);
      ASSERT_TRUE(w.Commit());
      EXPECT_FALSE(marked(target));
    };
    QStringList expected = {"signal.ex"};
    for (int n = 0; n < 3; ++n) {
      // Twice: the second write exchanges the names.
      write("first " + std::to_string(n));
      write("frame " + std::to_string(n));
      EXPECT_EQ(everyFile(dir), expected);
      const QString backup = QStringLiteral("signal.ex.7ffffff0.%1~").arg(n);
      ASSERT_EQ(::rename(target.c_str(), dir.filePath(backup).toStdString().c_str()), 0);
      expected << backup;
      expected.sort();
    }
    write("last");
    EXPECT_EQ(everyFile(dir), expected);
    for (int n = 0; n < 3; ++n)
      EXPECT_EQ(contents(dir.filePath(QStringLiteral("signal.ex.7ffffff0.%1~").arg(n)).toStdString()),
                "frame " + std::to_string(n));
  }
}

// Without unnamed files the temporary file has a name from the start: a name of that form that is
// there already (a user's file or link) is passed over, never opened, written or put in place.
TEST(UserFile, WithoutUnnamedFilesATemporaryNameThatIsTakenIsPassedOver) {
  QorUseFileFallbacksForTest(true, fallbacks());
  qortest::TempDir dir;
  const std::string target = dir.filePath("wave.sig").toStdString();
  // The names this process takes next: those after the one an abandoned write shows.
  unsigned long pid = 0, count = 0;
  {
    QorUserFileWriter w;
    ASSERT_TRUE(w.Open(target.c_str()));
    const QStringList named = QDir(dir.path()).entryList(QDir::Files);
    ASSERT_EQ(named.size(), 1);
    ASSERT_EQ(std::sscanf(named[0].toUtf8().constData(), "wave.sig.%lx.%lx~", &pid, &count), 2);
    EXPECT_EQ(pid, (unsigned long)::getpid());
  }
  EXPECT_TRUE(everyFile(dir).isEmpty());
  auto taken = [&](unsigned long n) {
    char name[64];
    std::snprintf(name, sizeof name, "wave.sig.%lx.%lx~", pid, n);
    return dir.filePath(name).toStdString();
  };
  for (unsigned long n = count + 1; n <= count + 3; ++n) std::ofstream(taken(n)) << "the user's";
  ASSERT_EQ(::symlink("elsewhere", taken(count + 4).c_str()), 0);
  ASSERT_TRUE(QorWriteUserFile(target.c_str(), "new", 3));
  EXPECT_EQ(contents(target), "new");
  for (unsigned long n = count + 1; n <= count + 3; ++n) EXPECT_EQ(contents(taken(n)), "the user's");
  struct stat st;
  EXPECT_TRUE(::lstat(taken(count + 4).c_str(), &st) == 0 && S_ISLNK(st.st_mode));
  EXPECT_EQ(everyFile(dir).size(), 5);
  QorUseFileFallbacksForTest(fallbacks(), fallbacks());
}

// The whole path has a limit of its own (4095 bytes, each name within 255): a path up to it is
// written, a longer one is refused with its length, for the check and for the writer alike.
TEST(UserFile, APathLongerThanTheSystemTakesIsSaidWithItsLength) {
  qortest::TempDir dir;
  std::string folder = dir.path().toStdString();
  // Folders up to 3950 bytes, each name within the limit of a name.
  while (folder.size() < 3950) {
    folder += "/" + std::string(std::min<size_t>(200, 3950 - folder.size() - 1), 'f');
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0) << folder.size();
  }
  for (size_t length : {4094, 4095, 4096, 4097, 4150}) {
    SCOPED_TRACE(length);
    const std::string path = folder + "/" + std::string(length - folder.size() - 1, 'n');
    ASSERT_EQ(path.size(), length);
    std::string reason, checked;
    QorFileRefusal refusal = kQorFileOpened;
    const bool fits = length <= 4095;
    EXPECT_EQ(QorUserFileWritable(path.c_str(), &checked), fits) << checked;
    EXPECT_EQ(QorWriteUserFile(path.c_str(), "x", 1, &reason, &refusal), fits) << reason;
    if (fits) continue;
    const std::string text = "the name is too long: a path of " + std::to_string(length) + " bytes, at most 4095 are allowed";
    EXPECT_EQ(reason, text);
    EXPECT_EQ(checked, text);
    EXPECT_EQ(refusal, kQorFileNotOpened);
  }
}

}  // namespace
