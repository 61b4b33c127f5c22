#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "field_frames.h"
#include "fieldout_files.h"
#include "integrator_run.h"
#include "replace_file.h"
#include "test_folders.h"
#include "user_file.h"

namespace {

const double kPi = IntegratorRun::kPi;

// A standing pattern with a different amplitude and phase at every node, a pure sine at node 0
// and a constant field at node 1.
double Amplitude(int n) { return n == 0 ? 1.0 : n == 1 ? 0.0 : 1.0 + (n % 7) * 0.5; }
double PhaseDeg(int n) { return n == 0 ? 90.0 : -170.0 + (n * 37) % 340; }
double Field(const IntegratorRun& r, int i, int j, double t) {
  const int n = j * r.nX + i;
  if (n == 1) return 3.0;
  return Amplitude(n) * std::cos(2 * kPi * r.freq * t - PhaseDeg(n) * kPi / 180);
}

void ExpectAmplitudeAndPhase(const IntegratorRun& r, const std::vector<double>& amp, const std::vector<double>& faz) {
  ASSERT_EQ(amp.size(), (size_t)(r.nX * r.nY));
  ASSERT_EQ(faz.size(), amp.size());
  for (int n = 0; n < r.nX * r.nY; ++n) {
    EXPECT_NEAR(amp[n], Amplitude(n), 0.02 * (1 + Amplitude(n))) << "node " << n;
    if (Amplitude(n) > 0) {
      EXPECT_NEAR(faz[n], PhaseDeg(n), 1.0) << "node " << n;
    }
  }
}

class DistributionVariant : public testing::TestWithParam<bool> {};

// A known field comes back with its amplitude and phase (in the task's angle unit), on disk and
// in memory; the phase refers to the kernel's time origin, not to the window's start.
TEST_P(DistributionVariant, KnownFieldGivesItsAmplitudeAndPhase) {
  qortest::TempDir dir;
  const std::string base = dir.path().toStdString() + "/dist";
  IntegratorRun r;
  r.Configure(base, GetParam(), 2 / r.freq, 3);
  ASSERT_FALSE(r.fi.IsError()) << r.fi.GetError()->GetErrorMessage();
  // On disk too the running integrals have no name before the window closes.
  EXPECT_FALSE(QFile::exists(QString::fromStdString(base + ".SIN")));
  EXPECT_EQ(r.Levels(0, 400, [&](int i, int j, double t) { return Field(r, i, j, t); }), -1)
      << r.fi.GetError()->GetErrorMessage();
  int closing = 0;
  while (closing * r.dT < r.fi.GetTmax()) ++closing;
  EXPECT_FALSE(r.fi.IsIntegrating());

  ParsedFrame amp, faz;
  ASSERT_TRUE(ParseFrame(ReadBytes(base + ".AMP"), amp));
  ASSERT_TRUE(ParseFrame(ReadBytes(base + ".FAZ"), faz));
  ExpectAmplitudeAndPhase(r, amp.values, faz.values);
  // The headers carry the level that closed the window: the first at or after Tmax.
  EXPECT_EQ(amp.nT, closing);
  EXPECT_EQ(faz.nT, closing);
  EXPECT_NEAR(amp.time, closing * r.dT, 1e-15);
  if (!GetParam()) {
    ParsedFrame sinFile;
    ASSERT_TRUE(ParseFrame(ReadBytes(base + ".SIN"), sinFile));
    EXPECT_EQ(sinFile.nT, 0);
  }
  // The window ended: the pattern sources were written too.
  EXPECT_TRUE(QFile::exists(QString::fromStdString(base + ".DAT")));
}

INSTANTIATE_TEST_SUITE_P(Variants, DistributionVariant, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "InMemory" : "OnDisk");
                         });

TEST(Distribution, BorderModeKeepsTheBandInMemoryOnly) {
  setenv("QOR_FORCE_BORDER", "1", 1);
  qortest::TempDir dir;
  const std::string base = dir.path().toStdString() + "/band";
  IntegratorRun r;
  r.Configure(base, true, 0, 2, "radian");
  unsetenv("QOR_FORCE_BORDER");
  ASSERT_TRUE(r.fi.IsBorderMode());
  EXPECT_EQ(r.fi.prSin.size(), (size_t)r.fi.GetBorderSlots());
  // A travelling wave along x: amplitude 2, phase k x.
  const double k = 2 * kPi / (13 * r.delta);
  EXPECT_EQ(r.Levels(0, 200, [&](int i, int, double t) { return 2 * std::cos(2 * kPi * r.freq * t - k * i * r.delta); }),
            -1)
      << r.fi.GetError()->GetErrorMessage();
  EXPECT_FALSE(QFile::exists(QString::fromStdString(base + ".AMP")));
  EXPECT_TRUE(QFile::exists(QString::fromStdString(base + ".DAT")));
  int kept = 0;
  for (int j = 0; j < r.nY; ++j)
    for (int i = 0; i < r.nX; ++i) {
      long long q = r.fi.BorderSlot(i, j);
      if (q < 0) continue;
      ++kept;
      EXPECT_NEAR(r.fi.prAmp[q], 2.0, 0.02);
      EXPECT_NEAR(std::remainder(r.fi.prFaza[q] - k * i * r.delta, 2 * kPi), 0.0, 0.01) << i << "," << j;
    }
  // The band keeps one middle row of slots more than it uses.
  EXPECT_EQ(kept, r.fi.GetBorderSlots() - 6);
}

TEST(Distribution, WindowEdges) {
  qortest::TempDir dir;
  const std::string base = dir.path().toStdString() + "/w";
  IntegratorRun r;
  r.nX = r.nY = 4;
  // A first level after Tmax never opens the window: nothing is integrated or written.
  r.Configure(base, true, 0, 1);
  EXPECT_EQ(r.Levels(100, 110, [](int, int, double) { return 1.0; }), -1);
  EXPECT_EQ(r.fi.prCos, std::vector<double>(16, 0.0));
  EXPECT_FALSE(QFile::exists(QString::fromStdString(base + ".AMP")));

  // A level at Tmin exactly opens the window and is integrated; the first at Tmax closes it.
  r.Configure(base, true, 10 * r.dT, 0);
  r.fi.SetTmax(20 * r.dT);
  r.Levels(10, 10, [](int, int, double) { return 1.0; });
  EXPECT_TRUE(r.fi.IsIntegrating());
  EXPECT_DOUBLE_EQ(r.fi.prCos[5], std::cos(2 * 10 * r.dT * 3.141592653589 * r.freq) * r.dT);
  r.Levels(11, 19, [](int, int, double) { return 0.0; });
  const std::vector<double> before = r.fi.prCos;
  r.Levels(20, 20, [](int, int, double) { return 1.0; });
  EXPECT_FALSE(r.fi.IsIntegrating());
  EXPECT_EQ(r.fi.prCos, before);
}

TEST(Distribution, FailuresNameTheFile) {
  qortest::TempDir dir;
  {
    CFieldIntegrated fi;
    fi.SetFile(CString(""));
    EXPECT_STREQ(fi.GetError()->GetErrorMessage(), "Bad file name, lenght < 1");
    EXPECT_EQ(fi.bIsFieldDistr(), 0);
  }
  {
    // A missing folder cannot appear by waiting: the real cause after one attempt, not after 2002.
    const long long before = QorOpenAttempts();
    IntegratorRun r;
    r.Configure("/nonexistent-qor-folder/d", false, 0, 1);
    EXPECT_EQ(QorOpenAttempts() - before, 1);
    EXPECT_STREQ(r.fi.GetError()->GetErrorMessage(),
                 "Can't open file /nonexistent-qor-folder/d.SIN of FIELD_DISTRIBUTION: no such folder");
  }
  if (geteuid() != 0) {
    // Neither does a folder without write permission (which its owner's root would ignore).
    qortest::TempDir locked;
    chmod(locked.path().toLocal8Bit().constData(), 0555);
    const long long before = QorOpenAttempts();
    IntegratorRun r;
    r.Configure(locked.path().toStdString() + "/d", false, 0, 1);
    EXPECT_EQ(QorOpenAttempts() - before, 1);
    EXPECT_STREQ(r.fi.GetError()->GetErrorMessage(),
                 ("Can't open file " + locked.path().toStdString() + "/d.SIN of FIELD_DISTRIBUTION: " + std::strerror(EACCES))
                     .c_str());
    chmod(locked.path().toLocal8Bit().constData(), 0755);
  }
  {
    // A file put under an integral's name during the run is not the run's: it is neither read
    // nor added to, and the whole set replaces it when the window closes.
    const std::string base = dir.path().toStdString() + "/short";
    IntegratorRun r;
    r.Configure(base, false, 0, 1);
    WriteBytes(base + ".SIN", "the user's");
    EXPECT_EQ(r.Levels(0, 3, [](int, int, double) { return 1.0; }), -1);
    EXPECT_EQ(ReadBytes(base + ".SIN"), "the user's");
    EXPECT_EQ(r.Levels(4, 100, [](int, int, double) { return 1.0; }), -1) << r.fi.GetError()->GetErrorMessage();
    ParsedFrame sinFile;
    EXPECT_TRUE(ParseFrame(ReadBytes(base + ".SIN"), sinFile));
  }
}

// A file size limit makes writes fail part-way, as a full disk would: the integral file is an
// error that names it, and a frame is skipped; neither leaves a half-written file behind.
TEST(Distribution, ShortWritesAreErrors) {
  qortest::TempDir dir;
  const std::string base = dir.path().toStdString() + "/full";
  struct rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 4000;  // a 30 x 24 grid takes 5.7 kB
  IntegratorRun r;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  r.Configure(base, false, 0, 1);
  std::vector<double> state(6 * 30 * 24, 1.0);
  QorFieldFrameHeader h;
  h.nX = 30;
  h.nY = 24;
  const bool frameWritten = QorWriteFieldFrame((base + ".ex").c_str(), h, state.data(), 6, "");
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, SIG_DFL);
  EXPECT_STREQ(r.fi.GetError()->GetErrorMessage(),
               ("Can't write file " + base + ".SIN of FIELD_DISTRIBUTION: the disk is full or the file cannot be written")
                   .c_str());
  EXPECT_FALSE(frameWritten);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 0);
}

// The export reads the grid back from ".AMP" and ".FAZ" and refuses files that do not agree.
TEST(Distribution, ExportChecksTheFileHeaders) {
  qortest::TempDir dir;
  const std::string base = dir.path().toStdString() + "/hdr";
  IntegratorRun r;
  r.Configure(base, true, 0, 1);
  ASSERT_EQ(r.Levels(0, 70, [&](int i, int j, double t) { return Field(r, i, j, t); }), -1);
  const std::string faz = ReadBytes(base + ".FAZ");
  CQorKVH_IndanParam p = TestParam("gradus");
  struct Case {
    std::string from, to, message;
  } cases[] = {
      {"#QORGROFLD_Time ", "#QORGROFLD_Time 7",
       "Data in file {" + base + ".AMP} and data in file {" + base + ".FAZ} is different "},
      {"FormVer2.0 2000 \r\n", "FormVer2.0 2000\r\n", "bad data file"},
  };
  for (const Case& c : cases) {
    std::string changed = faz;
    size_t at = changed.find(c.from);
    ASSERT_NE(at, std::string::npos) << c.from;
    changed.replace(at, c.from.size(), c.to);
    WriteBytes(base + ".FAZ", changed);
    CFieldIntegrated again(r.fi);
    again.ExportToDirectionalPattern(p);
    EXPECT_EQ(std::string(again.GetError()->GetErrorMessage()), c.message);
  }
  WriteBytes(base + ".FAZ", faz);
  CFieldIntegrated again(r.fi);
  EXPECT_EQ(again.ExportToDirectionalPattern(p), 1) << again.GetError()->GetErrorMessage();
}

TEST(BorderMode, DecisionAndBand) {
  CFieldIntegrated fi;
  fi.SetFile(CString("b"));
  fi.SetIntegrateInMemory();
  CQorKVH_IndanParam p = TestParam("radian");
  const struct {
    const char* value;
    int border;
  } env[] = {{"1", 1}, {"1x", 1}, {"0", 0}, {"", 0}, {"yes", 0}, {nullptr, 0}};
  for (const auto& e : env) {
    if (e.value)
      setenv("QOR_FORCE_BORDER", e.value, 1);
    else
      unsetenv("QOR_FORCE_BORDER");
    fi.InitAllFile(100, 100, 0.001, 0, 0, p, 1e-12);
    EXPECT_EQ(fi.IsBorderMode(), e.border) << (e.value ? e.value : "(unset)");
  }
  setenv("QOR_FORCE_BORDER", "1", 1);
  fi.InitAllFile(100, 100, 0.001, 0, 0, p, 1e-12);
  unsetenv("QOR_FORCE_BORDER");
  EXPECT_EQ(fi.nBorderWidth, 83);
  EXPECT_EQ(fi.nBorderMidRows, 78);
  EXPECT_EQ(fi.GetBorderSlots(), 966);
  EXPECT_EQ(fi.BorderSlot(50, 50), -1);
  EXPECT_EQ(fi.BorderSlot(9, 9), 0);
  EXPECT_EQ(fi.BorderSlot(91, 91), 6 * 83 - 1);
  EXPECT_EQ(fi.BorderSlot(8, 50), -1);
  // Every kept node has a slot of its own; the band reserves one middle row (6 slots) more.
  std::vector<int> used(966, 0);
  for (int j = 0; j < 100; ++j)
    for (int i = 0; i < 100; ++i)
      if (long long q = fi.BorderSlot(i, j); q >= 0) ++used[q];
  EXPECT_EQ(std::count(used.begin(), used.end(), 1), 960);
  EXPECT_EQ(std::count(used.begin(), used.end(), 0), 6);

  // The memory test: 32 bytes a node against a quarter of the available memory.
  fi.nX = 31;
  fi.nY = 1000;
  fi.SetBorderModeIfNeeded(1000.0);
  EXPECT_EQ(fi.IsBorderMode(), 0);
  fi.nX = 32;
  fi.SetBorderModeIfNeeded(1000.0);
  EXPECT_EQ(fi.IsBorderMode(), 1);
  fi.SetBorderModeIfNeeded(-1);  // unknown memory: 2.5e8 bytes
  EXPECT_EQ(fi.IsBorderMode(), 0);
}

TEST(FrequencyList, ReadFromTheSignalFile) {
  CFieldIntegrated fi;
  fi.SetFreqList("1 1.5  2e0 x 3", 1e9);
  ASSERT_EQ(fi.GetnFreq(), 3);
  EXPECT_EQ(fi.dFreqList[2], 2e9);
  std::string many;
  for (int k = 1; k <= 120; ++k) many += std::to_string(k) + " ";
  fi.SetFreqList(many.c_str(), 1e6);
  EXPECT_EQ(fi.GetnFreq(), 99);
  EXPECT_EQ(fi.dFreqList[98], 99e6);
  fi.SetFreqList(std::string(2048, '1').c_str(), 1);
  EXPECT_EQ(fi.GetnFreq(), 0);
  fi.SetNodeStep(0);
  fi.SetNodeStep(-6);
  EXPECT_EQ(fi.nNodeStep, 2);
}

}  // namespace

namespace {

// After the first file of a save is finished, writes fail as on a full disk.
int g_finished = 0;
void FillTheDiskAfterTheFirstFile() {
  if (++g_finished != 1) return;
  struct rlimit small;
  getrlimit(RLIMIT_FSIZE, &small);
  small.rlim_cur = 100;
  setrlimit(RLIMIT_FSIZE, &small);
}

// A failure part-way through writing the amplitude and phase leaves the pair of the last run:
// neither file is put in place before both are written.
TEST(Distribution, APairIsPutInPlaceOnlyWhenBothFilesAreWritten) {
  qortest::TempDir dir;
  const std::string base = dir.path().toStdString() + "/pair";
  auto run = [&](double amplitude, double phase, bool fillDisk) {
    IntegratorRun r;
    r.nX = r.nY = 8;
    r.Configure(base, true, 0, 1);
    struct rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, SIG_IGN);
    g_finished = 0;
    if (fillDisk) QorSetUserFileStepHookForTest(FillTheDiskAfterTheFirstFile);
    r.Levels(0, 100, [&](int i, int, double t) { return amplitude * std::cos(2 * 3.141592653589793 * r.freq * t + i + phase); });
    QorSetUserFileStepHookForTest(nullptr);
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, SIG_DFL);
    return std::string(r.fi.GetError()->GetErrorMessage());
  };
  run(1.0, 0.0, false);
  const std::string amp = ReadBytes(base + ".AMP"), faz = ReadBytes(base + ".FAZ");
  ASSERT_FALSE(amp.empty());
  const std::string message = run(2.0, 0.5, true);
  EXPECT_NE(message.find("Can't write file " + base + ".AMP of FIELD_DISTRIBUTION"), std::string::npos) << message;
  EXPECT_EQ(ReadBytes(base + ".FAZ"), faz);
  EXPECT_EQ(ReadBytes(base + ".AMP"), amp);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 3);  // the pair and the pattern, no temporary
}


// The set a FIELD_DISTRIBUTION step leaves (".SIN", ".COS", ".AMP", ".FAZ", ".DAT") after a run
// that failed or was killed before the window closed is the last run's, whole: killed at a level
// of the window, killed at each file finished for the close, on a disk that fills up after each
// file of the close or with the old ".DAT" made read-only meanwhile (the integrals, the pair and
// the pattern sources are put in place together, none alone).
std::vector<std::string> SetBytes(const std::string& base) {
  std::vector<std::string> set;
  for (const char* ext : {".SIN", ".COS", ".AMP", ".FAZ", ".DAT"}) set.push_back(ReadBytes(base + ext));
  return set;
}

int g_stepsToKill = 0;
void KillAtTheCountedStep() {
  if (--g_stepsToKill == 0) ::_exit(0);
}

// At the counted file finished, the disk fills up, or the named file is made read-only.
int g_stepsToRefuse = 0;
std::string g_makeReadOnly;
void RefuseAtTheCountedStep() {
  if (--g_stepsToRefuse != 0) return;
  if (!g_makeReadOnly.empty()) {
    chmod(g_makeReadOnly.c_str(), 0444);
    return;
  }
  struct rlimit small;
  getrlimit(RLIMIT_FSIZE, &small);
  small.rlim_cur = 100;
  setrlimit(RLIMIT_FSIZE, &small);
}

TEST(Distribution, AFailedOrKilledRunLeavesTheSetOfTheLastRunWhole) {
  qortest::TempDir dir;
  const std::string base = dir.path().toStdString() + "/set";
  auto run = [&](double amplitude, int lastLevel) {
    IntegratorRun r;
    r.Configure(base, false, 0, 1);
    r.Levels(0, lastLevel, [&](int i, int, double t) { return amplitude * std::cos(2 * kPi * r.freq * t + i + amplitude); });
    return std::string(r.fi.GetError()->GetErrorMessage());
  };
  ASSERT_EQ(run(1.0, 100), "Error:no");
  const std::vector<std::string> old = SetBytes(base);
  for (const std::string& bytes : old) ASSERT_FALSE(bytes.empty());
  const QStringList names = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
  auto killed = [&](int lastLevel, int steps) {
    const pid_t child = ::fork();
    if (child == 0) {
      g_stepsToKill = steps;
      if (steps > 0) QorSetUserFileStepHookForTest(KillAtTheCountedStep);
      run(2.0, lastLevel);
      ::_exit(3);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  // Killed inside the window: at its set-up, its first level, its middle and its last level.
  for (int level : {-1, 0, 1, 32, 63}) {
    SCOPED_TRACE("killed after level " + std::to_string(level));
    ASSERT_EQ(killed(level, 0), 3);
    EXPECT_TRUE(SetBytes(base) == old) << "the set of the last run was changed";
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), names) << "nothing of the run is left";
  }
  // A write refused at the close, after each file finished (".SIN", ".COS", ".FAZ", ".AMP"): the
  // failing file is named and nothing is put in place.
  const std::string dat = base + ".DAT";
  const struct {
    int step;
    bool readOnly;
    std::string message;
  } refusals[] = {
      {1, false, "Can't write file " + base + ".FAZ of FIELD_DISTRIBUTION"},
      {2, false, "Can't write file " + base + ".FAZ of FIELD_DISTRIBUTION"},
      {3, false, "Can't write file " + base + ".AMP of FIELD_DISTRIBUTION"},
      {4, false, "Error when open output data file for directional pattern " + dat + ": File too large"},
      {4, true, "Error when open output data file for directional pattern " + dat + ": "},
  };
  for (const auto& c : refusals) {
    SCOPED_TRACE("refused after step " + std::to_string(c.step) + (c.readOnly ? ", read-only" : ", disk full"));
    struct rlimit limit;
    getrlimit(RLIMIT_FSIZE, &limit);
    signal(SIGXFSZ, SIG_IGN);
    g_stepsToRefuse = c.step;
    g_makeReadOnly = c.readOnly ? dat : std::string();
    QorSetUserFileStepHookForTest(RefuseAtTheCountedStep);
    const std::string message = run(2.0, 100);
    QorSetUserFileStepHookForTest(nullptr);
    setrlimit(RLIMIT_FSIZE, &limit);
    signal(SIGXFSZ, SIG_DFL);
    chmod(dat.c_str(), 0644);
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
    EXPECT_TRUE(SetBytes(base) == old) << "the set of the last run was changed";
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), names) << "nothing of the run is left";
  }
  // Killed at the close, after each of the five files is finished and before any is put in place.
  for (int step = 1; step <= 5; ++step) {
    SCOPED_TRACE("killed at the close, step " + std::to_string(step));
    ASSERT_EQ(killed(100, step), 0);
    EXPECT_TRUE(SetBytes(base) == old) << "the set of the last run was changed";
  }
  // A whole run replaces every file of the set.
  ASSERT_EQ(run(2.0, 100), "Error:no");
  const std::vector<std::string> fresh = SetBytes(base);
  for (size_t k = 0; k < fresh.size(); ++k) EXPECT_TRUE(fresh[k] != old[k]) << "file " << k << " was not replaced";
}

// The pattern sources made at the close, from the amplitude and phase before they are put in
// place, are those an export reads back from the files, byte for byte: with the grid's spacing
// and origin as the headers round them, in both variants.
TEST(Distribution, PatternSourcesOfTheCloseAreThoseReadBackFromTheSet) {
  qortest::TempDir dir;
  for (bool memory : {false, true}) {
    SCOPED_TRACE(memory ? "in memory" : "in files");
    const std::string base = dir.path().toStdString() + (memory ? "/m" : "/f");
    IntegratorRun r;
    r.delta = 0.00123456789;
    r.xmin = -0.0031415926535;
    r.ymin = 0.00271828182846;
    r.Configure(base, memory, 0, 1);
    r.Levels(0, 100, [&](int i, int j, double t) { return std::cos(2 * kPi * r.freq * t + 0.1 * i - 0.07 * j); });
    ASSERT_STREQ(r.fi.GetError()->GetErrorMessage(), "Error:no");
    const std::string atTheClose = ReadBytes(base + ".DAT");
    ASSERT_FALSE(atTheClose.empty());
    ASSERT_EQ(r.fi.ExportToDirectionalPattern(), 1);
    EXPECT_TRUE(ReadBytes(base + ".DAT") == atTheClose) << "the pattern sources differ from the files' own";
  }
}

}  // namespace
