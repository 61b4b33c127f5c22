// Shared set-up of the media tests: a step's grid from "#PARM" lines and a scratch folder.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "block_list.h"
#include "indan_param.h"
#include "lib_error.h"
#include "node_diel.h"

// A grid in millimetres: box [0, xmax] x [0, ymax], step delta.
inline void MakeGrid(CQorKVH_IndanParam& p, double xmax, double ymax, double delta, const char* extra = nullptr) {
  CQorLibError e;
  std::string lines[] = {"X_MIN 0;\n", "X_MAX " + std::to_string(xmax) + ";\n", "Y_MIN 0;\n",
                         "Y_MAX " + std::to_string(ymax) + ";\n", "DELTA " + std::to_string(delta) + ";\n",
                         "TIME 0; 1;\n", "FREQ 1;\n", extra ? extra : ""};
  for (const std::string& l : lines) {
    if (l.empty()) continue;
    CString line = l.c_str();
    p.Read(line, e);
  }
  p.IsCorrectly(e);
  ASSERT_EQ(e.IsError(), 0) << e.GetErrorMessage();
}

inline void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Sets (or, with null, removes) an environment variable for the scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : m_name(name) {
    if (const char* old = std::getenv(name)) m_old.reset(new std::string(old));
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (m_old)
      setenv(m_name.c_str(), m_old->c_str(), 1);
    else
      unsetenv(m_name.c_str());
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string m_name;
  std::unique_ptr<std::string> m_old;
};

// A step's blocks: the list as the reader leaves it, placed one after the other into an input array.
struct Step {
  CQorKVH_IndanParam param;
  CQorKVH_BlockList list;
  std::vector<double> input;
  std::string folder;
  std::atomic<int> run{1};

  Step(double xmax, double ymax, double delta, const std::string& taskFolder = "") : folder(taskFolder) {
    MakeGrid(param, xmax, ymax, delta);
  }
  void Add(int n, const std::string& body, double x0, double y0) {
    CQorLibError e;
    CString text = ("BLOCK " + std::to_string(n) + ";\n" + body).c_str();
    list.Add(text, e, &param);
    list.SetLink(n, x0, y0, e);
    ASSERT_EQ(e.IsError(), 0) << e.GetErrorMessage();
  }
  // Places every block; the first error text, or "Error:no". `memory` gets each block's figure.
  std::string Place(std::vector<int>* memory = nullptr) {
    CString f = folder.c_str();
    list.AddPathForFile(f);
    input.assign((size_t)param.CalcnX() * param.CalcnY() * 6, 0.0);
    for (CQorKVH_BlockList* b = &list; b && b->GetnBlock() != 0; b = b->GetNext()) {
      CQorKVHNodeDiel model;
      CQorLibError& e = model.SetBlock(b, param, nullptr, input.data(), &run, folder.c_str());
      if (e.IsError()) return e.GetErrorMessage();
      if (memory) memory->push_back(b->GetnMemory());
    }
    return "Error:no";
  }
};
