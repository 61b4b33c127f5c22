// The animated GIF writer, read back byte for byte and through Qt's own GIF reader.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QRandomGenerator>

#include "gif_writer.h"
#include "test_folders.h"

using namespace halvix;

namespace {

QByteArray Bytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::vector<QImage> Decode(const QString& path, std::vector<int>* delays = nullptr) {
  QImageReader reader(path, "gif");
  std::vector<QImage> frames;
  QImage image;
  while (reader.read(&image)) {
    frames.push_back(image.convertToFormat(QImage::Format_RGB32));
    if (delays) delays->push_back(reader.nextImageDelay());
  }
  return frames;
}

// A colour at the 5-6-5 precision the writer keeps, as it expands it again.
QRgb Reduced(QRgb c) {
  const int r = (qRed(c) >> 3) * 255 / 31, g = (qGreen(c) >> 2) * 255 / 63, b = (qBlue(c) >> 3) * 255 / 31;
  return qRgb(r, g, b);
}

TEST(GifWriter, OneBlackPixelByteForByte) {
  qortest::TempDir dir;
  const QString path = dir.filePath("one.gif");
  GifWriter gif;
  ASSERT_TRUE(gif.open(path, 1, 1));
  QImage black(1, 1, QImage::Format_RGB32);
  black.fill(Qt::black);
  ASSERT_TRUE(gif.addFrame(black, 10));
  ASSERT_TRUE(gif.close());
  QByteArray expected = QByteArray::fromHex("474946383961" "01000100000000" "21FF0B") + "NETSCAPE2.0" +
                        QByteArray::fromHex("0301000000" "21F904040A000000" "2C00000000010001" "0087");
  expected += QByteArray(768, '\0');
  expected += QByteArray::fromHex("08040001040400" "3B");
  EXPECT_EQ(Bytes(path).toHex(), expected.toHex());
  ASSERT_EQ(Decode(path).size(), 1u);
  EXPECT_EQ(Decode(path)[0].pixel(0, 0), qRgb(0, 0, 0));
}

TEST(GifWriter, FramesDecodeAsWritten) {
  qortest::TempDir dir;
  const QString path = dir.filePath("anim.gif");
  GifWriter gif;
  ASSERT_TRUE(gif.open(path, 97, 61));
  // 200 colours scattered at random: the dictionary fills up and is cleared many times.
  QRandomGenerator random(7);
  std::vector<QRgb> colours;
  for (int i = 0; i < 200; ++i) colours.push_back(random.generate() | 0xff000000u);
  std::vector<QImage> written;
  for (int f = 0; f < 3; ++f) {
    QImage image(97, 61, QImage::Format_RGB32);
    for (int y = 0; y < 61; ++y)
      for (int x = 0; x < 97; ++x) image.setPixel(x, y, colours[random.bounded(f == 1 ? 3 : 200)]);
    written.push_back(image);
    ASSERT_TRUE(gif.addFrame(image, f == 2 ? 0 : 4));
  }
  ASSERT_TRUE(gif.close());
  const std::vector<QImage> read = Decode(path);
  ASSERT_EQ(read.size(), 3u);
  for (size_t f = 0; f < 3; ++f)
    for (int y = 0; y < 61; ++y)
      for (int x = 0; x < 97; ++x) ASSERT_EQ(read[f].pixel(x, y), Reduced(written[f].pixel(x, y))) << f << x << y;
  // The delays of the three graphic control blocks; a delay of 0 is written as 1.
  const QByteArray bytes = Bytes(path);
  std::vector<int> delays;
  for (qsizetype at = bytes.indexOf(QByteArray::fromHex("21F90404")); at >= 0;
       at = bytes.indexOf(QByteArray::fromHex("21F90404"), at + 1))
    delays.push_back(uchar(bytes[at + 4]) | uchar(bytes[at + 5]) << 8);
  EXPECT_EQ(delays, (std::vector<int>{4, 4, 1}));
}

TEST(GifWriter, TablesSubBlocksAndSizes) {
  qortest::TempDir dir;
  const QString path = dir.filePath("t.gif");
  GifWriter gif;
  ASSERT_TRUE(gif.open(path, 40, 20));
  QImage image(40, 20, QImage::Format_RGB32);
  image.fill(qRgb(255, 0, 0));
  for (int x = 0; x < 40; ++x) image.setPixel(x, 0, qRgb(0, 0, 255));
  ASSERT_TRUE(gif.addFrame(image, 3));
  // A picture of another size is stretched to the writer's.
  ASSERT_TRUE(gif.addFrame(image.scaled(10, 5), 3));
  ASSERT_TRUE(gif.close());
  const QByteArray bytes = Bytes(path);
  const int table = 32 + 8 + 10;
  EXPECT_EQ(bytes.mid(table, 6).toHex(), "ff00000000ff");  // red covers most, blue follows
  EXPECT_EQ(bytes.mid(table + 6, 762), QByteArray(762, '\0'));
  const std::vector<QImage> read = Decode(path);
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[1].size(), QSize(40, 20));
  EXPECT_EQ(read[1].pixel(20, 15), qRgb(255, 0, 0));

  // Image data of more than 255 bytes comes in full sub-blocks and a shorter last one.
  std::vector<uchar> noise(4000);
  QRandomGenerator random(3);
  for (uchar& c : noise) c = uchar(random.bounded(256));
  const QByteArray data = gifImageData(noise.data(), (qint64)noise.size());
  ASSERT_EQ(data[0], char(8));
  int at = 1, blocks = 0;
  while (uchar(data[at]) == 255) {
    at += 256;
    ++blocks;
  }
  EXPECT_GT(blocks, 10);
  EXPECT_GT(uchar(data[at]), 0);
  EXPECT_EQ(at + 1 + uchar(data[at]) + 1, data.size());
  EXPECT_EQ(data.back(), '\0');
  // No pixels: the clear code and the end code only.
  EXPECT_EQ(gifImageData(nullptr, 0).toHex(), "0803000302" "00");

  GifWriter closed;
  EXPECT_FALSE(closed.close());
  EXPECT_FALSE(closed.open(dir.filePath("no/such/x.gif"), 1, 1));
  EXPECT_FALSE(closed.error.isEmpty());
}

// The GIF replaces its file when it is closed: until then the old file stays whole, and a name that
// is a symbolic link is refused without touching what it leads to.
TEST(GifWriter, ReplacesTheFileAndNeverWritesThroughALink) {
  qortest::TempDir dir;
  const QString path = dir.filePath("old.gif"), link = dir.filePath("link.gif");
  {
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
  }
  QImage black(2, 2, QImage::Format_RGB32);
  black.fill(Qt::black);
  GifWriter gif;
  ASSERT_TRUE(gif.open(path, 2, 2));
  ASSERT_TRUE(gif.addFrame(black, 5));
  EXPECT_EQ(Bytes(path), "old");
  ASSERT_TRUE(gif.close());
  EXPECT_EQ(Decode(path).size(), 1u);

  ASSERT_TRUE(QFile::link(path, link));
  const QByteArray before = Bytes(path);
  GifWriter linked;
  EXPECT_FALSE(linked.open(link, 2, 2));
  EXPECT_EQ(linked.error, "a symbolic link to " + path + ": a file is never written through a link");
  EXPECT_FALSE(linked.close());
  EXPECT_EQ(Bytes(path), before);
}

}  // namespace
