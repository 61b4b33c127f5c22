// Hand-made field frames and small files for the viewer's reader tests.
#pragma once

#include <QFile>
#include <QString>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

// Lets gtest print QString values in failure messages, wrapped in double quotes so an empty string
// still shows.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

inline std::string FrameHeader(int nX, int nY, int accuracy = 8, int nT = 7) {
  // Header lines are joined by CR LF with none after the last one; FrameRows opens each row with
  // CR LF, so the first row's separator ends the nY line.
  return std::string("#QOR_GraphicsOutputFieldFile FormVer2.0 2000 \r\n#QORGROFLD_nT ") + std::to_string(nT) +
         "\r\n#QORGROFLD_Time 1.5e-09\r\n#QORGROFLD_Delta 0.001\r\n#QORGROFLD_Xmin -0.002\r\n"
         "#QORGROFLD_Ymin 0.003\r\n#QORGROFLD_Accuracy " +
         std::to_string(accuracy) +
         "\r\n#QORGROFLD_LongUnit mm 0.001\r\n#QORGROFLD_TimeUnit ns 1e-09\r\n#QORGROFLD_nX " + std::to_string(nX) +
         "\r\n#QORGROFLD_nY " + std::to_string(nY);
}

// nY rows, each CR LF and nX values of accuracy bytes, as the writers put them.
inline std::string FrameRows(const std::vector<double>& v, int nX, int nY, int accuracy = 8) {
  std::string s;
  for (int y = 0; y < nY; ++y) {
    s += "\r\n";
    for (int x = 0; x < nX; ++x) {
      // Values are taken row by row, so v needs at least nX*nY entries; with nX 3, x 1 and y 1
      // read v[4].
      const double d = v[(size_t)y * nX + x];
      // Any accuracy other than 4 writes 8-byte doubles. For a 3 x 2 grid at accuracy 4 the rows
      // take 2*2 + 6*4 = 28 bytes.
      if (accuracy == 4) {
        const float f = (float)d;
        s.append(reinterpret_cast<const char*>(&f), 4);
      } else {
        s.append(reinterpret_cast<const char*>(&d), 8);
      }
    }
  }
  return s;
}

inline std::string Frame(const std::vector<double>& v, int nX, int nY, int accuracy = 8, int nT = 7) {
  return FrameHeader(nX, nY, accuracy, nT) + FrameRows(v, nX, nY, accuracy);
}

// The first occurrence of from replaced by to.
inline std::string With(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  // If from is absent, the text comes back unchanged.
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

inline bool WriteFile(const QString& path, const std::string& bytes) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return false;
  // True only when every byte was written.
  return f.write(bytes.data(), (qint64)bytes.size()) == (qint64)bytes.size();
}
