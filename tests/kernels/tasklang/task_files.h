// Small task folders on disk for the task-language tests.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "test_folders.h"

class TaskFolder : public qortest::PrivateDir {
 public:
  TaskFolder() : PrivateDir("qor_tasklang") {}
  std::string Write(const std::string& name, const std::string& text) const {
    std::string p = Path(name);
    std::ofstream f(p, std::ios::binary);
    f << text;
    return p;
  }
  static void Write0(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary);
    f << text;
  }
  static std::string Read(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  static bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }
};

// One step of a task from its four sections.
inline std::string TaskStep(const std::string& parm, const std::string& topology, const std::string& links,
                            const std::string& output) {
  return "#STEP\n#PARM\n" + parm + "#END_PARM\n#TOPOLOGY\n" + topology + "#END_TOPOLOGY\n#LINK_LIST\n" + links +
         "#END_LINK\n#OUTPUT\n" + output + "#END_OUTPUT\n#END_STEP\n";
}

// A box of 100 x 50 mm, 1 mm grid, 1 GHz, one metal block placed at the origin.
const char* const kParm = "X_MIN 0;\nX_MAX 100;\nY_MIN 0;\nY_MAX 50;\nDELTA 1;\nTIME 0; 1e-9;\nFREQ 1;\n";
const char* const kBlock = "BLOCK 1;\nRECT_STAT METAL; 0; 10; 0; 5;\nEND_B\n";
const char* const kLink = "T 1; 0; 0;\n";
const char* const kOutput = "FILE res;\n";
