// Field frame files as the kernels write them, and ".frames" series of such frames: the header
// parser, the value decoder with its statistics, and the index that finds every frame of a file
// without reading its values. No GUI and no threads: a worker may call FieldSeries::readFrame on
// its own copy of the index.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <string>
#include <vector>

#include "user_file.h"

class QIODevice;

namespace halvix {

// The 45 bytes that open every frame, the trailing blank included.
extern const char kId[];
constexpr int kIdLength = 45;

struct FieldHeader {
  qint32 nT = 0;
  double time = 0;
  double Delta = 0.001;
  double Xmin = 0;
  double Ymin = 0;
  qint32 accuracy = 8;  // bytes per stored value: 4 or 8
  QString longUnit = QStringLiteral("m");
  double longFactor = 1;
  QString timeUnit = QStringLiteral("s");
  double timeFactor = 1;
  qint32 nX = 0;
  qint32 nY = 0;
};

// A decoded frame: the header fields, then the values (element y*nX + x is node (x, y)) and the
// statistics over the finite values.
struct FieldFrame : FieldHeader {
  std::vector<float> values;
  double min = 0;
  double max = 0;
  double maxAbs = 0;
  qint64 bad = 0;  // infinities and NaN
};

struct FieldStats {
  double min = 0;
  double max = 0;
  double maxAbs = 0;
  qint64 bad = 0;
};

// A cursor over bytes it does not own; lines end with LF (kept) and are cut at 9999 bytes.
struct LineReader {
  const char* data = nullptr;
  qint64 length = 0;
  qint64 position = 0;

  LineReader(const char* d, qint64 n) : data(d), length(n) {}
  bool next(QByteArray* line);
};

// Number scanners over one line, starting at pos after optional blanks; '.' is the decimal point
// whatever the locale.
int scanInt(const QByteArray& line, int pos, int fallback);
double scanDouble(const QByteArray& line, int pos, double fallback, int* end = nullptr);
double scanWordDouble(const QByteArray& line, int pos, QString* word, double* value);

// Offset of the value block, or -1 with the error text.
qint64 parseFieldHeader(const char* data, qint64 size, FieldHeader* header, QString* error);
bool decodeFieldValues(const char* data, qint64 size, const FieldHeader& header, FieldFrame* frame, QString* error,
                       std::vector<double>* exact = nullptr);
bool parseFieldBuffer(const QByteArray& buffer, FieldFrame* frame, QString* error,
                      std::vector<double>* exact = nullptr);
// nX*nY*accuracy + 2*(nY-1); saturates instead of overflowing for absurd grids.
qint64 fieldDataBytes(const FieldHeader& header);

// The index of a field file: one entry per usable frame, in file order, of a few words each. What
// frames share (grid, step, origin, units, accuracy) is kept once per kind in `layouts`; an entry
// holds only where its frame lies, its step and time, and which layout it has.
struct FieldSeries {
  struct Entry {
    qint64 headerOffset = 0;
    double time = 0;
    qint32 nT = 0;
    quint16 headerLength = 0;  // signature to first value: the header lies within one 4096-byte window
    quint16 layout = 0;
  };
  // The frames an index holds at most: more than the frame controls let anyone step through, at a
  // few dozen megabytes of index.
  static constexpr qint64 kMaxFrames = 2000000;
  // The kinds of header (layouts) an entry can name.
  static constexpr int kMaxLayouts = 256;
  // The frame bound in force: kMaxFrames, or what a test set (any thread may read it).
  static qint64 maxFrames();
  // Tests only: a small bound holds the cap with a small series; 0 puts kMaxFrames back.
  static void setMaxFramesForTest(qint64 frames);

  // Why the index ends before the end of the file, for the user: what was met where.
  struct Stop {
    enum Kind : quint8 {
      None,         // the end of the file (or not ended yet)
      FrameCap,     // maxFrames() frames are indexed
      HeaderKinds,  // a frame of a kind beyond kMaxLayouts
      CutShort,     // a frame states more bytes of values than the file holds after its header
      NoFrame,      // no frame begins where the frame before says its values end
      BadHeader,    // a frame's header cannot be read (text)
    };
    Kind kind = None;
    qint64 offset = 0;  // where the frame that is not indexed begins (NoFrame: where the values end)
    qint64 stated = 0;  // bytes of values its header states (NoFrame: the frame before's)
    qint64 held = 0;    // CutShort: bytes after its header; NoFrame: bytes from offset to the end
    QString text;       // BadHeader: the header parser's text
  };

  QString path;
  std::vector<Entry> entries;
  std::vector<FieldHeader> layouts;  // nT and time of each are those of the first frame that had it
  qint64 scanned = 0;  // where the next frame would begin
  bool ended = false;  // the scan met the end of the file, damage, or the bound
  bool full = false;   // it stopped at maxFrames() (or at as many layouts as an entry can name)
  Stop stop;
  // The frame scanned last (an entry or a frame of another grid): where its values end, how many.
  qint64 lastEnd = 0;
  qint64 lastBytes = 0;

  bool open(const QString& path, QString* error);
  // Indexes on from `scanned` over at most `frames` more frames (frames of another grid count);
  // stops early, with `ended` set, at the end of the file or at damage (*reason then says what it
  // met when not null).
  void scan(QIODevice* file, qint64 size, qint64 frames, QString* reason = nullptr);
  // Ends the index at the frame bound (the worker counts the frames it has handed over).
  void endAtCap();
  FieldHeader header(int i) const;
  qint64 dataOffset(int i) const { return entries[(size_t)i].headerOffset + entries[(size_t)i].headerLength; }
  bool readFrame(int i, FieldFrame* frame, QString* error, std::vector<double>* exact = nullptr) const;
  void close();

 private:
  int layoutOf(const FieldHeader& h);
  int lastLayout = -1;
};

// A file seen through one buffer: while frames are small it reads 64 KiB at a time, so a series
// of small frames costs one read per few hundred frames instead of one per frame.
class ScanBuffer {
 public:
  ScanBuffer(QIODevice* file, qint64 size) : file_(file), size_(size) {}
  // The bytes from pos on, min(want, size - pos) of them (*have; fewer when the file fails); a
  // read takes `ahead` bytes when that is more.
  const char* at(qint64 pos, qint64 want, qint64 ahead, qint64* have);

 private:
  QIODevice* file_;
  qint64 size_;
  QByteArray data_;
  qint64 start_ = -1;
};

// The frames of a series read one after the other through one open file and its buffer: a pass
// over a long series of small frames costs one system read per 64 KiB, not an open, a seek and a
// read per frame. Texts as FieldSeries::readFrame gives them. For one thread at a time.
class FieldSeriesReader {
 public:
  explicit FieldSeriesReader(const FieldSeries& series);
  bool read(int i, FieldFrame* frame, QString* error);

 private:
  const FieldSeries& series_;
  QorUserFileDevice file_;
  bool opened_;
  ScanBuffer buffer_;
};

// A whole single-frame file: its first frame.
bool readFieldFile(const QString& path, FieldFrame* frame, QString* error);

// The longest header a frame can have: eleven lines of at most 9999 bytes.
constexpr qint64 kFieldHeaderBytes = 11 * 9999;
// The frame at the start of file, read header first and then only the bytes that header declares
// (whatever follows the frame is never read). Texts as parseFieldBuffer gives them.
bool readFieldFrame(QIODevice* file, FieldFrame* frame, QString* error, std::vector<double>* exact = nullptr);

}  // namespace halvix
