// The field document: opening, the kernel handshake on the archive attribute, the frame history,
// the topology that belongs to a field, the series cache, the statistics worker and saving.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSignalSpy>
#include <QThread>

#include <atomic>
#include <cmath>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include "../kernels/solver/solver_fixture.h"
#include "field_document.h"
#include "field_frames.h"
#include "file_attributes.h"
#include "halvix_files.h"
#include "pane_hud.h"
#include "qori18n.h"
#include "test_folders.h"
#include "user_file.h"

using namespace halvix;

namespace {

QCoreApplication& app() {
  static int argc = 1;
  static char name[] = "test_halvix_data";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* a = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
  return a ? *a : *QCoreApplication::instance();
}

// Runs the event loop until done() or the time-out.
template <class F>
bool waitFor(F done, int ms = 60000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(2);
  }
  return true;
}

DWORD attributes(const QString& path) { return GetFileAttributesA(QFile::encodeName(path).constData()); }
bool archiveSet(const QString& path) { return (attributes(path) & FILE_ATTRIBUTE_ARCHIVE) != 0; }

std::vector<double> Ramp(int n, double base) {
  std::vector<double> v((size_t)n);
  for (int i = 0; i < n; ++i) v[(size_t)i] = base + i;
  return v;
}

// A frame whose Time line says time (the header helper writes 1.5e-09).
std::string FrameAt(int nX, int nY, int nT, const std::string& time, double base, int accuracy = 8) {
  return With(Frame(Ramp(nX * nY, base), nX, nY, accuracy, nT), "Time 1.5e-09", "Time " + time);
}

// The interface language for one test, its setting kept in a folder of the test's own.
struct InterfaceLanguage {
  InterfaceLanguage() : hadAppData(qEnvironmentVariableIsSet("APPDATA")), appData(qgetenv("APPDATA")) {
    qputenv("APPDATA", settingsDir.path().toUtf8());
    qori18n::install();
  }
  ~InterfaceLanguage() {
    qori18n::setSetting(qori18n::LangSystem);
    if (hadAppData)
      qputenv("APPDATA", appData);
    else
      qunsetenv("APPDATA");
  }
  qortest::TempDir settingsDir;
  const bool hadAppData;
  const QByteArray appData;
};

// A small frame bound for one test.
struct FrameBound {
  explicit FrameBound(qint64 frames) { FieldSeries::setMaxFramesForTest(frames); }
  ~FrameBound() { FieldSeries::setMaxFramesForTest(0); }
};

class Document : public ::testing::Test {
 protected:
  void SetUp() override { app(); }
  QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
  QString Put(const char* name, const std::string& bytes) {
    const QString p = Path(name);
    EXPECT_TRUE(WriteFile(p, bytes));
    return p;
  }
  // A kernel's frame: the file rewritten and its archive attribute cleared.
  QString Kernel(const char* name, const std::string& bytes) {
    const QString p = Put(name, bytes);
    SetFileAttributesA(QFile::encodeName(p).constData(), FILE_ATTRIBUTE_NORMAL);
    return p;
  }
  qortest::TempDir dir;
};

TEST_F(Document, OpeningThroughATopologyName) {
  Put("a.ex", Frame(Ramp(6, 0), 3, 2));
  Put("a.hz.frames", Frame(Ramp(6, 0), 3, 2));
  FieldDocument doc;
  QSignalSpy frames(&doc, &FieldDocument::framesChanged);
  EXPECT_TRUE(doc.open(Path("a.TT")));
  EXPECT_EQ(doc.path, Path("a.ex"));
  EXPECT_FALSE(doc.isSeries);
  EXPECT_EQ(frames.count(), 1);
  ASSERT_EQ(doc.frameSlots.size(), 1u);
  EXPECT_EQ(doc.exactIndex, 0);
  EXPECT_EQ(doc.error, "");

  QFile::remove(Path("a.ex"));
  EXPECT_TRUE(doc.open(Path("a.tt")));
  EXPECT_EQ(doc.path, Path("a.hz.frames"));
  EXPECT_TRUE(doc.isSeries);

  // None of the field names exists: the topology file itself is tried as a field file.
  Put("b.tt", "#QOR_TopologyOutputFile FormVer2.0 2000\r\n");
  EXPECT_FALSE(doc.open(Path("b.tt")));
  EXPECT_EQ(doc.path, Path("b.tt"));
  EXPECT_EQ(doc.error, "bad data file");
  EXPECT_TRUE(doc.frameSlots.empty());

  const QString missing = Path("none.ex");
  EXPECT_FALSE(doc.open(missing));
  EXPECT_EQ(doc.error, "can't open data file {" + missing + "}");
}

TEST_F(Document, OpeningTakesTheFrameEvenWhenItFails) {
  const QString p = Kernel("bad.ex", "not a frame");
  ASSERT_FALSE(archiveSet(p));
  FieldDocument doc;
  EXPECT_FALSE(doc.open(p));
  EXPECT_TRUE(archiveSet(p));
  EXPECT_TRUE(doc.timer.isActive());

  // Without synchronisation the attribute is left alone and nothing is polled.
  SetFileAttributesA(QFile::encodeName(p).constData(), FILE_ATTRIBUTE_NORMAL);
  FieldDocument quiet;
  quiet.setSyncEnabled(false);
  quiet.open(p);
  EXPECT_FALSE(archiveSet(p));
  EXPECT_FALSE(quiet.timer.isActive());
}

// A read-only frame file (a received result the user protected) is shown, but the viewer does
// not hand it over: its permissions stay as they are, and a cleared attribute on it does not
// make every poll read it again.
TEST_F(Document, ReadOnlyFrameIsShownAndKeepsItsPermissions) {
  const QString p = Kernel("kept.ex", FrameAt(3, 2, 7, "1e-12", 0));
  ASSERT_TRUE(QFile::setPermissions(p, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
  const QFile::Permissions before = QFile::permissions(p);
  FieldDocument doc;
  QSignalSpy arrived(&doc, &FieldDocument::frameArrived);
  ASSERT_TRUE(doc.open(p));
  ASSERT_EQ(doc.frameSlots.size(), 1u);
  EXPECT_EQ(doc.frameSlots[0].nT, 7);
  for (int k = 0; k < 3; ++k) doc.poll();
  EXPECT_EQ(QFile::permissions(p), before);
  EXPECT_TRUE(attributes(p) & FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(doc.receivedCount, 0);
  EXPECT_EQ(arrived.count(), 0);
  EXPECT_EQ(doc.frameSlots.size(), 1u);
  {
    FieldDocument leaving;
    leaving.open(p);
  }
  EXPECT_EQ(QFile::permissions(p), before);
  QFile::setPermissions(p, before | QFile::WriteOwner);  // so the folder can be removed
}

TEST_F(Document, HistoryPlacesEachFrame) {
  const QString p = Kernel("h.ex", FrameAt(3, 2, 1, "1e-12", 0));
  FieldDocument doc;
  ASSERT_TRUE(doc.open(p));
  QSignalSpy arrived(&doc, &FieldDocument::frameArrived);
  const struct {
    std::string frame;
    std::vector<int> nT;  // the history after the poll
  } steps[] = {
      {FrameAt(3, 2, 2, "2e-12", 10), {1, 2}},
      {FrameAt(3, 2, 2, "2e-12", 20), {1, 2}},     // the same frame again replaces the newest
      {FrameAt(3, 2, 2, "3e-12", 30), {1, 2, 2}},  // the same step at another time is new
      {FrameAt(4, 2, 5, "4e-12", 40), {5}},        // another grid empties the history first
  };
  for (const auto& s : steps) {
    Kernel("h.ex", s.frame);
    doc.poll();
    EXPECT_TRUE(archiveSet(p));
    std::vector<int> nT;
    for (const auto& slot : doc.frameSlots) nT.push_back(slot.nT);
    EXPECT_EQ(nT, s.nT);
    EXPECT_EQ(doc.exactIndex, (int)nT.size() - 1);
    ASSERT_TRUE(doc.exactValues(doc.exactIndex));
    EXPECT_EQ(doc.exactValues(doc.exactIndex)->front(), doc.frameSlots.back().frame->values.front());
    EXPECT_EQ(doc.historyBytes, (qint64)nT.size() * doc.frameSlots.back().nX * doc.frameSlots.back().nY * 4);
  }
  EXPECT_EQ(doc.frameSlots.front().frame->values[0], 40.0f);
  EXPECT_EQ(arrived.count(), 4);
  EXPECT_EQ(doc.receivedCount, 4);
  EXPECT_TRUE(doc.lastArrival.isValid());
  // With the attribute set there is nothing new.
  doc.poll();
  EXPECT_EQ(arrived.count(), 4);

  // Without recording every frame replaces the one slot.
  doc.setRecordHistory(false);
  for (int k = 6; k < 9; ++k) {
    Kernel("h.ex", FrameAt(4, 2, k, std::to_string(k) + "e-12", k));
    doc.poll();
  }
  ASSERT_EQ(doc.frameSlots.size(), 1u);
  EXPECT_EQ(doc.frameSlots[0].nT, 8);

  // Clearing keeps the newest; with one slot it does nothing.
  doc.setRecordHistory(true);
  Kernel("h.ex", FrameAt(4, 2, 9, "9e-12", 9));
  doc.poll();
  ASSERT_EQ(doc.frameSlots.size(), 2u);
  QSignalSpy frames(&doc, &FieldDocument::framesChanged);
  doc.clearHistory();
  ASSERT_EQ(doc.frameSlots.size(), 1u);
  EXPECT_EQ(doc.frameSlots[0].nT, 9);
  EXPECT_EQ(doc.exactIndex, 0);
  EXPECT_EQ(doc.historyBytes, 32);
  doc.clearHistory();
  EXPECT_EQ(frames.count(), 1);
}

TEST_F(Document, HistoryBudgetDropsTheOldestButNeverTheNewest) {
  const QString p = Kernel("b.ex", FrameAt(10, 10, 0, "0", 0));
  FieldDocument doc;
  ASSERT_TRUE(doc.open(p));
  doc.historyBudget = 1000;  // two frames of 400 bytes fit, three do not
  for (int k = 1; k < 5; ++k) {
    Kernel("b.ex", FrameAt(10, 10, k, std::to_string(k) + "e-12", k));
    doc.poll();
  }
  ASSERT_EQ(doc.frameSlots.size(), 2u);
  EXPECT_EQ(doc.frameSlots[0].nT, 3);
  EXPECT_EQ(doc.exactIndex, 1);
  EXPECT_EQ(doc.historyBytes, 800);
  doc.historyBudget = 10;
  Kernel("b.ex", FrameAt(10, 10, 5, "5e-12", 5));
  doc.poll();
  ASSERT_EQ(doc.frameSlots.size(), 1u);
  EXPECT_EQ(doc.frameSlots[0].nT, 5);
  EXPECT_EQ(doc.exactIndex, 0);
}

TEST_F(Document, AnEmptyFileIsRetriedAfterTwentyPolls) {
  const QString p = Kernel("e.ex", "");
  FieldDocument doc;
  QSignalSpy errors(&doc, &FieldDocument::errorChanged);
  EXPECT_FALSE(doc.open(p));
  EXPECT_EQ(doc.error, "when read data file");
  EXPECT_EQ(errors.count(), 1);

  SetFileAttributesA(QFile::encodeName(p).constData(), FILE_ATTRIBUTE_NORMAL);
  doc.poll();
  EXPECT_TRUE(archiveSet(p));
  EXPECT_EQ(doc.skipPolls, 20);
  // The kernel's first frame waits until the skipped polls are over.
  Kernel("e.ex", FrameAt(3, 2, 1, "1e-12", 0));
  for (int i = 0; i < 20; ++i) doc.poll();
  EXPECT_TRUE(doc.frameSlots.empty());
  doc.poll();
  ASSERT_EQ(doc.frameSlots.size(), 1u);
  EXPECT_EQ(doc.error, "");
  EXPECT_EQ(doc.receivedCount, 1);
}

TEST_F(Document, ASeriesGrowsFrameByFrame) {
  const std::string f0 = FrameAt(3, 2, 0, "0", 0), f1 = FrameAt(3, 2, 1, "1e-12", 10),
                    f2 = FrameAt(3, 2, 2, "2e-12", 20);
  const QString p = Put("s.frames", f0 + f1);
  FieldDocument doc;
  ASSERT_TRUE(doc.open(p));
  ASSERT_EQ(doc.frameCount(), 2);
  EXPECT_TRUE(doc.frameSlots.empty());  // a series' frames are its index entries
  EXPECT_EQ(doc.frameHeader(1).nT, 1);
  EXPECT_EQ(doc.frameHeader(1).time, 1e-12);
  QSignalSpy arrived(&doc, &FieldDocument::frameArrived);

  // A frame still being appended is left out until it is complete.
  Put("s.frames", f0 + f1 + f2.substr(0, f2.size() - 5));
  doc.poll();
  EXPECT_EQ(doc.frameCount(), 2);
  Put("s.frames", f0 + f1 + f2);
  doc.poll();
  ASSERT_EQ(doc.frameCount(), 3);
  ASSERT_EQ(arrived.count(), 1);
  EXPECT_EQ(arrived[0][0].toInt(), 2);
  ASSERT_TRUE(doc.frame(2));
  EXPECT_EQ(doc.frame(2)->values[0], 20.0f);
  // A shorter file adds nothing; a series has no history to clear.
  Put("s.frames", f0);
  doc.poll();
  EXPECT_EQ(doc.frameCount(), 3);
  doc.clearHistory();
  EXPECT_EQ(doc.frameCount(), 3);
  EXPECT_EQ(doc.exactValues(0), nullptr);
}

// A long series: the first frames are indexed at once, the rest by a worker whose progress the
// document reports and which can be stopped, keeping what it found. The index costs a few words a
// frame, whatever the frames' headers hold, and no frame's values are read to build it.
TEST_F(Document, ALongSeriesIsIndexedInTheBackgroundAtAFewWordsAFrame) {
  const int count = 100000;
  std::string all;
  const std::string one = FrameAt(2, 2, 0, "0", 0, 4);
  all.reserve(one.size() * count + 64 * count);
  for (int k = 0; k < count; ++k) all += FrameAt(2, 2, k, std::to_string(k) + "e-12", k, 4);
  const QString p = Put("long.frames", all);
  FieldDocument doc;
  QSignalSpy progress(&doc, &FieldDocument::indexChanged);
  ASSERT_TRUE(doc.open(p));
  EXPECT_EQ(doc.frameCount(), FieldDocument::kFramesIndexedAtOnce);
  ASSERT_TRUE(doc.seriesIndexing());
  ASSERT_TRUE(waitFor([&] { return !doc.seriesIndexing(); }));
  ASSERT_EQ(doc.frameCount(), count);
  EXPECT_GE(progress.count(), 2);
  EXPECT_EQ(doc.indexedBytes, (qint64)all.size());
  EXPECT_EQ(doc.frameHeader(count - 1).nT, count - 1);
  EXPECT_DOUBLE_EQ(doc.frameHeader(count - 1).time, (count - 1) * 1e-12);
  ASSERT_TRUE(doc.frame(count - 1));
  EXPECT_EQ(doc.frame(count - 1)->values[3], count + 2.0f);
  const qint64 indexBytes = (qint64)(doc.series.entries.capacity() * sizeof(FieldSeries::Entry) +
                                     doc.series.layouts.capacity() * sizeof(FieldHeader));
  EXPECT_LE(indexBytes / count, 32) << indexBytes;
  EXPECT_EQ(doc.frameSlots.capacity(), 0u);

  // Stopped at once, the index keeps the frames found on the GUI thread; the worker's later finds
  // are dropped, and the document says it was stopped.
  ASSERT_TRUE(doc.open(p));
  ASSERT_TRUE(doc.seriesIndexing());
  doc.cancelSeriesIndex();
  EXPECT_FALSE(doc.seriesIndexing());
  EXPECT_TRUE(doc.indexCancelled);
  waitFor([] { return false; }, 200);
  EXPECT_EQ(doc.frameCount(), FieldDocument::kFramesIndexedAtOnce);
  ASSERT_TRUE(doc.frame(FieldDocument::kFramesIndexedAtOnce - 1));
}

// Once a series is indexed and its statistics gathered, a window on it that nothing changes costs
// the same whatever the series' length. The statistics pass reads the file once in order, not with
// an open per frame (which kept a core busy for minutes after a million frames were indexed); a
// poll that finds the file as it was opens and reads nothing and tells the panes nothing, so
// nothing is drawn again.
TEST_F(Document, AnIdleSeriesCostsTheSameWhateverItsLength) {
  struct Cost {
    long long settleOpens = 0;  // from the open until the index and the statistics are complete
    long long idleOpens = 0, idleBytes = 0;
    int idleSignals = 0;
  };
  auto measure = [&](const char* name, int frames) {
    std::string all;
    for (int k = 0; k < frames; ++k) all += FrameAt(2, 2, k, std::to_string(k) + "e-12", k, 4);
    const QString p = Put(name, all);
    Cost cost;
    FieldDocument doc;
    QSignalSpy stats(&doc, &FieldDocument::statsChanged);
    const long long opens = QorUserFileOpensInAll();
    EXPECT_TRUE(doc.open(p));
    EXPECT_TRUE(waitFor([&] { return !doc.seriesIndexing() && stats.count() == 1; })) << name;
    EXPECT_EQ(doc.frameCount(), frames);
    cost.settleOpens = QorUserFileOpensInAll() - opens;

    int told = 0;
    for (auto signal : {&FieldDocument::framesChanged, &FieldDocument::topologyChanged, &FieldDocument::errorChanged,
                        &FieldDocument::syncChanged, &FieldDocument::statsChanged, &FieldDocument::indexChanged})
      QObject::connect(&doc, signal, [&] { ++told; });
    QObject::connect(&doc, &FieldDocument::frameArrived, [&] { ++told; });
    const long long idleOpens = QorUserFileOpensInAll(), idleBytes = QorUserFileBytesReadInAll();
    for (int k = 0; k < 100; ++k) {
      doc.poll();
      QCoreApplication::processEvents();
    }
    cost.idleOpens = QorUserFileOpensInAll() - idleOpens;
    cost.idleBytes = QorUserFileBytesReadInAll() - idleBytes;
    cost.idleSignals = told;
    return cost;
  };
  const Cost shortOne = measure("short.frames", 100);
  const Cost longOne = measure("long.frames", 20000);
  // The long series' index is built by a worker too: one open more.
  EXPECT_LE(shortOne.settleOpens, 2);
  EXPECT_LE(longOne.settleOpens, 3);
  for (const Cost& c : {shortOne, longOne}) {
    EXPECT_EQ(c.idleOpens, 0);
    EXPECT_EQ(c.idleBytes, 0);
    EXPECT_EQ(c.idleSignals, 0);
  }
}

TEST_F(Document, TopologyOfTheFieldAndWhetherItMatches) {
  Put("noext", Frame(Ramp(6, 0), 3, 2));
  FieldDocument doc;
  QSignalSpy topo(&doc, &FieldDocument::topologyChanged);
  doc.open(Path("noext"));
  EXPECT_EQ(doc.topologyPath, "");
  EXPECT_EQ(doc.topologyError, "нет файла топологии ");
  EXPECT_EQ(topo.count(), 1);

  // The field: 3 x 2 nodes, Delta 0.001, origin (-0.002; 0.003).
  const std::string topology = "#QOR_TopologyOutputFile FormVer2.0 2000\r\n#BlockListBegin\n#BlockListEnd\r\n"
                               "#QORGROFLD_nT 0\r\n#QORGROFLD_Time 0\r\n#QORGROFLD_Delta DELTA\r\n"
                               "#QORGROFLD_Xmin -0.002\r\n#QORGROFLD_Ymin 0.003\r\n#QORGROFLD_nX 3\r\n"
                               "#QORGROFLD_nY NY" +
                               FrameRows(Ramp(9, 1), 3, 3);
  Put("f.hz", Frame(Ramp(6, 0), 3, 2));
  const struct {
    const char* delta;
    const char* nY;
    const char* mismatch;
  } cases[] = {
      {"0.0010000001", "2", ""},
      {"0.00100001", "2", "файл топологии f.TT от другого расчёта: Delta 0.00100001 вместо 0.001 — не используется"},
      {"0.001", "3", "файл топологии f.TT от другого расчёта: сетка 3×3 вместо 3×2 — не используется"},
  };
  for (const auto& c : cases) {
    Put("f.TT", With(With(topology, "DELTA", c.delta), "NY", c.nY));
    ASSERT_TRUE(doc.open(Path("f.hz")));
    EXPECT_EQ(doc.topologyPath, Path("f.TT"));
    ASSERT_TRUE(doc.topologyLoaded) << doc.topologyError.toStdString();
    EXPECT_EQ(doc.topologyMismatch(), QString::fromUtf8(c.mismatch)) << c.delta;
  }
  // A damaged topology is reported apart from the field's error.
  Put("f.TT", "damaged");
  doc.readTopology(true);
  EXPECT_FALSE(doc.topologyLoaded);
  EXPECT_EQ(doc.topologyError, "Bad topology file " + Path("f.TT"));
  EXPECT_EQ(doc.error, "");
}

bool HasCyrillic(const QString& s) {
  for (const QChar c : s)
    if (c.unicode() >= 0x400 && c.unicode() <= 0x4ff) return true;
  return false;
}

// The document's texts reach the user as they stand, so they come in the interface language:
// a missing field file, a missing, foreign or damaged topology and a damaged field.
TEST_F(Document, ErrorTextsInTheInterfaceLanguage) {
  InterfaceLanguage language;
  const std::string topology = "#QOR_TopologyOutputFile FormVer2.0 2000\r\n#BlockListBegin\n#BlockListEnd\r\n"
                               "#QORGROFLD_nT 0\r\n#QORGROFLD_Time 0\r\n#QORGROFLD_Delta 0.002\r\n"
                               "#QORGROFLD_Xmin 0\r\n#QORGROFLD_Ymin 0\r\n#QORGROFLD_nX 3\r\n"
                               "#QORGROFLD_nY 3" +
                               FrameRows(Ramp(9, 1), 3, 3);
  for (const bool russian : {false, true}) {
    qori18n::setSetting(russian ? qori18n::LangRussian : qori18n::LangEnglish);
    QStringList texts;
    FieldDocument doc;
    EXPECT_FALSE(doc.open(Path("gone.ex")));
    texts << doc.error << doc.topologyError;
    EXPECT_EQ(doc.error, QString(russian ? "не удаётся открыть файл данных {%1}" : "can't open data file {%1}")
                             .arg(QDir::toNativeSeparators(Path("gone.ex"))));
    EXPECT_EQ(doc.topologyError, russian ? "нет файла топологии gone.tt" : "no topology file gone.tt");
    Put("f.hz", Frame(Ramp(6, 0), 3, 2));
    Put("f.TT", topology);
    ASSERT_TRUE(doc.open(Path("f.hz")));
    texts << doc.topologyMismatch();
    EXPECT_EQ(doc.topologyMismatch(),
              russian ? "файл топологии f.TT от другого расчёта: сетка 3×3 вместо 3×2, Delta 0.002 вместо 0.001, "
                        "начало сетки (0; 0) вместо (-0.002; 0.003) — не используется"
                      : "topology file f.TT from another calculation: grid 3×3 instead of 3×2, Delta 0.002 instead "
                        "of 0.001, grid origin (0; 0) instead of (-0.002; 0.003) — not used");
    Put("f.TT", "damaged");
    doc.readTopology(true);
    texts << doc.topologyError;
    EXPECT_EQ(doc.topologyError, QString(russian ? "неверный файл топологии %1" : "Bad topology file %1").arg(Path("f.TT")));
    Put("f.hz", Frame(Ramp(6, 0), 3, 2).substr(0, 40));
    EXPECT_FALSE(doc.open(Path("f.hz")));
    texts << doc.error;
    for (const QString& text : texts) {
      EXPECT_FALSE(text.isEmpty());
      if (!russian) {
        EXPECT_FALSE(HasCyrillic(text)) << text.toStdString();
      }
    }
  }
}

// A series shown only in part says where and why its index ends, in the interface language: at
// the bound of header kinds, at a frame whose header states more values than the file holds, where
// a frame's stated size puts the next frame and none begins, and at a header that cannot be read.
TEST_F(Document, ASeriesSaysWhereAndWhyItsIndexEnds) {
  InterfaceLanguage language;
  const std::string f0 = FrameAt(3, 2, 0, "0", 0), f1 = FrameAt(3, 2, 1, "1e-12", 10);
  const std::string f2 = FrameAt(3, 2, 2, "2e-12", 20), f3 = FrameAt(3, 2, 3, "3e-12", 30);
  const qint64 at2 = (qint64)(f0 + f1).size();
  // A frame of floats whose header says doubles: 50 bytes of values stated, 26 there.
  const std::string floats = FrameAt(3, 2, 2, "2e-12", 20, 4);
  // A frame of doubles whose header says floats: 26 stated, so the next frame is looked for within
  // its values.
  const std::string doubles = With(f2, "Accuracy 8", "Accuracy 4");
  const qint64 doublesEnd = at2 + (qint64)f2.size() - 50 + 26;
  std::string kinds;
  for (int k = 0; k < 260; ++k) kinds += With(FrameAt(3, 2, k, "0", k), "Xmin -0.002", "Xmin " + std::to_string(k));
  const struct {
    std::string bytes;
    const char* ru;
    const char* en;
  } cases[] = {
      {kinds,
       "серия: показаны первые 256 тактов: в файле больше 256 видов заголовка кадра (шаг и начало сетки, единицы, "
       "точность), дальше такты не индексируются",
       "series: the first 256 frames are shown: the file has more than 256 kinds of frame header (grid step and "
       "origin, units, accuracy), the frames after them are not indexed"},
      {f0 + f1 + With(floats, "Accuracy 4", "Accuracy 8"),
       "серия: кончается после такта 2: следующий кадр (байт %1) заявляет 50 байт значений, а в файле за его "
       "заголовком лишь 26",
       "series: ends after frame 2: the next frame (byte %1) states 50 bytes of values, the file holds only 26 after "
       "its header"},
      {f0 + f1 + f2.substr(0, f2.size() - 1),
       "серия: кончается после такта 2: следующий кадр (байт %1) заявляет 50 байт значений, а в файле за его "
       "заголовком лишь 49",
       "series: ends after frame 2: the next frame (byte %1) states 50 bytes of values, the file holds only 49 after "
       "its header"},
      {f0 + f1 + doubles + f3,
       "серия: кончается после такта 3: его заголовок заявляет 26 байт значений, а там, где они кончаются (байт %2), "
       "кадр не начинается; остальные %3 байт файла не показаны",
       "series: ends after frame 3: its header states 26 bytes of values, and where they end (byte %2) no frame "
       "begins; the remaining %3 bytes of the file are not shown"},
      {f0 + With(f1, "Accuracy 8", "Accuracy 5"),
       "серия: кончается после такта 1: заголовок следующего кадра (байт %4) не читается: недопустимая точность [5], "
       "должна быть 4 или 8",
       "series: ends after frame 1: the header of the next frame (byte %4) cannot be read: abnormal accuracy [5], but "
       "must be 4 or 8"},
      {f0 + f1 + f2, "", ""},
  };
  for (const bool russian : {false, true}) {
    qori18n::setSetting(russian ? qori18n::LangRussian : qori18n::LangEnglish);
    for (const auto& c : cases) {
      const QString p = Put("end.frames", c.bytes);
      FieldDocument doc;
      ASSERT_TRUE(doc.open(p));
      const qint64 remaining = (qint64)c.bytes.size() - doublesEnd;
      const QString expected = QString::fromUtf8(russian ? c.ru : c.en)
                                   .replace("%1", QString::number(at2))
                                   .replace("%2", QString::number(doublesEnd))
                                   .replace("%3", QString::number(remaining))
                                   .replace("%4", QString::number(f0.size()));
      EXPECT_EQ(hudText(seriesEndText(doc)), expected) << c.ru;
    }
  }
}

// The frame bound, set small: a series that grows past it stops there and says so, and so does a
// long series whose frames beyond the first ones the worker indexes.
TEST_F(Document, TheFrameBoundHoldsForGrowingAndLongSeries) {
  FrameBound bound(5);
  std::string frames[10];
  for (int k = 0; k < 10; ++k) frames[k] = FrameAt(3, 2, k, std::to_string(k) + "e-12", k);
  auto first = [&](int n) {
    std::string all;
    for (int k = 0; k < n; ++k) all += frames[k];
    return all;
  };
  const QString p = Put("grow.frames", first(3));
  FieldDocument doc;
  ASSERT_TRUE(doc.open(p));
  EXPECT_EQ(doc.frameCount(), 3);
  EXPECT_EQ(seriesEndText(doc), "");
  QSignalSpy arrived(&doc, &FieldDocument::frameArrived);
  Put("grow.frames", first(8));
  doc.poll();
  EXPECT_EQ(doc.frameCount(), 5);
  ASSERT_EQ(arrived.count(), 1);
  EXPECT_EQ(arrived[0][0].toInt(), 4);
  EXPECT_EQ(seriesEndText(doc), "серия: показаны первые 5 тактов, дальше файл не индексируется");
  Put("grow.frames", first(10));
  doc.poll();
  EXPECT_EQ(doc.frameCount(), 5);
  EXPECT_EQ(arrived.count(), 1);

  const qint64 cap = FieldDocument::kFramesIndexedAtOnce + 200;
  FieldSeries::setMaxFramesForTest(cap);
  std::string all;
  for (qint64 k = 0; k < cap + 300; ++k) all += FrameAt(2, 2, (int)k, "0", (double)k, 4);
  ASSERT_TRUE(doc.open(Put("long.frames", all)));
  ASSERT_TRUE(doc.seriesIndexing());
  ASSERT_TRUE(waitFor([&] { return !doc.seriesIndexing(); }));
  EXPECT_EQ(doc.frameCount(), cap);
  EXPECT_TRUE(doc.series.full);
  EXPECT_EQ(seriesEndText(doc), QString("серия: показаны первые %1 тактов, дальше файл не индексируется").arg(cap));
}

// Files received from someone else: a pipe is never waited on, a device never read, and what
// the file was found to be is kept for the pane's message. The open returning is the proof that
// nothing blocks.
TEST_F(Document, WhatAFileThatGivesNoFrameWasFoundToBe) {
  using State = FieldDocument::FileState;
  ASSERT_EQ(::mkfifo(QFile::encodeName(Path("pipe.ex")).constData(), 0600), 0);
  ASSERT_EQ(::mkfifo(QFile::encodeName(Path("pipe.ex.frames")).constData(), 0600), 0);
  ASSERT_TRUE(QFile::link("/dev/zero", Path("zero.ex")));
  Put("picture.ex", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
  Put("empty.ex", "");
  Put("cut.ex", Frame(Ramp(6, 0), 3, 2).substr(0, 30));
  Put("short.ex", Frame(Ramp(6, 0), 3, 2).substr(0, 300));
  Put("b.tt", "#QOR_TopologyOutputFile FormVer2.0 2000\r\n");
  const struct {
    const char* name;
    State state;
    const char* error;
  } cases[] = {
      {"pipe.ex", State::NotRegular, "not a regular file but a device, a pipe or a folder"},
      {"pipe.ex.frames", State::NotRegular, "not a regular file but a device, a pipe or a folder"},
      {"zero.ex", State::NotRegular, "not a regular file but a device, a pipe or a folder"},
      {"picture.ex", State::NotFrameFile, "bad data file"},
      {"b.tt", State::NotFrameFile, "bad data file"},
      {"empty.ex", State::Empty, "when read data file"},
      {"cut.ex", State::Damaged, "bad data file"},
      {"short.ex", State::Damaged, "when read data file"},
      {"gone.ex", State::Missing, nullptr},
  };
  for (const auto& c : cases) {
    FieldDocument doc;
    EXPECT_FALSE(doc.open(Path(c.name))) << c.name;
    EXPECT_EQ(doc.fileState, c.state) << c.name;
    if (c.error) EXPECT_EQ(doc.error, c.error) << c.name;
    EXPECT_TRUE(doc.frameSlots.empty());
  }
  // Nothing was written beside them, not even a handshake marker.
  EXPECT_TRUE(QDir(dir.path()).entryList({".*.qorarc"}, QDir::Files | QDir::Hidden | QDir::System).isEmpty());
  FieldDocument good;
  ASSERT_TRUE(good.open(Put("good.ex", Frame(Ramp(6, 0), 3, 2))));
  EXPECT_EQ(good.fileState, State::Read);
}

// The topology beside a field costs no more than the field's grid can need: a link to a device, a
// pipe and a sparse file of gigabytes are refused before a byte is read, a link into /proc ends at
// its first line, and outlines with more points or strips than the grid has room for are refused
// before they are built, their strips counted with the field's step they would be built with.
TEST_F(Document, TopologyIsBoundedByTheFieldsGrid) {
  Put("f.ex", Frame(Ramp(6, 0), 3, 2));  // 3 x 2 nodes, Delta 0.001
  const QString tt = Path("f.tt");
  const std::string head = "#QOR_TopologyOutputFile FormVer2.0 2000\r\n#BlockListBegin\n";
  auto topology = [&](const std::string& records, const char* delta) {
    return head + records + "#BlockListEnd\r\n#QORGROFLD_nT 0\r\n#QORGROFLD_Time 0\r\n#QORGROFLD_Delta " + delta +
           "\r\n#QORGROFLD_Xmin -0.002\r\n#QORGROFLD_Ymin 0.003\r\n#QORGROFLD_nX 3\r\n#QORGROFLD_nY 2" +
           FrameRows(Ramp(6, 1), 3, 2);
  };
  std::string points;
  for (int i = 0; i < 5000; ++i) points += "0.001 0.002\n";
  const std::string polygon = "POLYGON_STAT \nMETAL\n\n\n\n0 0 0 0 0 0 1 0 101 5000\n" + points;
  // Its strips at the topology's own step 0.5 fit the grid; at the field's step 0.001 they do not.
  const std::string ring = "CIRCLE_STAT \n\n\n\n\n0 2 1 0 6.28 0 1 0 101 0\n";
  const QString bad = "Bad topology file " + tt;
  const QString tooMany = bad + " - the outlines need %1 strips, more than 4108 for a grid of 3 x 2 nodes";
  const struct {
    const char* linkTo;
    std::string bytes;
    qint64 sparseSize;
    QString error;
  } cases[] = {
      {"/dev/zero", "", 0, bad + " - not a regular file but a device, a pipe or a folder"},
      {nullptr, "", -1, bad + " - not a regular file but a device, a pipe or a folder"},  // a pipe
      {nullptr, head, 3LL << 30, bad + " - 3072 MB, more than the 64 MB a grid of 6 nodes can need"},
      {"/proc/self/pagemap", "", 0, bad},
      {nullptr, topology(polygon, "0.001"), 0, tooMany.arg(5000)},
      {nullptr, topology(ring, "0.5"), 0, tooMany.arg(18841)},
  };
  FieldDocument doc;
  ASSERT_TRUE(doc.open(Path("f.ex")));
  for (const auto& c : cases) {
    QFile::remove(tt);
    if (c.linkTo)
      ASSERT_TRUE(QFile::link(QString::fromLatin1(c.linkTo), tt));
    else if (c.sparseSize < 0)
      ASSERT_EQ(::mkfifo(QFile::encodeName(tt).constData(), 0600), 0);
    else
      ASSERT_TRUE(WriteFile(tt, c.bytes));
    if (c.sparseSize > 0) ASSERT_TRUE(QFile(tt).resize(c.sparseSize));
    doc.readTopology(true);
    EXPECT_FALSE(doc.topologyLoaded) << c.error.toStdString();
    EXPECT_TRUE(doc.boundaries.empty());
    EXPECT_EQ(doc.topologyError, c.error);
  }
  // An arc a hundred times shorter fits the field's grid and is built.
  WriteFile(tt, With(topology(ring, "0.5"), "6.28 0 1 0 101", "0.0628 0 1 0 101"));
  doc.readTopology(true);
  EXPECT_TRUE(doc.topologyLoaded) << doc.topologyError.toStdString();
  EXPECT_FALSE(doc.boundaries.empty());
  // Four grids of doubles with their row separators, after the block list.
  EXPECT_EQ(topologyBytesBound(6, 2), kTopologyBlockListBytes + 4 * (6 * 8 + 2 * 2));
  EXPECT_EQ(topologyBytesBound(0, 0), kTopologyBytesWithoutGrid);
}

TEST_F(Document, SeriesCacheKeepsTheRecentFramesWithinItsBudget) {
  std::string all;
  for (int k = 0; k < 4; ++k) all += FrameAt(10, 10, k, std::to_string(k) + "e-12", 100 * k);
  FieldDocument doc;
  ASSERT_TRUE(doc.open(Put("c.frames", all)));
  doc.stopIndexing();
  doc.cacheBudget = 900;  // two frames of 400 bytes
  for (int i : {0, 1, 2}) ASSERT_TRUE(doc.frame(i));
  EXPECT_FALSE(doc.cache.contains(0));
  EXPECT_TRUE(doc.cache.contains(1) && doc.cache.contains(2));
  EXPECT_EQ(doc.cacheBytes, 800);
  doc.frame(1);
  doc.frame(3);
  EXPECT_FALSE(doc.cache.contains(2));
  EXPECT_TRUE(doc.cache.contains(1) && doc.cache.contains(3));
  FieldStats shown;
  ASSERT_TRUE(doc.totalStats(&shown));  // the frames read so far
  EXPECT_EQ(shown.min, 0);
  EXPECT_EQ(shown.max, 399);
  // A frame bigger than the budget stays alone; a frame outside the slots is null.
  doc.cacheBudget = 10;
  const auto big = doc.frame(0);
  ASSERT_TRUE(big);
  EXPECT_EQ(doc.cache.size(), 1);
  EXPECT_EQ(doc.frame(4), nullptr);
  EXPECT_EQ(doc.frame(-1), nullptr);
}

TEST_F(Document, StatisticsWorkerCoversEveryFrame) {
  std::string all;
  for (int k = 0; k < 3; ++k) all += FrameAt(3, 2, k, std::to_string(k) + "e-12", 10 * k - 5);
  const QString p = Put("w.frames", all);
  FieldDocument doc;
  FieldStats total{7, 7, 7, 7};
  EXPECT_FALSE(doc.totalStats(&total));
  EXPECT_EQ(total.min, 7);
  QSignalSpy stats(&doc, &FieldDocument::statsChanged);
  ASSERT_TRUE(doc.open(p));
  ASSERT_TRUE(waitFor([&] { return stats.count() == 1; }));
  ASSERT_TRUE(doc.totalStats(&total));
  EXPECT_EQ(total.min, -5);
  EXPECT_EQ(total.max, 20);
  EXPECT_EQ(total.maxAbs, 20);

  // A frame damaged after indexing is counted with zero statistics.
  std::string damaged = all;
  damaged[all.size() - 3 * 8 - 2] = 'x';  // the last frame's row separator: unreadable
  doc.stopIndexing();
  WriteFile(p, damaged);
  doc.startIndexing();
  ASSERT_TRUE(waitFor([&] { return stats.count() == 2; }));
  ASSERT_TRUE(doc.totalStats(&total));
  EXPECT_EQ(total.max, 10);

  // Reopening during a run cancels it: its late result changes nothing.
  ASSERT_TRUE(doc.open(Put("w.frames", all)));
  ASSERT_TRUE(doc.open(Put("one.frames", FrameAt(3, 2, 0, "0", 1))));
  EXPECT_EQ(doc.indexThread, nullptr);  // one frame: no worker
  waitFor([] { return false; }, 200);
  EXPECT_FALSE(doc.totalStats(&total));
}

TEST_F(Document, SavingASeriesAsFloats) {
  const std::vector<double> fine = {1.0 / 3, -2.5e-7, 1e30, 4, 5, 6};
  std::string all = Frame(fine, 3, 2, 8, 1) + FrameAt(3, 2, 2, "1.23456789e-12", 7, 4);
  const QString p = Put("src.frames", all);
  FieldDocument doc;
  ASSERT_TRUE(doc.open(p));
  QString error;
  int written = -1;
  const QString out = Path("out.frames");
  ASSERT_TRUE(doc.saveSeries(out, &error, &written)) << error.toStdString();
  EXPECT_EQ(written, 2);
  FieldSeries back;
  ASSERT_TRUE(back.open(out, &error));
  ASSERT_EQ(back.entries.size(), 2u);
  FieldFrame f;
  ASSERT_TRUE(back.readFrame(0, &f, &error));
  EXPECT_EQ(f.accuracy, 4);
  for (size_t i = 0; i < fine.size(); ++i) EXPECT_EQ(f.values[i], (float)fine[i]);
  EXPECT_EQ(f.longUnit, "mm");
  EXPECT_EQ(f.longFactor, 0.001);
  ASSERT_TRUE(back.readFrame(1, &f, &error));
  EXPECT_EQ(f.time, 1.23457e-12);  // six significant digits
  EXPECT_EQ(f.values[5], 12.0f);

  // A frame that cannot be read is left out, and the count says so.
  std::string damaged = all;
  damaged[all.rfind("\r\n", all.size() - 3 * 4)] = 'x';
  WriteFile(p, damaged);
  doc.cache.clear();
  ASSERT_TRUE(doc.saveSeries(out, &error, &written));
  EXPECT_EQ(written, 1);

  // Saved over its own file, the document reads it afresh: accuracy 4 now.
  WriteFile(p, all);
  ASSERT_TRUE(doc.open(p));
  ASSERT_TRUE(doc.saveSeries(p, &error, &written));
  EXPECT_EQ(written, 2);
  EXPECT_EQ(doc.frameCount(), 2);
  ASSERT_TRUE(doc.frame(1)) << doc.error.toStdString();
  EXPECT_EQ(doc.frameHeader(1).accuracy, 4);
  EXPECT_EQ(doc.frame(1)->values[5], 12.0f);

  // A folder that does not exist: the file's own error text, nothing written.
  EXPECT_FALSE(doc.saveSeries(Path("no/such/x.frames"), &error, &written));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(written, 0);
  // A name that is a symbolic link is refused, and the file it leads to is left as it was.
  Put("kept.frames", "kept");
  ASSERT_TRUE(QFile::link(Path("kept.frames"), Path("link.frames")));
  EXPECT_FALSE(doc.saveSeries(Path("link.frames"), &error, &written));
  EXPECT_EQ(error, "a symbolic link to " + Path("kept.frames") + ": a file is never written through a link");
  QFile kept(Path("kept.frames"));
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), "kept");
}

TEST_F(Document, ClosingLeavesTheFrameTaken) {
  const QString p = Kernel("k.ex", FrameAt(3, 2, 1, "1e-12", 0));
  {
    FieldDocument doc;
    ASSERT_TRUE(doc.open(p));
    SetFileAttributesA(QFile::encodeName(p).constData(), FILE_ATTRIBUTE_NORMAL);  // a new frame waits
  }
  // A kernel that is still running must not wait for a viewer that is gone.
  EXPECT_TRUE(archiveSet(p));
  const QString s = Kernel("k.frames", FrameAt(3, 2, 1, "1e-12", 0));
  {
    FieldDocument doc;
    ASSERT_TRUE(doc.open(s));
  }
  EXPECT_FALSE(archiveSet(s));  // a series' attributes are not the document's business
}

// A real kernel calculates a task with synchronised field output beside the document: the
// document sees every frame of the run, in order, and the topology of the run matches it.
TEST_F(Document, FollowsARunningKernelFrameByFrame) {
  SolverFolder folder;
  const std::string task = folder.Write(
      "f.quz", OneStep("LONG_UNIT mm;\nX_MIN 0;\nX_MAX 30;\nY_MIN 0;\nY_MAX 30;\nDELTA 1;\nTIME_UNIT ns;\n"
                       "TIME 0; 0.02;\nFREQ_UNIT GHz;\nFREQ 10;\n",
                       "BLOCK 1;\nRECT_STAT METAL; 0; 30; 0; 0.4;\nEND_B\n"
                       "BLOCK 2;\nRECT_STAT METAL; 0; 30; 0; 0.4;\nEND_B\n"
                       "BLOCK 3;\nINPUT_X ; -100; 100; 0; 1e6; 1; 0; 0;\nEND_B\n",
                       "T 1; 0; 2;\nT 2; 0; 25;\nT 3; 5; 0;\n", "FILE res;\nTOPOLOGY;\nFIELDS;\n"));
  const QString field = QString::fromStdString(folder.Path("res.ex"));
  // The kernel's viewer command creates the frame file empty before the run.
  ASSERT_TRUE(WriteFile(field, ""));
  FieldDocument doc;
  EXPECT_FALSE(doc.open(field));
  std::vector<int> seen;
  QObject::connect(&doc, &FieldDocument::frameArrived, [&](int index) { seen.push_back(doc.frameSlots[(size_t)index].nT); });

  QorSetFieldReaderLost(0);
  QorSetFieldWaitForTest(5, 12000);  // a minute: only a document that stopped reading takes it
  CQorKVHRectNode kernel;
  kernel.OnOffSinchronizationFieldOutput();
  std::atomic<bool> finished{false};
  std::string result;
  std::thread run([&] {
    result = RunTask(kernel, task);
    finished = true;
  });
  const bool done = waitFor([&] { return finished.load() && archiveSet(field); }, 60000);
  run.join();
  QorSetFieldWaitForTest(50, 500);
  ASSERT_TRUE(done);
  ASSERT_EQ(result, "Error:no");
  EXPECT_EQ(QorGetFieldReaderLost(), 0);

  const int frames = kernel.nT;
  ASSERT_GT(frames, 4);
  ASSERT_EQ((int)seen.size(), frames);
  for (int k = 0; k < frames; ++k) EXPECT_EQ(seen[(size_t)k], k);
  EXPECT_EQ(doc.receivedCount, frames);
  ASSERT_EQ((int)doc.frameSlots.size(), frames);
  EXPECT_EQ(doc.error, "");
  // The newest frame holds the field of the last step exactly.
  const std::vector<double>* exact = doc.exactValues(frames - 1);
  ASSERT_TRUE(exact);
  const int k = (frames - 1) % 4;
  for (int n = 0; n < kernel.nX * kernel.nY; ++n) ASSERT_EQ((*exact)[(size_t)n], kernel.pdNode[6 * n + k]) << n;
  ASSERT_TRUE(doc.topologyLoaded) << doc.topologyError.toStdString();
  EXPECT_EQ(doc.topologyMismatch(), "");
  EXPECT_FALSE(doc.boundaries.empty());
}

}  // namespace
