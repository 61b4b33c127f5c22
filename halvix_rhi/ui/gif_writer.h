// An endlessly looping animated GIF (GIF89a), written frame by frame, each frame with its own
// 256-colour table taken from a 5-6-5 histogram of the picture.
#pragma once

#include <QImage>
#include <QString>

#include "user_file.h"

namespace halvix {

class GifWriter {
 public:
  bool open(const QString& path, int width, int height);
  // delay in hundredths of a second; below 1 it is written as 1.
  bool addFrame(const QImage& image, int delay);
  bool close();

  // The GIF replaces its target when it is closed, so an export that fails leaves the old file.
  QorUserFileWriter file;
  qint32 width = 0;
  qint32 height = 0;
  QString error;

 private:
  bool write(const QByteArray& bytes);
  bool opened = false;
};

// The LZW image-data block of one frame's palette indices: minimum code size 8, sub-blocks of at
// most 255 bytes, terminator.
QByteArray gifImageData(const uchar* indices, qint64 count);

}  // namespace halvix
