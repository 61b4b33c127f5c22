/*
 * Writes an animated GIF frame by frame. open writes the header and the looping extension, each
 * addFrame writes one frame with its own 256-colour palette and its LZW-coded indices, and close
 * writes the trailer and commits the file. The palette comes from the 256 most frequent 5-6-5
 * colours of the frame, and every pixel maps to the nearest of them. The LZW coder's bits go
 * through CodeStream, which cuts them into sub-blocks. Errors from the file or from errno are kept
 * in error.
 */
#include "gif_writer.h"

#include <QFile>
#include <QHash>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace halvix {

namespace {

// GIF numbers are little-endian: 300 is written as 0x2c, 0x01.
void put16(QByteArray* out, int value) {
  out->append(char(value & 0xff));
  out->append(char((value >> 8) & 0xff));
}

// The 5-6-5 key of a colour and its colour again at eight bits per channel.
inline quint16 keyOf(QRgb c) {
  // The top 5, 6 and 5 bits of red, green and blue make a 16-bit key, so pure white (255, 255,
  // 255) gives 0xffff.
  return quint16(((qRed(c) >> 3) << 11) | ((qGreen(c) >> 2) << 5) | (qBlue(c) >> 3));
}
// Scales each field back to 0..255, so 31 becomes 255 and 16 becomes 131.
inline void expand(int key, int* r, int* g, int* b) {
  *r = ((key >> 11) & 31) * 255 / 31;
  *g = ((key >> 5) & 63) * 255 / 63;
  *b = (key & 31) * 255 / 31;
}

// Codes packed least significant bit first into sub-blocks of up to 255 bytes.
class CodeStream {
 public:
  explicit CodeStream(QByteArray* out) : out_(out) {}
  // Codes are at most 12 bits wide and fewer than 8 bits are left over after each call, so the
  // 32-bit buffer never overflows.
  void put(int code, int width) {
    bits_ |= quint32(code) << count_;
    count_ += width;
    while (count_ >= 8) {
      byte(char(bits_ & 0xff));
      bits_ >>= 8;
      count_ -= 8;
    }
  }
  // The last partial byte is padded with zero bits. The final sub-block gets its length byte, then
  // a zero-length block ends the data, as the GIF format requires.
  void finish() {
    if (count_ > 0) byte(char(bits_ & 0xff));
    bits_ = 0;
    count_ = 0;
    if (!block_.isEmpty()) {
      out_->append(char(block_.size()));
      out_->append(block_);
      block_.clear();
    }
    out_->append('\0');
  }

 private:
  // A full block is written with length byte 0xff, and the next byte starts a new block.
  void byte(char c) {
    block_.append(c);
    if (block_.size() == 255) {
      out_->append(char(0xff));
      out_->append(block_);
      block_.clear();
    }
  }
  QByteArray* out_;
  QByteArray block_;
  quint32 bits_ = 0;
  int count_ = 0;
};

}  // namespace

// GIF variable-width LZW over 8-bit indices: codes 0..255 are the pixels themselves, 256 clears
// the table, 257 ends the data, and new strings take codes from 258 upward.
QByteArray gifImageData(const uchar* indices, qint64 count) {
  const int kClear = 256, kEnd = 257;
  QByteArray out;
  // The minimum code size byte comes before the coded sub-blocks.
  out.append(char(8));
  CodeStream stream(&out);
  QHash<quint32, int> dictionary;
  int next = 258, width = 9;
  // The stream starts with a clear code so the decoder begins with a fresh table.
  stream.put(kClear, width);
  int prefix = -1;
  for (qint64 i = 0; i < count; ++i) {
    const int c = indices[i];
    // The first pixel only starts the current string.
    if (prefix < 0) {
      prefix = c;
      continue;
    }
    // A string is known by the code of its prefix and its last pixel; prefixes stay below 4096, so
    // the key fits easily in 32 bits.
    const quint32 key = quint32(prefix) * 256 + quint32(c);
    const auto found = dictionary.constFind(key);
    if (found != dictionary.constEnd()) {
      prefix = found.value();
      continue;
    }
    // The string cannot be extended, so its prefix code goes out at the current width.
    stream.put(prefix, width);
    // Codes stop at 4095 (12 bits). When the table is full, a clear code is sent and the coder
    // restarts at 258 with 9-bit codes.
    if (next > 4095) {
      stream.put(kClear, width);
      dictionary.clear();
      next = 258;
      width = 9;
    } else {
      dictionary.insert(key, next);
      // The width grows once the assigned code reaches 1 << width; for example, inserting code 512
      // switches from 9 to 10 bits.
      if (next == (1 << width) && width < 12) ++width;
      ++next;
    }
    prefix = c;
  }
  // Empty input skips this step and yields only the clear and end codes.
  if (prefix >= 0) stream.put(prefix, width);
  stream.put(kEnd, width);
  stream.finish();
  return out;
}

bool GifWriter::open(const QString& path, int w, int h) {
  width = w;
  height = h;
  std::string reason;
  // On failure the writer stays closed, so close returns false without writing a trailer.
  if (!file.Open(QFile::encodeName(path).constData(), &reason)) {
    error = QString::fromStdString(reason);
    return false;
  }
  opened = true;
  QByteArray head("GIF89a");
  put16(&head, width);
  put16(&head, height);
  head.append(3, '\0');  // no global colour table, background 0, no aspect ratio
  // The application extension with loop count 0, which viewers read as endless looping.
  head.append("\x21\xff\x0b" "NETSCAPE2.0" "\x03\x01\x00\x00\x00", 19);  // loop for ever
  return write(head);
}

bool GifWriter::write(const QByteArray& bytes) {
  if (file.Write(bytes.constData(), (size_t)bytes.size())) return true;
  // Only a failed Write reaches here, and errno gives the reason text.
  error = QString::fromLocal8Bit(std::strerror(errno));
  return false;
}

// Any format is converted to 32-bit RGB, and any size is scaled to the size given to open,
// ignoring the aspect ratio.
bool GifWriter::addFrame(const QImage& image, int delay) {
  QImage picture = image.convertToFormat(QImage::Format_RGB32);
  if (picture.width() != width || picture.height() != height)
    picture = picture.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);

  // One counter per 5-6-5 key; a frame with at most 256 distinct keys is stored exactly at that
  // precision.
  std::vector<quint32> histogram(65536, 0);
  const int w = picture.width(), h = picture.height();
  for (int y = 0; y < h; ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
    for (int x = 0; x < w; ++x) ++histogram[keyOf(row[x])];
  }
  std::vector<int> keys;
  for (int k = 0; k < 65536; ++k)
    if (histogram[(size_t)k]) keys.push_back(k);
  // Most frequent colours first. Ties are kept in no particular order because std::sort is not
  // stable.
  std::sort(keys.begin(), keys.end(), [&](int a, int b) { return histogram[(size_t)a] > histogram[(size_t)b]; });
  const int n = std::min<int>((int)keys.size(), 256);
  int palette[256][3] = {};
  // With fewer than 256 distinct keys, the remaining palette entries stay black.
  for (int i = 0; i < n; ++i) expand(keys[(size_t)i], &palette[i][0], &palette[i][1], &palette[i][2]);

  // Nearest palette entry once per distinct key, then one lookup per pixel.
  std::vector<uchar> map(65536, 0);
  for (int key : keys) {
    int r, g, b;
    expand(key, &r, &g, &b);
    int best = 0;
    long bestDistance = -1;
    for (int j = 0; j < n; ++j) {
      const long dr = palette[j][0] - r, dg = palette[j][1] - g, db = palette[j][2] - b;
      // The green difference weighs most and red least. A key that is itself in the palette
      // matches at distance 0 and stops the search.
      const long d = 2 * dr * dr + 4 * dg * dg + 3 * db * db;
      if (bestDistance < 0 || d < bestDistance) {
        best = j;
        bestDistance = d;
        if (d == 0) break;
      }
    }
    map[(size_t)key] = uchar(best);
  }
  std::vector<uchar> indices((size_t)w * (size_t)h);
  size_t k = 0;
  for (int y = 0; y < h; ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
    for (int x = 0; x < w; ++x) indices[k++] = map[keyOf(row[x])];
  }

  // Graphic control extension, packed byte 0x04: disposal "do not dispose" with no transparent
  // colour.
  QByteArray head("\x21\xf9\x04\x04", 4);  // the picture stays in place, no transparency
  // The delay is little-endian in hundredths of a second, at least 1.
  put16(&head, std::max(delay, 1));
  // Transparent index 0, which goes unused here, and the extension's terminator.
  head.append(2, '\0');
  // Image descriptor: the frame covers the whole screen from (0, 0).
  head.append(char(0x2c));
  put16(&head, 0);
  put16(&head, 0);
  put16(&head, width);
  put16(&head, height);
  // 0x87 sets the local-table flag with size field 7, meaning 2^(7+1) = 256 entries.
  head.append(char(0x87));  // local table of 256 entries
  for (int i = 0; i < 256; ++i)
    for (int c = 0; c < 3; ++c) head.append(char(palette[i][c]));
  // The second write runs only if the header was written.
  return write(head) && write(gifImageData(indices.data(), (qint64)indices.size()));
}

bool GifWriter::close() {
  // A writer that was never opened, or already closed, writes nothing.
  if (!opened) return false;
  opened = false;
  // 0x3b is the GIF trailer. The file is committed afterwards, and only then does it replace the
  // target.
  write(QByteArray(1, char(0x3b)));
  std::string reason;
  if (file.Commit(&reason)) return true;
  error = QString::fromStdString(reason);
  return false;
}

}  // namespace halvix
