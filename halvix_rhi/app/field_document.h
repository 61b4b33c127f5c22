// The data behind every pane on one field file: a single-frame file that a running kernel
// rewrites at every step (followed through a 50 ms poll and the file's archive attribute, its
// frames kept as a history within a memory budget) or a ".frames" series (headers indexed at a few
// words a frame, a long series by a worker that shows its progress and can be stopped; values read
// on demand through a bounded cache; statistics gathered by a low-priority worker), and the
// topology file that belongs to it. Everything runs on the GUI thread except those two workers.
#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <memory>
#include <vector>

#include "field_frame.h"
#include "topology_file.h"

class QThread;

namespace halvix {

class FieldDocument : public QObject {
  Q_OBJECT

 public:
  // One frame of a single-frame file: its header, its decoded frame and its statistics. (A
  // series has no slots: its frames are its index's entries.)
  struct Slot : FieldHeader {
    std::shared_ptr<const FieldFrame> frame;
    double min = 0;
    double max = 0;
    double maxAbs = 0;
    qint64 bad = 0;
    bool statsKnown = false;
    qint64 bytes = 0;  // nX*nY*4 of the slot's own floats
  };

  // What the file was found to be when the last reading failed; the pane tells the user which.
  enum class FileState {
    Read,          // the last reading succeeded
    Missing,       // no such file yet
    Empty,         // the file exists and holds nothing yet: a kernel about to write its first frame
    NotRegular,    // a device, a pipe or a folder
    NotFrameFile,  // its first line is not a field frame file's
    Damaged,       // a field frame file that could not be read whole
  };

  explicit FieldDocument(QObject* parent = nullptr);
  ~FieldDocument() override;

  bool open(const QString& path);
  void reload();
  void poll();
  bool readSingle(bool record);
  void readTopology(bool force);
  QString topologyMismatch() const;
  void clearHistory();
  void setSyncEnabled(bool on);
  void setRecordHistory(bool on);
  QString fileName() const;
  void setError(const QString& text);

  // The frames: slots of a single-frame file, entries of a series.
  int frameCount() const;
  FieldHeader frameHeader(int i) const;
  std::shared_ptr<const FieldFrame> frame(int i);
  const std::vector<double>* exactValues(int i) const;
  bool totalStats(FieldStats* out) const;
  void startIndexing();
  void stopIndexing();
  // Indexing a series: the frames are indexed here up to a small count, the rest by a worker
  // whose finds are appended as they come (framesChanged, indexChanged).
  bool seriesIndexing() const { return indexWorker != nullptr; }
  // Stops the indexing worker; the frames found so far stay.
  void cancelSeriesIndex();
  // Writes every readable frame as one ".frames" file; written (when given) gets the number of
  // frames really in it. Saving over the document's own file reopens the document on it.
  bool saveSeries(const QString& path, QString* error, int* written = nullptr);

  // Read directly by the panes and the window; written only by the document. (The frame list is
  // not called "slots": that word is taken by Qt.)
  QString path;
  bool isSeries = false;
  FieldSeries series;
  std::vector<Slot> frameSlots;
  std::vector<double> exact;
  qint32 exactIndex = -1;
  QString error;
  FileState fileState = FileState::Missing;
  QList<qint32> cacheOrder;  // most recently used first
  QHash<qint32, std::shared_ptr<const FieldFrame>> cache;
  qint64 cacheBytes = 0;
  qint64 cacheBudget = 268435456;  // 256 MiB of floats
  TopologyFile topology;
  bool topologyLoaded = false;
  std::vector<BlockBoundary> boundaries;
  QString topologyPath;
  QString topologyError;
  QDateTime topologyTime;
  double topologyDelta = -1;
  bool syncEnabled = true;
  bool recordHistory = true;
  qint64 historyBudget = 1073741824;  // 1 GiB of floats
  qint64 historyBytes = 0;
  qint32 receivedCount = 0;
  QDateTime lastArrival;
  QDateTime fileTime;
  qint64 fileSize = -1;
  qint32 skipPolls = 0;
  QTimer timer;
  QThread* indexThread = nullptr;
  std::shared_ptr<std::atomic<bool>> cancelFlag;
  // Statistics of the series frames known so far, all frames at once (no per-frame record).
  FieldStats seriesStats;
  bool seriesStatsKnown = false;
  // The series indexing worker, its cancel flag, how far it got in a file of how many bytes, and
  // whether the user stopped it.
  QThread* indexWorker = nullptr;
  std::shared_ptr<std::atomic<bool>> indexCancel;
  qint64 indexedBytes = 0;
  qint64 indexTotal = 0;
  bool indexCancelled = false;
  // Frames indexed on the GUI thread before the rest goes to the worker.
  static constexpr qint64 kFramesIndexedAtOnce = 1000;

 Q_SIGNALS:
  void framesChanged();
  void frameArrived(int index);
  void topologyChanged();
  void errorChanged();
  void syncChanged();
  void statsChanged();
  void indexChanged();

 private:
  bool readSingleFrame(bool record);
  void startSeriesWorker(qint64 size);
  void endSeriesWorker();
  void addStats(const FieldStats& s);
  void takeSeriesBatch(const std::vector<FieldSeries::Entry>& batch, const FieldSeries& state);
};

}  // namespace halvix
