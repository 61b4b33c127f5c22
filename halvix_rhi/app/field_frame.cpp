/*
 * Reads field frame files: a signature line, ten keyed header lines read by locale-independent
 * number scanners, then nY rows of nX little-endian 4- or 8-byte values with CR LF between rows.
 * decodeFieldValues checks every row separator before writing anything, then fills the float
 * values (and optionally doubles) and gathers min, max, maxAbs and the count of non-finite values.
 * FieldSeries::scan walks a file frame after frame through a ScanBuffer, recording each frame's
 * offset, step, time and a shared layout number, and leaves a Stop saying why it ended. Frames are
 * then read through readFrame (one open per frame), FieldSeriesReader (one buffered pass) or
 * readFieldFrame.
 */
#include "field_frame.h"

#include <QFile>

#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>

namespace halvix {

// The signature every frame's first line must begin with; only its first kIdLength bytes are
// compared.
const char kId[] = "#QOR_GraphicsOutputFieldFile FormVer2.0 2000 ";

namespace {

// A longer line is returned in pieces of this many bytes, so a header key lying past the first
// piece fails the key check on the next line.
const int kMaxLine = 9999;

// Space and the control characters 9 to 13, so a CR or LF at a line's end also counts as blank.
bool isBlank(char c) { return c == ' ' || (c >= 9 && c <= 13); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

void setError(QString* error, const QString& text) {
  if (error) *error = text;
}

int skipBlanks(const QByteArray& line, int pos) {
  while (pos < line.size() && isBlank(line.at(pos))) ++pos;
  return pos;
}

// False for both infinities and for NaN, since any comparison with NaN is false.
bool finite(double v) { return std::fabs(v) <= std::numeric_limits<double>::max(); }

// Any accuracy other than 4 is read as 8 bytes; callers have already rejected other values, and p
// must have that many bytes behind it.
double readValue(const char* p, int accuracy) {
  if (accuracy == 4) {
    float f;
    std::memcpy(&f, p, 4);  // the files are little-endian, as is every machine the suite runs on
    return f;
  }
  double d;
  std::memcpy(&d, p, 8);
  return d;
}

}  // namespace

// Returns false only when nothing is left; the line keeps its LF. For "ab\ncd" the first call
// gives "ab\n" with position 3, the second "cd" with position 5, the third false.
bool LineReader::next(QByteArray* line) {
  if (position >= length) return false;
  const qint64 limit = qMin<qint64>(length - position, kMaxLine);
  const char* start = data + position;
  const void* lf = std::memchr(start, '\n', (size_t)limit);
  const qint64 n = lf ? static_cast<const char*>(lf) - start + 1 : limit;
  if (line) *line = QByteArray(start, (int)n);
  position += n;
  return true;
}

// At least one digit must follow the optional sign: "+", "-x" or an empty tail give the fallback,
// as does a value too large for int. "  -12abc" from 0 gives -12.
int scanInt(const QByteArray& line, int pos, int fallback) {
  if (pos < 0 || pos >= line.size()) return fallback;
  const int start = skipBlanks(line, pos);
  int p = start;
  if (p < line.size() && (line.at(p) == '+' || line.at(p) == '-')) ++p;
  const int digits = p;
  while (p < line.size() && isDigit(line.at(p))) ++p;
  if (p == digits) return fallback;
  bool ok = false;
  const int v = line.mid(start, p - start).toInt(&ok, 10);
  return ok ? v : fallback;
}

// Takes sign, digits, an optional fraction and an exponent only when it has digits; *end is left
// just after what was used. "1.5e" gives 1.5 with *end on the 'e'.
double scanDouble(const QByteArray& line, int pos, double fallback, int* end) {
  if (pos < 0 || pos >= line.size()) {
    if (end) *end = qMax(pos, 0);
    return fallback;
  }
  const int start = skipBlanks(line, pos);
  int p = start;
  if (p < line.size() && (line.at(p) == '+' || line.at(p) == '-')) ++p;
  const int sign = p;
  int digits = 0;
  while (p < line.size() && isDigit(line.at(p))) ++p, ++digits;
  const int point = p;
  if (p < line.size() && line.at(p) == '.') {
    ++p;
    while (p < line.size() && isDigit(line.at(p))) ++p, ++digits;
  }
  if (digits == 0) {
    // Infinities and NaN as the C library prints them, in any letter case.
    const QByteArray head = line.mid(start, 4).toLower();
    if (head.startsWith("inf") || head.startsWith("-inf") || head.startsWith("nan")) {
      // The whole rest of the line must be that one word: "inf 3" fails the conversion and yields
      // the fallback.
      const QByteArray rest = line.mid(start).trimmed().toLower();
      if (end) *end = start + rest.size();
      bool ok = false;
      const double v = rest.toDouble(&ok);
      return ok ? v : fallback;
    }
    if (end) *end = start;
    return fallback;
  }
  QByteArray text = line.mid(start, p - start);
  if (p < line.size() && (line.at(p) == 'e' || line.at(p) == 'E')) {
    int q = p + 1;
    if (q < line.size() && (line.at(q) == '+' || line.at(q) == '-')) ++q;
    const int expDigits = q;
    while (q < line.size() && isDigit(line.at(q))) ++q;
    if (q > expDigits) {
      text = line.mid(start, q - start);
      p = q;
    }
  }
  if (end) *end = p;
  // "5." and ".5" are numbers here; give the converter its digit on both sides of the point.
  if (point == sign) text.insert(sign - start, '0');
  // Traced: ".5" becomes "0.5" above; "5." becomes "5.0"; "5.e3" becomes "5.0e3" because the point
  // is followed by 'e', not a digit.
  const int dot = text.indexOf('.');
  if (dot >= 0 && (dot + 1 == text.size() || !isDigit(text.at(dot + 1)))) text.insert(dot + 1, '0');
  bool ok = false;
  const double v = text.toDouble(&ok);
  return ok ? v : fallback;
}

// The first blank-free word goes to *word (left alone when empty), then a number is read after it
// with the current *value as fallback. "mm 0.001" gives word "mm" and 0.001; "mm" alone keeps the
// old factor.
double scanWordDouble(const QByteArray& line, int pos, QString* word, double* value) {
  double v = value ? *value : 0;
  if (pos < 0 || pos >= line.size()) return v;
  const int start = skipBlanks(line, pos);
  int p = start;
  while (p < line.size() && !isBlank(line.at(p))) ++p;
  if (p > start && word) *word = QString::fromLatin1(line.constData() + start, p - start);
  v = scanDouble(line, p, v, nullptr);
  if (value) *value = v;
  return v;
}

// The ten keys must sit on the ten lines after the signature in exactly this order, each with its
// trailing blank. Missing numbers take fallbacks: Delta 0.001, accuracy 8, the rest 0. The return
// is the offset of the first value byte.
qint64 parseFieldHeader(const char* data, qint64 size, FieldHeader* header, QString* error) {
  static const char* const kKeys[10] = {"#QORGROFLD_nT ",       "#QORGROFLD_Time ",     "#QORGROFLD_Delta ",
                                        "#QORGROFLD_Xmin ",     "#QORGROFLD_Ymin ",     "#QORGROFLD_Accuracy ",
                                        "#QORGROFLD_LongUnit ", "#QORGROFLD_TimeUnit ", "#QORGROFLD_nX ",
                                        "#QORGROFLD_nY "};
  FieldHeader h;
  LineReader reader(data, size);
  QByteArray line;
  if (!reader.next(&line) || !line.startsWith(QByteArray(kId, kIdLength))) {
    setError(error, QStringLiteral("bad data file"));
    return -1;
  }
  for (int k = 0; k < 10; ++k) {
    if (!reader.next(&line) || !line.startsWith(kKeys[k])) {
      setError(error, QStringLiteral("bad data file"));
      return -1;
    }
    const int at = (int)std::strlen(kKeys[k]);
    switch (k) {
      case 0: h.nT = scanInt(line, at, 0); break;
      case 1: h.time = scanDouble(line, at, 0); break;
      case 2: h.Delta = scanDouble(line, at, 0.001); break;
      case 3: h.Xmin = scanDouble(line, at, 0); break;
      case 4: h.Ymin = scanDouble(line, at, 0); break;
      case 5: h.accuracy = scanInt(line, at, 8); break;
      case 6: scanWordDouble(line, at, &h.longUnit, &h.longFactor); break;
      case 7: scanWordDouble(line, at, &h.timeUnit, &h.timeFactor); break;
      case 8: h.nX = scanInt(line, at, 0); break;
      default: h.nY = scanInt(line, at, 0); break;
    }
  }
  // These checks run only once all ten lines are read; a missing nX or nY falls back to 0 and
  // fails here.
  if (h.nX < 2) {
    setError(error, QStringLiteral("bad data file nX = %1 < 2").arg(h.nX));
    return -1;
  }
  if (h.nY < 2) {
    setError(error, QStringLiteral("bad data file nY = %1 < 2").arg(h.nY));
    return -1;
  }
  if (h.accuracy != 4 && h.accuracy != 8) {
    setError(error, QStringLiteral("abnormal accuracy [%1], but must be 4 or 8").arg(h.accuracy));
    return -1;
  }
  // Every length of the view is a multiple of the step: a step that is not a positive number
  // would turn the whole picture into nonsense.
  if (!(h.Delta > 0) || !finite(h.Delta)) {
    setError(error, QStringLiteral("bad data file: grid step Delta = %1 is not a positive number").arg(h.Delta));
    return -1;
  }
  // The caller's header is written only when every check passed.
  if (header) *header = h;
  return reader.position;
}

// Rows plus one CR LF between each pair: nX=3, nY=2, accuracy 4 gives 3*2*4 + 2*1 = 26. An
// oversized grid returns the largest qint64, so every later comparison with a file size fails.
qint64 fieldDataBytes(const FieldHeader& h) {
  const qint64 nodes = (qint64)h.nX * h.nY;
  const qint64 big = std::numeric_limits<qint64>::max();
  if (h.accuracy > 0 && nodes > (big - 2 * (qint64)qAbs(h.nY)) / h.accuracy) return big;
  return nodes * h.accuracy + 2 * ((qint64)h.nY - 1);
}

bool decodeFieldValues(const char* data, qint64 size, const FieldHeader& h, FieldFrame* frame, QString* error,
                       std::vector<double>* exact) {
  if (h.nX < 2 || h.nY < 2 || (h.accuracy != 4 && h.accuracy != 8)) {
    setError(error, QStringLiteral("bad data file"));
    return false;
  }
  if (size < fieldDataBytes(h)) {
    setError(error, QStringLiteral("when read data file"));
    return false;
  }
  const qint64 row = (qint64)h.nX * h.accuracy;
  // Every separator first, so that a damaged block leaves the frame untouched.
  for (qint64 i = 1; i < h.nY; ++i) {
    // Row i's separator follows i rows and i-1 separators: with 12-byte rows the first lies at 12,
    // the second at 12+12+2 = 26.
    const char* s = data + i * row + (i - 1) * 2;
    if (s[0] != '\r' || s[1] != '\n') {
      setError(error, QStringLiteral("bad data file: no CR LF after data row %1 of %2 (text format or damaged file)")
                          .arg(i)
                          .arg(h.nY));
      return false;
    }
  }
  // A null frame makes the call a check of size and separators only.
  if (!frame) return true;
  static_cast<FieldHeader&>(*frame) = h;
  const size_t n = (size_t)h.nX * (size_t)h.nY;
  frame->values.resize(n);
  if (exact) exact->resize(n);
  FieldStats st;
  bool any = false;
  size_t k = 0;
  const char* p = data;
  // p moves 2 bytes after each row to step over its CR LF.
  for (qint32 y = 0; y < h.nY; ++y, p += 2) {
    for (qint32 x = 0; x < h.nX; ++x, ++k, p += h.accuracy) {
      const double v = readValue(p, h.accuracy);
      frame->values[k] = (float)v;
      if (exact) (*exact)[k] = v;
      // Only finite values enter the statistics; when none is finite, min, max and maxAbs stay 0
      // and bad counts every node.
      if (!finite(v)) {
        ++st.bad;
      } else if (!any) {
        any = true;
        st.min = st.max = v;
        st.maxAbs = std::fabs(v);
      } else {
        if (v < st.min) st.min = v;
        if (v > st.max) st.max = v;
        if (std::fabs(v) > st.maxAbs) st.maxAbs = std::fabs(v);
      }
    }
  }
  frame->min = st.min;
  frame->max = st.max;
  frame->maxAbs = st.maxAbs;
  frame->bad = st.bad;
  return true;
}

// Header and values come from one buffer; any bytes after the frame's values are ignored.
bool parseFieldBuffer(const QByteArray& buffer, FieldFrame* frame, QString* error, std::vector<double>* exact) {
  FieldHeader h;
  const qint64 at = parseFieldHeader(buffer.constData(), buffer.size(), &h, error);
  if (at < 0) return false;
  return decodeFieldValues(buffer.constData() + at, buffer.size() - at, h, frame, error, exact);
}

namespace {
// nT and time are left out: they differ per frame and are kept in each entry.
bool sameLayout(const FieldHeader& a, const FieldHeader& b) {
  // Bitwise for the numbers: a NaN step is one layout with itself.
  auto same = [](double x, double y) { return std::memcmp(&x, &y, sizeof x) == 0; };
  return a.nX == b.nX && a.nY == b.nY && a.accuracy == b.accuracy && same(a.Delta, b.Delta) && same(a.Xmin, b.Xmin) &&
         same(a.Ymin, b.Ymin) && same(a.longFactor, b.longFactor) && same(a.timeFactor, b.timeFactor) &&
         a.longUnit == b.longUnit && a.timeUnit == b.timeUnit;
}
}  // namespace

// Returns the layout's number, adding it when new, or -1 once kMaxLayouts differing layouts are
// stored and none matches.
int FieldSeries::layoutOf(const FieldHeader& h) {
  // Frames of one series nearly always share one layout: the last one found is tried first.
  if (lastLayout >= 0 && sameLayout(layouts[(size_t)lastLayout], h)) return lastLayout;
  for (size_t k = 0; k < layouts.size(); ++k)
    if (sameLayout(layouts[k], h)) return lastLayout = (int)k;
  if (layouts.size() >= (size_t)kMaxLayouts) return -1;
  layouts.push_back(h);
  return lastLayout = (int)layouts.size() - 1;
}

// The shared layout with this frame's own step and time written over the first frame's.
FieldHeader FieldSeries::header(int i) const {
  const Entry& e = entries[(size_t)i];
  FieldHeader h = layouts[e.layout];
  h.nT = e.nT;
  h.time = e.time;
  return h;
}

// Reuses the buffer when [pos, pos+need) lies inside it; otherwise refills from pos with max(need,
// ahead) bytes, cut at the file's end. With ahead 65536 and 1000-byte frames one refill serves
// about 65 frames. A failed seek or read leaves *have at 0 or short.
const char* ScanBuffer::at(qint64 pos, qint64 want, qint64 ahead, qint64* have) {
  const qint64 need = qMin(want, size_ - pos);
  if (need <= 0) {
    // At or past the end of the file (one that shrank after it was indexed).
    *have = 0;
    return data_.constData();
  }
  if (start_ < 0 || pos < start_ || pos + need > start_ + data_.size()) {
    start_ = pos;
    data_.clear();
    if (file_->seek(pos)) data_ = file_->read(qMin<qint64>(size_ - pos, qMax(need, ahead)));
  }
  *have = qBound<qint64>(0, start_ + data_.size() - pos, need);
  return data_.constData() + (pos - start_);
}

namespace {
// Atomic so a worker may read the bound while a test sets it.
std::atomic<qint64> g_maxFrames{FieldSeries::kMaxFrames};
}  // namespace

qint64 FieldSeries::maxFrames() { return g_maxFrames.load(std::memory_order_relaxed); }

// Zero or a negative count restores kMaxFrames.
void FieldSeries::setMaxFramesForTest(qint64 frames) { g_maxFrames.store(frames > 0 ? frames : kMaxFrames); }

// The stop offset is where the next, unindexed frame would begin.
void FieldSeries::endAtCap() {
  ended = full = true;
  stop = Stop{Stop::FrameCap, scanned, 0, 0, QString()};
}

// Each step visits one frame, whether or not it gets an entry; after `frames` steps it returns
// with ended still false, and a later call resumes at scanned.
void FieldSeries::scan(QIODevice* f, qint64 size, qint64 frames, QString* reason) {
  ScanBuffer buffer(f, size);
  qint64 ahead = 4096;  // 64 KiB once frames are seen to be small
  QString why;
  stop = Stop();
  for (qint64 visited = 0; visited < frames; ++visited) {
    const qint64 i = scanned;
    if (i >= size) {
      ended = true;
      break;
    }
    // The cap is checked before the next header is read, so exactly maxFrames() entries are kept.
    if ((qint64)entries.size() >= maxFrames()) {
      endAtCap();
      break;
    }
    // The header must lie within the 4096 bytes from the frame's start.
    qint64 have = 0;
    // A header longer than the 4096-byte window runs out of lines in parseFieldHeader and ends the
    // scan as BadHeader.
    const char* window = buffer.at(i, 4096, ahead, &have);
    if (have < kIdLength || std::memcmp(window, kId, kIdLength) != 0) {
      why = QStringLiteral("bad data file");
      // Where the frame before says its values end (line ends skipped) no frame begins.
      stop = Stop{Stop::NoFrame, lastEnd, lastBytes, size - lastEnd, QString()};
      ended = true;
      break;
    }
    FieldHeader h;
    const qint64 headerLength = parseFieldHeader(window, have, &h, &why);
    if (headerLength < 0) {
      stop = Stop{Stop::BadHeader, i, 0, 0, why};
      ended = true;
      break;
    }
    const qint64 bytes = fieldDataBytes(h);
    // The saturated size of an absurd grid exceeds any remainder, so such a frame stops here as
    // CutShort.
    if (bytes > size - i - headerLength) {
      why = QStringLiteral("when read data file");
      stop = Stop{Stop::CutShort, i, bytes, size - i - headerLength, QString()};
      ended = true;
      break;
    }
    // Only frames with the first layout's nX and nY get entries; a frame of another grid is
    // stepped over by its own stated size and still counts as visited.
    if (layouts.empty() || (h.nX == layouts.front().nX && h.nY == layouts.front().nY)) {
      const int layout = layoutOf(h);
      if (layout < 0) {
        // More kinds of header than an entry can name: the index keeps what it has.
        ended = full = true;
        stop = Stop{Stop::HeaderKinds, i, 0, 0, QString()};
        break;
      }
      entries.push_back(Entry{i, h.time, h.nT, (quint16)headerLength, (quint16)layout});
    }
    // The series writer puts nothing between frames; up to one line end is tolerated.
    qint64 next = i + headerLength + bytes;
    lastEnd = next;
    lastBytes = bytes;
    // Frames spanning under 16384 bytes switch later refills to 64 KiB; larger ones read 4096
    // bytes ahead.
    ahead = next - i < 16384 ? 65536 : 4096;
    // The two bytes and the next frame's window in one.
    const char* gap = next < size ? buffer.at(next, 4096 + 2, ahead, &have) : nullptr;
    have = qMin<qint64>(have, 2);
    // At most two bytes, each CR or LF, are skipped before the next signature is expected.
    for (int skipped = 0; gap && skipped < have && (gap[skipped] == '\r' || gap[skipped] == '\n'); ++skipped) ++next;
    scanned = next;
  }
  if (reason) *reason = why;
}

// A file with at least one frame opens even when the scan then met damage; the cause stays in
// stop. An empty file opens with no entries.
bool FieldSeries::open(const QString& file, QString* error) {
  close();
  QorUserFileDevice f;
  std::string refused;
  QorFileRefusal refusal = kQorFileOpened;
  if (!f.Open(file, -1, &refused, &refusal)) {
    // The refusal text is shown only for a file that is not regular; every other failure gets the
    // generic message.
    setError(error, refusal == kQorFileNotRegular ? QString::fromStdString(refused)
                                                  : QStringLiteral("can't open data file {%1}").arg(file));
    return false;
  }
  QString reason;
  scan(&f, f.size(), std::numeric_limits<qint64>::max(), &reason);
  if (entries.empty() && !reason.isEmpty()) {
    setError(error, reason);
    close();
    return false;
  }
  path = file;
  return true;
}

// Opens the file anew on each call and changes nothing, so a worker can use it on its own copy of
// the index. A short read fails in decodeFieldValues with "when read data file".
bool FieldSeries::readFrame(int i, FieldFrame* frame, QString* error, std::vector<double>* exact) const {
  if (i < 0 || i >= (int)entries.size()) {
    setError(error, QStringLiteral("no frame %1").arg(i));
    return false;
  }
  const FieldHeader h = header(i);
  QorUserFileDevice f;
  if (!f.Open(path, -1, nullptr) || !f.seek(dataOffset(i))) {
    setError(error, QStringLiteral("can't open data file {%1}").arg(path));
    return false;
  }
  const QByteArray block = f.read(fieldDataBytes(h));
  return decodeFieldValues(block.constData(), block.size(), h, frame, error, exact);
}

FieldSeriesReader::FieldSeriesReader(const FieldSeries& series)
    : series_(series), opened_(file_.Open(series.path, -1)), buffer_(&file_, opened_ ? file_.size() : 0) {}

// series_ is a reference: the index must outlive the reader.
bool FieldSeriesReader::read(int i, FieldFrame* frame, QString* error) {
  if (i < 0 || i >= (int)series_.entries.size()) {
    setError(error, QStringLiteral("no frame %1").arg(i));
    return false;
  }
  if (!opened_) {
    setError(error, QStringLiteral("can't open data file {%1}").arg(series_.path));
    return false;
  }
  const FieldHeader h = series_.header(i);
  qint64 have = 0;
  const char* block = buffer_.at(series_.dataOffset(i), fieldDataBytes(h), 65536, &have);
  return decodeFieldValues(block, have, h, frame, error, nullptr);
}

// Puts the index back to a fresh one, so the next scan starts at offset 0 with no layouts.
void FieldSeries::close() {
  path.clear();
  entries.clear();
  layouts.clear();
  scanned = 0;
  ended = full = false;
  stop = Stop();
  lastEnd = lastBytes = 0;
  lastLayout = -1;
}

// Indexes the whole file, then decodes its first frame; a file holding no frame fails in readFrame
// with "no frame 0".
bool readFieldFile(const QString& path, FieldFrame* frame, QString* error) {
  FieldSeries series;
  if (!series.open(path, error)) return false;
  return series.readFrame(0, frame, error, nullptr);
}

bool readFieldFrame(QIODevice* file, FieldFrame* frame, QString* error, std::vector<double>* exact) {
  // The header lies within its eleven lines; they are parsed exactly as in a whole-file buffer.
  const qint64 size = file->size();
  // The returned offset counts from where this read began and is then used as an absolute seek, so
  // the file must be at its start when called.
  const QByteArray head = file->read(qMin(size, kFieldHeaderBytes));
  FieldHeader h;
  const qint64 at = parseFieldHeader(head.constData(), head.size(), &h, error);
  if (at < 0) return false;
  const qint64 bytes = fieldDataBytes(h);
  // Fails when the file holds fewer value bytes after the header than it declares.
  if (bytes > size - at || !file->seek(at)) {
    setError(error, QStringLiteral("when read data file"));
    return false;
  }
  const QByteArray block = file->read(bytes);
  return decodeFieldValues(block.constData(), block.size(), h, frame, error, exact);
}

}  // namespace halvix
