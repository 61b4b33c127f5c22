// Task folders and whole-step runs for the solver tests.
#pragma once

#include <unistd.h>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "rect_node.h"
#include "sfile.h"
#include "test_folders.h"

// A status-bar host that does nothing; tests override hostSetStatusText.
struct QuietHost : MfcQtHost {
  void hostInvalidate(const tagRECT*, int) override {}
  void hostUpdateWindow() override {}
  void hostGetClientRect(tagRECT*) const override {}
  void hostSetCapture() override {}
  void hostReleaseCapture() override {}
  unsigned hostSetTimer(unsigned, unsigned) override { return 0; }
  BOOL hostKillTimer(unsigned) override { return 0; }
  int hostMessageBox(const char*, const char*, unsigned) override { return 1; }
  void hostSetScrollSizes(const tagSIZE&, const tagSIZE&, const tagSIZE&) override {}
  tagPOINT hostScrollPosition() const override { return {0, 0}; }
  void hostScrollToPosition(const tagPOINT&) override {}
  void hostSetStatusText(int, const char*) override {}
  int hostLogicalDpiX() const override { return 96; }
  int hostLogicalDpiY() const override { return 96; }
};

// Each write goes to a file inside a private "qor_solver" folder, and Write returns that file's
// full path, ready to pass to RunTask or ReadS.
class SolverFolder : public qortest::PrivateDir {
 public:
  SolverFolder() : PrivateDir("qor_solver") {}
  std::string Write(const std::string& name, const std::string& text) const {
    // Binary mode keeps the task text byte for byte, with no newline translation.
    std::ofstream f(Path(name), std::ios::binary);
    f << text;
    return Path(name);
  }
  static std::string Read(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
};

// Each section text must end with a newline, because its closing marker is appended directly; the
// sections always come in the order PARM, TOPOLOGY, LINK_LIST, OUTPUT.
inline std::string OneStep(const std::string& parm, const std::string& topology, const std::string& links,
                           const std::string& output) {
  return "#STEP\n#PARM\n" + parm + "#END_PARM\n#TOPOLOGY\n" + topology + "#END_TOPOLOGY\n#LINK_LIST\n" + links +
         "#END_LINK\n#OUTPUT\n" + output + "#END_OUTPUT\n#END_STEP\n#EOF\n";
}

// Reads step 1 of the task and calculates it; the kernel's error text ("Error:no" when none).
inline std::string RunTask(CQorKVHRectNode& kernel, const std::string& taskPath) {
  kernel.ReadData(taskPath.c_str(), 1);
  // A failed read returns before RunStep, so no step is run on a half-read task.
  if (kernel.IsError()) return kernel.GetErrorMessage();
  kernel.RunStep();
  return kernel.GetErrorMessage();
}

// The S-matrix of the first frequency of a ".s" file, element (out, in) 1-based.
struct SResult {
  int ok = 0;
  int n = 0;
  std::vector<std::complex<double>> m;
  // Row-major by output port: with n = 2, at(2, 1) reads m[2].
  std::complex<double> at(int out, int in) const { return m[(size_t)(out - 1) * n + (in - 1)]; }
};

inline SResult ReadS(const std::string& path) {
  SResult r;
  S_INDEX* index = nullptr;
  _complex** mat = nullptr;
  FREQUENCY frq{};
  INPUT_DATA* input = nullptr;
  int k = 0;
  // On a read failure or a file with no frequencies, r keeps ok = 0 and an empty m.
  if (read_S_matrix(path.c_str(), &index, &k, &mat, &frq, &input) != 0 || frq.nf < 1) return r;
  r.ok = 1;
  r.n = input[0].nSize;
  // Each _complex supplies x as the real part and y as the imaginary part.
  for (int i = 0; i < r.n * r.n; ++i) r.m.emplace_back(mat[0][i].x, mat[0][i].y);
  // The library buffers are freed after the copy, so r owns all its data.
  Free_S(input, &index, frq.frq_list, &mat, frq.nf, k);
  return r;
}
