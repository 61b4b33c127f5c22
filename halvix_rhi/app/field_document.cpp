#include "field_document.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>
#include <QStringList>
#include <QThread>

#include <unistd.h>

#include <cmath>

#include "file_attributes.h"
#include "qori18n.h"
#include "user_file.h"

namespace halvix {

namespace {

// The handshake with the kernel (clear = a frame waits, set = taken) on this platform's attributes.
DWORD fileAttributes(const QString& path) {
  return GetFileAttributesA(QFile::encodeName(QDir::toNativeSeparators(path)).constData());
}

void setFileAttributes(const QString& path, DWORD attributes) {
  SetFileAttributesA(QFile::encodeName(QDir::toNativeSeparators(path)).constData(), attributes);
}

// A read-only file is shown but takes no part in the handshake: its permissions are not the
// viewer's to change, and no kernel rewrites a file nobody may write.
bool handsOver(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_READONLY);
}

bool endsWith(const QString& text, const char* suffix) {
  return text.endsWith(QLatin1String(suffix), Qt::CaseInsensitive);
}

QDateTime modified(const QString& path) { return QFileInfo(path).lastModified(); }

qint64 floatBytes(const FieldHeader& h) { return (qint64)h.nX * h.nY * 4; }

// What a file that could not be read is: looked at afresh, without waiting on a pipe.
FieldDocument::FileState fileStateOf(const QString& path) {
  using State = FieldDocument::FileState;
  QorFileRefusal refusal = kQorFileOpened;
  QorUserFileDevice file;
  if (!file.Open(path, -1, nullptr, &refusal))
    return refusal == kQorFileNotRegular ? State::NotRegular
                                          : (QFileInfo::exists(path) ? State::Damaged : State::Missing);
  const QByteArray head = file.read(kIdLength);
  if (head.isEmpty()) return State::Empty;
  // A file the kernel is still writing may hold a part of the first line only.
  return QByteArray(kId, kIdLength).startsWith(head) || head.startsWith(QByteArray(kId, kIdLength)) ? State::Damaged
                                                                                                    : State::NotFrameFile;
}

void copyStats(const FieldFrame& f, FieldDocument::Slot* s) {
  s->min = f.min;
  s->max = f.max;
  s->maxAbs = f.maxAbs;
  s->bad = f.bad;
  s->statsKnown = true;
}

}  // namespace

FieldDocument::FieldDocument(QObject* parent) : QObject(parent) {
  timer.setInterval(50);
  connect(&timer, &QTimer::timeout, this, &FieldDocument::poll);
}

QString FieldDocument::fileName() const { return QFileInfo(path).fileName(); }

// The document's texts reach the user as they are, so they are kept in the interface language.
static QString shown(const QString& text) { return qori18n::translate(text); }

void FieldDocument::setError(const QString& reason) {
  const QString text = shown(reason);
  if (text == error) return;
  error = text;
  Q_EMIT errorChanged();
}

int FieldDocument::frameCount() const {
  return isSeries ? (int)series.entries.size() : (int)frameSlots.size();
}

FieldHeader FieldDocument::frameHeader(int i) const {
  return isSeries ? series.header(i) : static_cast<const FieldHeader&>(frameSlots[(size_t)i]);
}

bool FieldDocument::open(const QString& requested) {
  endSeriesWorker();
  stopIndexing();
  indexCancelled = false;
  QString target = requested;
  if (endsWith(requested, ".tt")) {
    static const char* const kFieldSuffixes[12] = {".ex",        ".ey",        ".hz",        ".em",
                                                   ".tf",        ".ex.frames", ".ey.frames", ".hz.frames",
                                                   ".em.frames", ".tf.frames", ".AMP",       ".FAZ"};
    const QString base = requested.left(requested.size() - 3);
    for (const char* suffix : kFieldSuffixes) {
      if (QFileInfo::exists(base + QLatin1String(suffix))) {
        target = base + QLatin1String(suffix);
        break;
      }
    }
  }
  path = QFileInfo(target).absoluteFilePath();
  isSeries = endsWith(path, ".frames");
  frameSlots.clear();
  cache.clear();
  cacheOrder.clear();
  cacheBytes = 0;
  exact.clear();
  exactIndex = -1;
  historyBytes = 0;
  receivedCount = 0;
  seriesStats = FieldStats();
  seriesStatsKnown = false;
  series.close();

  bool ok = false;
  if (isSeries) {
    const QFileInfo info(path);
    fileSize = info.exists() ? info.size() : -1;
    fileTime = info.lastModified();
    QorUserFileDevice file;
    std::string refused;
    QorFileRefusal refusal = kQorFileOpened;
    QString text;
    if (!file.Open(path, -1, &refused, &refusal)) {
      text = refusal == kQorFileNotRegular ? QString::fromStdString(refused)
                                           : QStringLiteral("can't open data file {%1}").arg(path);
    } else {
      series.scan(&file, file.size(), kFramesIndexedAtOnce, &text);
      ok = !series.entries.empty() || text.isEmpty();
    }
    if (ok) {
      series.path = path;
      setError(QString());
      if (!series.ended) startSeriesWorker(file.size());
    } else {
      series.close();
      setError(text);
    }
    fileState = ok ? FileState::Read : fileStateOf(path);
  } else {
    ok = readSingle(false);
    // The frame counts as taken, read or not, so that a waiting kernel goes on; a device or a pipe
    // is no kernel's frame, and nothing is written about it.
    if (syncEnabled && fileState != FileState::NotRegular && handsOver(fileAttributes(path)))
      setFileAttributes(path, FILE_ATTRIBUTE_ARCHIVE);
  }
  readTopology(true);
  Q_EMIT framesChanged();
  if (syncEnabled) timer.start();
  if (isSeries && !indexWorker) startIndexing();
  return ok;
}

void FieldDocument::reload() {
  if (path.isEmpty()) return;
  if (isSeries) {
    open(path);
    return;
  }
  readSingle(true);
  readTopology(true);
  Q_EMIT framesChanged();
}

bool FieldDocument::readSingle(bool record) {
  const bool ok = readSingleFrame(record);
  fileState = ok ? FileState::Read : fileStateOf(path);
  return ok;
}

bool FieldDocument::readSingleFrame(bool record) {
  QorUserFileDevice file;
  std::string reason;
  QorFileRefusal refusal = kQorFileOpened;
  if (!file.Open(path, -1, &reason, &refusal)) {
    if (refusal == kQorFileNotRegular)
      setError(QString::fromStdString(reason));
    else if (!QFileInfo::exists(path))
      setError(QStringLiteral("can't open data file {%1}").arg(QDir::toNativeSeparators(path)));
    else
      setError(QStringLiteral("when read data file"));
    return false;
  }
  const qint64 size = file.size();
  if (size >= 2147483648LL) {
    setError(QStringLiteral("when read data file: file is too large (%1 MB, limit 2047 MB)").arg(size / 1048576));
    return false;
  }
  if (size < 1) {
    setError(QStringLiteral("when read data file"));
    return false;
  }
  auto decoded = std::make_shared<FieldFrame>();
  std::vector<double> values;
  QString text;
  const bool read = readFieldFrame(&file, decoded.get(), &text, &values);
  file.close();
  fileSize = size;
  fileTime = modified(path);
  if (!read) {
    setError(text);
    return false;
  }
  setError(QString());
  Slot slot;
  static_cast<FieldHeader&>(slot) = *decoded;
  copyStats(*decoded, &slot);
  slot.bytes = floatBytes(*decoded);
  slot.frame = std::move(decoded);

  if (!(record && recordHistory) || frameSlots.empty()) {
    if (!(record && recordHistory)) {
      frameSlots.clear();
      historyBytes = 0;
    }
    frameSlots.push_back(std::move(slot));
  } else {
    const Slot& newest = frameSlots.back();
    if (newest.nX != slot.nX || newest.nY != slot.nY) {
      frameSlots.clear();
      historyBytes = 0;
      frameSlots.push_back(std::move(slot));
    } else if (newest.nT == slot.nT && newest.time == slot.time) {
      historyBytes -= newest.bytes;
      frameSlots.back() = std::move(slot);
    } else {
      frameSlots.push_back(std::move(slot));
    }
  }
  exact = std::move(values);
  exactIndex = (qint32)frameSlots.size() - 1;
  historyBytes += frameSlots.back().bytes;
  // The oldest frames go first; the newest stays whatever its size.
  size_t drop = 0;
  while (historyBytes > historyBudget && frameSlots.size() - drop >= 2) {
    historyBytes -= frameSlots[drop].bytes;
    ++drop;
    if (exactIndex >= 0) --exactIndex;
  }
  if (drop) frameSlots.erase(frameSlots.begin(), frameSlots.begin() + (std::ptrdiff_t)drop);
  return true;
}

void FieldDocument::poll() {
  if (path.isEmpty() || !syncEnabled) return;
  if (skipPolls > 0) {
    --skipPolls;
    return;
  }
  if (isSeries) {
    // A series being indexed is looked at again when the worker is done.
    if (indexWorker || series.full || series.path.isEmpty()) return;
    const QFileInfo info(path);
    if (!info.exists()) return;
    if (info.size() == fileSize && info.lastModified() == fileTime) return;
    fileSize = info.size();
    fileTime = info.lastModified();
    // Only what was appended is indexed: the scan goes on where it stopped.
    QorUserFileDevice file;
    if (!file.Open(path, -1)) return;
    const size_t before = series.entries.size();
    series.ended = false;
    series.scan(&file, file.size(), kFramesIndexedAtOnce);
    if (!series.ended) startSeriesWorker(file.size());
    if (series.entries.size() == before) return;
    Q_EMIT framesChanged();
    Q_EMIT frameArrived(frameCount() - 1);
    return;
  }
  const DWORD attributes = fileAttributes(path);
  if (!handsOver(attributes) || (attributes & FILE_ATTRIBUTE_ARCHIVE)) return;
  const bool ok = readSingle(true);
  setFileAttributes(path, FILE_ATTRIBUTE_ARCHIVE);
  if (ok) {
    ++receivedCount;
    lastArrival = QDateTime::currentDateTime();
    readTopology(false);
    Q_EMIT framesChanged();
    Q_EMIT frameArrived((int)frameSlots.size() - 1);
  } else {
    skipPolls = 20;
    Q_EMIT framesChanged();
  }
}

void FieldDocument::clearHistory() {
  if (isSeries || frameSlots.size() < 2) return;
  frameSlots.erase(frameSlots.begin(), frameSlots.end() - 1);
  historyBytes = frameSlots.back().bytes;
  exactIndex = exact.empty() ? -1 : 0;
  Q_EMIT framesChanged();
}

void FieldDocument::setSyncEnabled(bool on) {
  if (on == syncEnabled) return;
  syncEnabled = on;
  if (on)
    timer.start();
  else
    timer.stop();
  Q_EMIT syncChanged();
}

void FieldDocument::setRecordHistory(bool on) {
  if (on == recordHistory) return;
  recordHistory = on;
  Q_EMIT syncChanged();
}

void FieldDocument::readTopology(bool force) {
  QString base = path;
  if (endsWith(base, ".frames")) base.chop(7);
  const int dot = base.lastIndexOf(QLatin1Char('.'));
  const int slash = qMax(base.lastIndexOf(QLatin1Char('\\')), base.lastIndexOf(QLatin1Char('/')));
  QString found;
  if (dot > slash) {
    base = base.left(dot);
    for (const char* suffix : {".tt", ".TT", ".Tt", ".tT"}) {
      if (QFileInfo::exists(base + QLatin1String(suffix))) {
        found = base + QLatin1String(suffix);
        break;
      }
    }
    if (found.isEmpty()) found = base + QStringLiteral(".tt");
  }
  topologyPath = found;

  if (found.isEmpty() || !QFileInfo::exists(found)) {
    const bool was = topologyLoaded;
    topology = TopologyFile();
    boundaries.clear();
    topologyLoaded = false;
    topologyError = shown(QStringLiteral("нет файла топологии %1")).arg(QFileInfo(found).fileName());
    if (force || was) Q_EMIT topologyChanged();
    return;
  }
  const FieldHeader first = frameCount() > 0 ? frameHeader(0) : FieldHeader();
  const double d = frameCount() > 0 ? first.Delta : -1;
  const QDateTime time = modified(found);
  if (!force && time == topologyTime && d == topologyDelta) return;
  topologyTime = time;
  TopologyFile read;
  QString text;
  const int gridX = frameCount() > 0 ? first.nX : 0;
  const int gridY = frameCount() > 0 ? first.nY : 0;
  bool ok = read.read(found, &text, gridX, gridY);
  // The strips are counted with the width they are built with, on the grid they are drawn on.
  const double width = d > 0 ? d : read.Delta;
  if (ok) ok = outlinesFitGrid(read.blocks, width, d > 0 ? gridX : read.nX, d > 0 ? gridY : read.nY, found, &text);
  if (ok) {
    topology = std::move(read);
    topologyLoaded = true;
    topologyError.clear();
    boundaries = buildBoundaries(topology.blocks, width, true);
    topologyDelta = d;
  } else {
    topology = TopologyFile();
    boundaries.clear();
    topologyLoaded = false;
    topologyError = shown(text);
  }
  Q_EMIT topologyChanged();
}

QString FieldDocument::topologyMismatch() const {
  if (!topologyLoaded || frameCount() == 0) return QString();
  const FieldHeader s = frameHeader(0);
  const TopologyFile& t = topology;
  auto num = [](double v) { return QString::number(v, 'g', 6); };
  QStringList parts;
  if (t.nX != s.nX || t.nY != s.nY)
    parts << shown(QStringLiteral("сетка %1×%2 вместо %3×%4")).arg(t.nX).arg(t.nY).arg(s.nX).arg(s.nY);
  const double tolerance = 1e-6 * qMax(std::fabs(t.Delta), std::fabs(s.Delta));
  // Written as "not within" so that NaN counts as a difference.
  auto differs = [tolerance](double a, double b) { return !(std::fabs(a - b) <= tolerance); };
  if (differs(t.Delta, s.Delta)) parts << shown(QStringLiteral("Delta %1 вместо %2")).arg(num(t.Delta), num(s.Delta));
  if (differs(t.Xmin, s.Xmin) || differs(t.Ymin, s.Ymin))
    parts << shown(QStringLiteral("начало сетки (%1; %2) вместо (%3; %4)"))
                 .arg(num(t.Xmin), num(t.Ymin), num(s.Xmin), num(s.Ymin));
  if (parts.isEmpty()) return QString();
  return shown(QStringLiteral("файл топологии %1 от другого расчёта: %2 — не используется"))
      .arg(QFileInfo(topologyPath).fileName(), parts.join(QStringLiteral(", ")));
}

// ---- frame cache, statistics and saving

std::shared_ptr<const FieldFrame> FieldDocument::frame(int i) {
  if (i < 0 || i >= frameCount()) return nullptr;
  if (!isSeries) return frameSlots[(size_t)i].frame;
  const auto hit = cache.constFind(i);
  if (hit != cache.constEnd()) {
    cacheOrder.removeAll(i);
    cacheOrder.prepend(i);
    return hit.value();
  }
  auto read = std::make_shared<FieldFrame>();
  QString text;
  if (!series.readFrame(i, read.get(), &text)) {
    setError(text);
    return nullptr;
  }
  addStats(FieldStats{read->min, read->max, read->maxAbs, read->bad});
  setError(QString());
  cache.insert(i, read);
  cacheOrder.prepend(i);
  cacheBytes += floatBytes(*read);
  while (cacheBytes > cacheBudget && cacheOrder.size() >= 2) {
    const qint32 last = cacheOrder.takeLast();
    const auto old = cache.find(last);
    if (old != cache.end()) {
      cacheBytes -= floatBytes(*old.value());
      cache.erase(old);
    }
  }
  return read;
}

const std::vector<double>* FieldDocument::exactValues(int i) const {
  return (i == exactIndex && !exact.empty()) ? &exact : nullptr;
}

void FieldDocument::addStats(const FieldStats& s) {
  if (!seriesStatsKnown) {
    seriesStats = s;
    seriesStatsKnown = true;
    return;
  }
  seriesStats.min = qMin(seriesStats.min, s.min);
  seriesStats.max = qMax(seriesStats.max, s.max);
  seriesStats.maxAbs = qMax(seriesStats.maxAbs, s.maxAbs);
  seriesStats.bad += s.bad;
}

bool FieldDocument::totalStats(FieldStats* out) const {
  bool any = isSeries && seriesStatsKnown;
  FieldStats total = seriesStats;
  for (const Slot& s : frameSlots) {
    if (!s.statsKnown) continue;
    if (!any) {
      total.min = s.min;
      total.max = s.max;
      total.maxAbs = s.maxAbs;
      any = true;
      continue;
    }
    total.min = qMin(total.min, s.min);
    total.max = qMax(total.max, s.max);
    total.maxAbs = qMax(total.maxAbs, s.maxAbs);
  }
  if (any && out) {
    out->min = total.min;
    out->max = total.max;
    out->maxAbs = total.maxAbs;
  }
  return any;
}

void FieldDocument::startIndexing() {
  if (series.entries.size() < 2) return;
  auto cancel = std::make_shared<std::atomic<bool>>(false);
  cancelFlag = cancel;
  QPointer<FieldDocument> guard(this);
  const int count = (int)series.entries.size();
  // One reused frame and one total: the worker's memory does not grow with the series.
  indexThread = QThread::create([guard, cancel, count, copy = series]() {
    FieldStats total;
    bool any = false;
    FieldFrame buffer;
    // One open file read ahead in order: a long series of small frames costs a read per 64 KiB.
    FieldSeriesReader reader(copy);
    for (int i = 0; i < count; ++i) {
      if (cancel->load()) return;
      // A frame that cannot be read counts with zero statistics.
      FieldStats s;
      if (reader.read(i, &buffer, nullptr)) s = FieldStats{buffer.min, buffer.max, buffer.maxAbs, buffer.bad};
      if (!any) {
        total = s;
        any = true;
      } else {
        total.min = qMin(total.min, s.min);
        total.max = qMax(total.max, s.max);
        total.maxAbs = qMax(total.maxAbs, s.maxAbs);
        total.bad += s.bad;
      }
    }
    if (cancel->load() || !guard) return;
    QMetaObject::invokeMethod(
        guard.data(),
        [guard, cancel, total]() {
          if (!guard || cancel->load()) return;
          guard->seriesStats = total;
          guard->seriesStatsKnown = true;
          Q_EMIT guard->statsChanged();
        },
        Qt::QueuedConnection);
  });
  indexThread->start(QThread::LowPriority);
}

void FieldDocument::startSeriesWorker(qint64 size) {
  auto cancel = std::make_shared<std::atomic<bool>>(false);
  indexCancel = cancel;
  indexTotal = size;
  indexedBytes = series.scanned;
  QPointer<FieldDocument> guard(this);
  // The worker scans on from where this thread stopped, with the layouts found so far, and hands
  // over what it finds a batch at a time; only the GUI thread touches the document.
  FieldSeries work = series;
  work.entries.clear();
  work.entries.shrink_to_fit();
  const qint64 already = (qint64)series.entries.size();
  indexWorker = QThread::create([guard, cancel, size, already, work = std::move(work)]() mutable {
    QorUserFileDevice file;
    if (!file.Open(work.path, -1)) work.ended = true;
    qint64 taken = already;  // frames of the index, those handed over included
    QElapsedTimer clock;
    clock.start();
    while (!cancel->load()) {
      const qint64 room = FieldSeries::maxFrames() - taken - (qint64)work.entries.size();
      if (room <= 0)
        work.endAtCap();
      else if (!work.ended)
        work.scan(&file, size, qMin<qint64>(room, 4096));
      // Batches at most ten times a second: each makes the panes look at the frames again.
      if (!work.ended && clock.elapsed() < 100) continue;
      clock.restart();
      std::vector<FieldSeries::Entry> batch;
      batch.swap(work.entries);
      taken += (qint64)batch.size();
      // Without its entries (just handed over) the worker's index is where it stands.
      QMetaObject::invokeMethod(
          guard.data(),
          [guard, cancel, batch = std::move(batch), state = work]() {
            if (!guard || cancel->load()) return;
            guard->takeSeriesBatch(batch, state);
          },
          Qt::QueuedConnection);
      if (work.ended) return;
    }
  });
  indexWorker->start();
  Q_EMIT indexChanged();
}

void FieldDocument::takeSeriesBatch(const std::vector<FieldSeries::Entry>& batch, const FieldSeries& state) {
  // The worker's layouts began as a copy of these and only grew.
  std::vector<FieldSeries::Entry> entries = std::move(series.entries);
  entries.insert(entries.end(), batch.begin(), batch.end());
  series = state;
  series.entries = std::move(entries);
  const bool ended = state.ended;
  indexedBytes = state.scanned;
  if (ended) {
    indexWorker->wait();
    delete indexWorker;
    indexWorker = nullptr;
    indexCancel.reset();
    series.entries.shrink_to_fit();
  }
  if (!batch.empty()) {
    Q_EMIT framesChanged();
    Q_EMIT frameArrived(frameCount() - 1);
  }
  Q_EMIT indexChanged();
  if (ended) {
    // A grown series is counted again from its start.
    stopIndexing();
    startIndexing();
  }
}

void FieldDocument::endSeriesWorker() {
  if (!indexWorker) return;
  // A batch already posted finds the flag set and changes nothing.
  indexCancel->exchange(true);
  indexWorker->wait();
  delete indexWorker;
  indexWorker = nullptr;
  indexCancel.reset();
}

void FieldDocument::cancelSeriesIndex() {
  if (!indexWorker) return;
  endSeriesWorker();
  indexCancelled = true;
  // What was found so far is the series; a later change of the file indexes on from there.
  series.ended = true;
  Q_EMIT indexChanged();
  startIndexing();
}

void FieldDocument::stopIndexing() {
  if (cancelFlag) cancelFlag->exchange(true);
  if (indexThread) {
    indexThread->wait();
    delete indexThread;
  }
  indexThread = nullptr;
  cancelFlag.reset();
}

bool FieldDocument::saveSeries(const QString& target, QString* error, int* written) {
  if (written) *written = 0;
  // The file is replaced only when every frame is in it, and never written through a link.
  QorUserFileWriter file;
  std::string reason;
  if (!file.Open(QFile::encodeName(target).constData(), &reason)) {
    if (error) *error = shown(QString::fromStdString(reason));
    return false;
  }
  auto num = [](double v) { return QByteArray::number(v, 'g', 6); };
  int count = 0;
  for (int i = 0; i < frameCount(); ++i) {
    const std::shared_ptr<const FieldFrame> f = frame(i);
    if (!f) continue;
    QByteArray out;
    out.reserve((int)qMin<qint64>(floatBytes(*f) + 2 * (qint64)f->nY + 512, 0x7fffffff));
    out += "#QOR_GraphicsOutputFieldFile FormVer2.0 2000 \r\n";
    out += "#QORGROFLD_nT " + QByteArray::number(f->nT) + "\r\n";
    out += "#QORGROFLD_Time " + num(f->time) + "\r\n";
    out += "#QORGROFLD_Delta " + num(f->Delta) + "\r\n";
    out += "#QORGROFLD_Xmin " + num(f->Xmin) + "\r\n";
    out += "#QORGROFLD_Ymin " + num(f->Ymin) + "\r\n";
    out += "#QORGROFLD_Accuracy 4\r\n";
    out += "#QORGROFLD_LongUnit " + f->longUnit.toLatin1() + ' ' + num(f->longFactor) + "\r\n";
    out += "#QORGROFLD_TimeUnit " + f->timeUnit.toLatin1() + ' ' + num(f->timeFactor) + "\r\n";
    out += "#QORGROFLD_nX " + QByteArray::number(f->nX) + "\r\n";
    out += "#QORGROFLD_nY " + QByteArray::number(f->nY);
    // The values go out as their raw little-endian floats, as every machine of the suite stores them.
    for (qint32 y = 0; y < f->nY; ++y) {
      out += "\r\n";
      out.append(reinterpret_cast<const char*>(f->values.data() + (size_t)y * f->nX), f->nX * 4);
    }
    if (!file.Write(out.constData(), (size_t)out.size())) {
      file.Commit(&reason);  // fails, leaving the target as it was, and tells why
      if (error) *error = shown(QString::fromStdString(reason));
      return false;
    }
    ++count;
  }
  if (!file.Commit(&reason)) {
    if (error) *error = shown(QString::fromStdString(reason));
    return false;
  }
  if (written) *written = count;
  // The index and the cache describe the file that was just replaced: read it afresh.
  if (!path.isEmpty() && QFileInfo(target).absoluteFilePath() == QFileInfo(path).absoluteFilePath()) open(path);
  return true;
}

FieldDocument::~FieldDocument() {
  endSeriesWorker();
  stopIndexing();
  // Leaving marks the last frame as taken: a kernel still running must not wait for a reader
  // that is gone.
  if (!isSeries && !path.isEmpty() && syncEnabled && fileState != FileState::NotRegular && handsOver(fileAttributes(path)))
    setFileAttributes(path, FILE_ATTRIBUTE_ARCHIVE);
}

}  // namespace halvix
