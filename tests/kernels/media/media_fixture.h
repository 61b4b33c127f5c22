// Shared set-up of the media tests: a step's grid from "#PARM" lines and a scratch folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "indan_param.h"
#include "lib_error.h"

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
