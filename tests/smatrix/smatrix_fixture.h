// Helpers of the S-matrix tests: a private folder, synthetic port-signal files in the
// kernel's layout, and reading a ".s" file back as values.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "sfile.h"
#include "test_folders.h"


// One port of a synthetic ".t" file: its header line fields and its two waves.
struct TPort {
  std::function<double(double)> up;
  std::function<double(double)> uo;
  // Port line "#QOR_GROTS_Port": grid step, aperture and reference frequency; none when step is 0.
  double step = 0;
  double aperture = 0;
  double refFreq = 0;
};

struct TFileLayout {
  double freq = -1;       // "#QOR_GROTS_Freq" value, none when negative
  int wideband = -1;      // "#QOR_GROTS_Wideband" value, none when negative
  std::string sigFreq;    // text after "#QOR_GROTS_SigFreq ", none when empty
  std::vector<TPort> ports;
  double dt = 1e-12;
  int rows = 100;
};

// Writes a port-signal file the way the kernel lays it out (CR LF line breaks, each row
// starting with its line break, step numbers right-aligned so rows begin with a blank).
inline void writeTFile(const std::string& path, const TFileLayout& layout) {
  std::ostringstream o;
  o.precision(17);
  o << "#QOR_GraphicsOutputSignalFile FormVer2.0 2000 \r\n";
  o << "!File name " << path << "\r\n";
  if (layout.freq >= 0) o << "#QOR_GROTS_Freq " << layout.freq << "\r\n";
  o << "#QOR_GROTS_InpNum -2\r\n";
  o << "!nT\tnBlock\tUp\tUo";
  if (layout.wideband >= 0) o << "\r\n#QOR_GROTS_Wideband " << layout.wideband;
  if (!layout.sigFreq.empty()) o << "\r\n#QOR_GROTS_SigFreq " << layout.sigFreq;
  for (size_t p = 0; p < layout.ports.size(); ++p) {
    const TPort& port = layout.ports[p];
    if (port.step > 0)
      o << "\r\n#QOR_GROTS_Port " << p + 1 << " " << port.step << " " << port.aperture << " " << port.refFreq << " 1";
  }
  char buffer[64];
  for (int r = 0; r < layout.rows; ++r) {
    double t = r * layout.dt;
    std::snprintf(buffer, sizeof buffer, "\r\n%9d %.17g", r, t);
    o << buffer;
    for (size_t p = 0; p < layout.ports.size(); ++p) {
      std::snprintf(buffer, sizeof buffer, " %d %.17g %.17g", (int)p + 1, layout.ports[p].up(t), layout.ports[p].uo(t));
      o << buffer;
    }
  }
  o << "\r\n";
  std::ofstream(path, std::ios::binary) << o.str();
}

// A wideband run of two ports at 9, 10 and 11 GHz: a Gaussian pulse on a 10 GHz carrier leaves
// port 1, comes back 0.2 of it, and reaches port 2 by two paths (0.5 after 100 ps, 0.3 after
// 200 ps). The power of column 1, 0.2^2 + |0.5 + 0.3 exp(-j 2 pi f 100 ps)|^2, is largest at
// 10 GHz (0.68) and 0.38 + 0.3 cos(0.2 pi) at either end.
inline TFileLayout twoPathLayout() {
  const auto pulse = [](double t) {
    const double x = (t - 0.6e-9) / 0.1e-9;
    return std::exp(-x * x) * std::sin(2 * M_PI * 10e9 * (t - 0.6e-9));
  };
  TFileLayout layout;
  layout.wideband = 1;
  layout.dt = 1e-12;
  layout.rows = 2000;
  layout.sigFreq = " 9e9 1e10 1.1e10";
  layout.ports.resize(2);
  layout.ports[0].up = pulse;
  layout.ports[0].uo = [pulse](double t) { return 0.2 * pulse(t - 30e-12); };
  layout.ports[1].up = [](double) { return 0.0; };
  layout.ports[1].uo = [pulse](double t) { return 0.5 * pulse(t - 100e-12) + 0.3 * pulse(t - 200e-12); };
  return layout;
}

inline std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline bool fileExists(const std::string& path) { return std::ifstream(path).good(); }

// A whole ".s" file as values.
struct SFileContent {
  int result = -1;
  int k = 0;
  std::vector<double> freqs;
  std::vector<INPUT_DATA> inputs;
  std::vector<std::vector<_complex>> matrices;
  std::vector<std::string> titles, sources;
};

inline SFileContent readSFile(const std::string& path) {
  SFileContent c;
  S_INDEX* index = nullptr;
  _complex** mat = nullptr;
  FREQUENCY frq{};
  INPUT_DATA* input = nullptr;
  c.result = read_S_matrix(path.c_str(), &index, &c.k, &mat, &frq, &input);
  if (c.result) return c;
  for (int e = 0; e <= c.k; ++e) {
    c.titles.push_back(index[e].title);
    c.sources.push_back(index[e].source);
  }
  for (int f = 0; f < frq.nf; ++f) {
    c.freqs.push_back(frq.frq_list[f]);
    c.inputs.push_back(input[f]);
    c.matrices.emplace_back(mat[f], mat[f] + (size_t)input[f].nSize * input[f].nSize);
  }
  Free_S(input, &index, frq.frq_list, &mat, frq.nf, c.k);
  return c;
}

class SMatrixTest : public ::testing::Test {
 protected:
  qortest::TempDir dir;
  std::string path(const std::string& name) const { return dir.filePath(QString::fromStdString(name)).toStdString(); }
};
