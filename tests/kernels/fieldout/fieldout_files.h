// Reading back the files of the field outputs in the tests.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

inline std::string ReadBytes(const std::string& path) {
  std::string data;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return data;
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) data.append(buffer, n);
  std::fclose(f);
  return data;
}

inline void WriteBytes(const std::string& path, const std::string& data) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  std::fwrite(data.data(), 1, data.size(), f);
  std::fclose(f);
}

// A binary frame in the field-frame layout (frames and distribution files).
struct ParsedFrame {
  int nT = -1, nX = 0, nY = 0;
  double time = 0;
  std::vector<double> values;  // node n = row * nX + column
};

// Strict: the header lines in order, then exactly nY rows of CR LF and nX doubles.
inline bool ParseFrame(const std::string& data, ParsedFrame& f) {
  size_t pos = 0;
  auto line = [&](const char* key, std::string& value) {
    size_t end = data.find("\r\n", pos);
    if (end == std::string::npos) return false;
    std::string text = data.substr(pos, end - pos);
    if (text.compare(0, std::strlen(key), key) != 0) return false;
    value = text.substr(std::strlen(key));
    pos = end;
    return true;
  };
  std::string v;
  const char* keys[] = {"#QOR_GraphicsOutputFieldFile FormVer2.0 2000 ", "#QORGROFLD_nT ", "#QORGROFLD_Time ",
                        "#QORGROFLD_Delta ", "#QORGROFLD_Xmin ", "#QORGROFLD_Ymin ", "#QORGROFLD_Accuracy ",
                        "#QORGROFLD_LongUnit ", "#QORGROFLD_TimeUnit ", "#QORGROFLD_nX ", "#QORGROFLD_nY "};
  for (int k = 0; k < 11; ++k) {
    if (!line(keys[k], v)) return false;
    if (k == 1) f.nT = std::stoi(v);
    if (k == 2) f.time = std::stod(v);
    if (k == 9) f.nX = std::stoi(v);
    if (k == 10) f.nY = std::stoi(v);
    if (k < 10) pos += 2;
  }
  if (data.size() - pos != (size_t)f.nY * (2 + 8 * (size_t)f.nX)) return false;
  f.values.resize((size_t)f.nX * f.nY);
  for (int j = 0; j < f.nY; ++j) {
    if (data.compare(pos, 2, "\r\n") != 0) return false;
    std::memcpy(&f.values[(size_t)j * f.nX], data.data() + pos + 2, 8 * (size_t)f.nX);
    pos += 2 + 8 * (size_t)f.nX;
  }
  return true;
}
