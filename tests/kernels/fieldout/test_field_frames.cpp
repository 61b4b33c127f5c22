#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "field_frames.h"
#include "file_attributes.h"
#include "fieldout_files.h"
#include "replace_file.h"
#include "test_folders.h"
#include "user_file.h"

extern char** environ;

namespace {

QorFieldFrameHeader Header(int nT, int nX, int nY) {
  QorFieldFrameHeader h;
  h.nT = nT;
  h.dTime = nT * 2.5e-12;
  h.dDelta = 0.001;
  h.dXmin = -0.01;
  h.dYmin = 0.02;
  h.csLongUnit = "mm";
  h.dLongFactor = 0.001;
  h.csTimeUnit = "ns";
  h.dTimeFactor = 1e-9;
  h.nX = nX;
  h.nY = nY;
  return h;
}

const char kHeader32[] =
    "#QOR_GraphicsOutputFieldFile FormVer2.0 2000 \r\n#QORGROFLD_nT 4\r\n#QORGROFLD_Time 1e-11\r\n"
    "#QORGROFLD_Delta 0.001\r\n#QORGROFLD_Xmin -0.01\r\n#QORGROFLD_Ymin 0.02\r\n#QORGROFLD_Accuracy 8\r\n"
    "#QORGROFLD_LongUnit mm 0.001\r\n#QORGROFLD_TimeUnit ns 1e-09\r\n#QORGROFLD_nX 3\r\n#QORGROFLD_nY 2";

// Six words a node; the frame reads word `phase` of each node.
std::vector<double> NodeState(int nodes, int phase, double base) {
  std::vector<double> state(6 * (size_t)nodes, -1.0);
  for (int n = 0; n < nodes; ++n) state[6 * n + phase] = base + n;
  return state;
}

TEST(FieldFrame, BinaryAndTextLayout) {
  qortest::TempDir dir;
  const std::string path = dir.path().toStdString() + "/res.ex";
  std::vector<double> state = NodeState(6, 2, 10.0);
  ASSERT_TRUE(QorWriteFieldFrame(path.c_str(), Header(4, 3, 2), state.data() + 2, 6, ""));
  std::string expected = kHeader32;
  for (int j = 0; j < 2; ++j) {
    expected += "\r\n";
    for (int i = 0; i < 3; ++i) {
      double v = 10.0 + j * 3 + i;
      expected.append(reinterpret_cast<const char*>(&v), 8);
    }
  }
  EXPECT_EQ(ReadBytes(path), expected);
  // A complete frame is marked for the viewer; no temporary file is left behind.
  EXPECT_EQ(GetFileAttributesA(path.c_str()), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);

  // The file has the permissions of a plain new file.
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);

  // A reader that opened the previous frame reads it whole while the next one takes its place.
  FILE* reader = std::fopen(path.c_str(), "rb");
  ASSERT_TRUE(reader);
  ASSERT_TRUE(QorWriteFieldFrame(path.c_str(), Header(4, 3, 2), state.data() + 2, 6, "%12.5e"));
  std::string old(expected.size() + 16, '\0');
  old.resize(std::fread(&old[0], 1, old.size(), reader));
  std::fclose(reader);
  EXPECT_EQ(old, expected);
  EXPECT_EQ(ReadBytes(path), std::string(kHeader32) + "\r\n 1.00000e+01 1.10000e+01 1.20000e+01\r\n 1.30000e+01 "
                                                      "1.40000e+01 1.50000e+01");
  EXPECT_EQ(GetFileAttributesA(path.c_str()), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// A run killed between naming a frame's temporary file and its rename leaves that file: the
// next run's first frame removes it. A frame name as long as the file system allows is written all the same, and
// a read-only frame file is refused with its cause.
TEST(FieldFrame, AKilledWriteLeavesNothingForTheNextRunAndLongOrProtectedNamesAreMet) {
  for (size_t length : {6u, 255u}) {
    SCOPED_TRACE(length);
    qortest::TempDir dir;
    const std::string path = dir.path().toStdString() + "/" + std::string(length - 3, 'r') + ".tt";
    std::vector<double> state = NodeState(4, 0, 0);
    // Killed while it writes, the frame has no name yet and leaves nothing; killed once its
    // temporary file is named, before the rename, it leaves that file.
    for (bool named : {false, true}) {
      const pid_t child = ::fork();
      if (child == 0) {
        if (named) QorSetUserFileStepHookForTest([] { ::raise(SIGKILL); });
        CQorReplaceFile file;
        if (file.Open(path.c_str(), 1) && file.Write(std::string(1 << 20, 'x')) && !named) ::raise(SIGKILL);
        file.Commit();
        ::_exit(1);
      }
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFSIGNALED(status));
      ASSERT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), named ? 1 : 0);
    }
    ASSERT_TRUE(QorWriteFieldFrame(path.c_str(), Header(1, 2, 2), state.data(), 6, ""));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QString::fromStdString(path).section('/', -1)});

    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    CQorReplaceFile file;
    EXPECT_FALSE(file.Open(path.c_str(), 1));
    EXPECT_EQ(file.Error(), EINVAL);
    EXPECT_EQ(file.Reason(), "the file is read-only");
    EXPECT_FALSE(QorWriteFieldFrame(path.c_str(), Header(2, 2, 2), state.data(), 6, ""));
  }
}

TEST(FieldFrame, UnwritableFolderSkipsTheFrame) {
  QorSetOpenRetryForTest(0, 3);
  std::vector<double> state = NodeState(4, 0, 0);
  EXPECT_FALSE(QorWriteFieldFrame("/nonexistent-folder-qor/res.ex", Header(0, 2, 2), state.data(), 6, ""));
  QorSetOpenRetryForTest(10, 0);
}

// The viewer's side of the protocol as a process of its own.
class ViewerProcess {
 public:
  ViewerProcess(const std::string& file, const std::string& outDir, int delayMs) : m_outDir(outDir) {
    std::string probe = std::string(QOR_TEST_BIN_DIR) + "/qor_archive_probe";
    std::string delay = std::to_string(delayMs);
    const char* argv[] = {probe.c_str(), "viewer", file.c_str(), outDir.c_str(), "2", "60000", delay.c_str(), nullptr};
    if (posix_spawn(&m_pid, probe.c_str(), nullptr, nullptr, const_cast<char**>(argv), environ) != 0) m_pid = -1;
  }
  bool Started() const { return m_pid > 0; }
  int Stop() {
    FILE* f = std::fopen((m_outDir + "/stop").c_str(), "wb");
    if (f) std::fclose(f);
    int status = -1;
    if (m_pid > 0) waitpid(m_pid, &status, 0);
    m_pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  ~ViewerProcess() {
    if (m_pid > 0) Stop();
  }

 private:
  pid_t m_pid = -1;
  std::string m_outDir;
};

// A synchronised run against a real viewer process: every frame is seen, in order, whole.
TEST(FieldFrameHandshake, ViewerSeesEveryFrameInOrder) {
  // The extended attribute; the file's time where there are no extended attributes; the marker
  // file where the time cannot carry it either (FAT).
  for (const char* way : {"0", "1", "2"}) {
    SCOPED_TRACE(way);
    setenv("QOR_TEST_ARCHIVE_MARKER", way, 1);
    qortest::TempDir dir;
    const std::string path = dir.path().toStdString() + "/res.ex";
    const std::string out = dir.path().toStdString() + "/seen";
    QDir().mkpath(QString::fromStdString(out));
    QorSetFieldReaderLost(0);
    QorSetFieldWaitForTest(2, 30000);  // a minute: only a viewer that stopped reading takes it
    ViewerProcess viewer(path, out, 0);
    ASSERT_TRUE(viewer.Started());
    const int frames = 30, nX = 40, nY = 25;
    for (int nT = 1; nT <= frames; ++nT) {
      QorFieldFrameWait(path.c_str(), [] { return true; });
      std::vector<double> state = NodeState(nX * nY, nT % 4, 1000.0 * nT);
      ASSERT_TRUE(QorWriteFieldFrame(path.c_str(), Header(nT, nX, nY), state.data() + nT % 4, 6, ""));
    }
    QorFieldFrameWait(path.c_str(), [] { return true; });  // the last frame taken too
    EXPECT_EQ(viewer.Stop(), 0);
    EXPECT_EQ(QorGetFieldReaderLost(), 0);
    for (int k = 0; k < frames; ++k) {
      char name[32];
      std::snprintf(name, sizeof name, "/frame_%05d", k);
      ParsedFrame f;
      ASSERT_TRUE(ParseFrame(ReadBytes(out + name), f)) << name;
      EXPECT_EQ(f.nT, k + 1);
      ASSERT_EQ(f.values.size(), (size_t)(nX * nY));
      for (int n = 0; n < nX * nY; ++n) ASSERT_EQ(f.values[n], 1000.0 * (k + 1) + n) << "frame " << k << " node " << n;
    }
    char extra[32];
    std::snprintf(extra, sizeof extra, "/frame_%05d", frames);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(out + extra)));
    // A frame the viewer never takes keeps its cleared attribute; nothing is left beside it for
    // that where its own attribute or time carries it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"res.ex"});
    std::vector<double> state = NodeState(nX * nY, 0, 0);
    ASSERT_TRUE(QorWriteFieldFrame(path.c_str(), Header(frames + 1, nX, nY), state.data(), 6, ""));
    EXPECT_TRUE(QorIsFieldFileRead(path.c_str()));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              way[0] == '2' ? QStringList({".res.ex.qorarc", "res.ex"}) : QStringList{"res.ex"});
    unsetenv("QOR_TEST_ARCHIVE_MARKER");
  }
  QorSetFieldWaitForTest(50, 500);
}

// A viewer that does not read costs one time-out; once it reads again, the kernel waits again.
TEST(FieldFrameHandshake, TimeOutAndReaderLost) {
  qortest::TempDir dir;
  const std::string path = dir.path().toStdString() + "/res.ex";
  QorSetFieldReaderLost(0);
  QorSetFieldWaitForTest(5, 40);  // 40 rounds instead of 500
  std::vector<double> state = NodeState(4, 0, 0);
  // The rounds a frame waited: the wait asks whether to go on once before each pause.
  auto frame = [&](int nT) {
    int rounds = 0;
    QorFieldFrameWait(path.c_str(), [&] { return ++rounds, true; });
    EXPECT_TRUE(QorWriteFieldFrame(path.c_str(), Header(nT, 2, 2), state.data(), 6, ""));
    return rounds;
  };
  EXPECT_EQ(frame(1), 0);   // nothing to wait for yet
  EXPECT_GE(frame(2), 40);  // the first frame is never taken: one full time-out
  EXPECT_EQ(QorGetFieldReaderLost(), 1);
  EXPECT_EQ(frame(3), 0);  // the reader is lost: no more waits
  EXPECT_EQ(frame(4), 0);

  // The viewer (another process) takes frame 4: the next frame finds it read and is written,
  // and the one after that waits again.
  ASSERT_EQ(std::system(("'" + std::string(QOR_TEST_BIN_DIR) + "/qor_archive_probe' set '" + path + "' 20").c_str()), 0);
  EXPECT_EQ(frame(5), 0);
  EXPECT_EQ(QorGetFieldReaderLost(), 0);
  EXPECT_GE(frame(6), 40);
  EXPECT_EQ(QorGetFieldReaderLost(), 1);
  QorSetFieldReaderLost(0);
  QorSetFieldWaitForTest(50, 500);
}

TEST(FieldFrameHandshake, StoppingEndsTheWaitAtOnce) {
  qortest::TempDir dir;
  const std::string path = dir.path().toStdString() + "/res.ex";
  QorSetFieldReaderLost(0);
  QorSetFieldWaitForTest(5, 2000);  // 10 s: the test must not take it
  std::vector<double> state = NodeState(4, 0, 0);
  ASSERT_TRUE(QorWriteFieldFrame(path.c_str(), Header(1, 2, 2), state.data(), 6, ""));
  // The run is stopped while the third round asks: that answer ends the wait, nothing more is asked.
  int asked = 0;
  QorFieldFrameWait(path.c_str(), [&] { return ++asked < 3; });
  EXPECT_EQ(asked, 3);
  // A stopped wait does not count as a lost reader; the frame is still written.
  EXPECT_EQ(QorGetFieldReaderLost(), 0);
  EXPECT_TRUE(QorWriteFieldFrame(path.c_str(), Header(2, 2, 2), state.data(), 6, ""));
  QorSetFieldWaitForTest(50, 500);
}

}  // namespace
