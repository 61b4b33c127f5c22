// Small task folders on disk for the task-language tests.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

class TaskFolder {
 public:
  TaskFolder() {
    char tmpl[] = "/tmp/qor_tasklang_XXXXXX";
    const char* d = mkdtemp(tmpl);
    m_dir = d ? d : "/tmp";
  }
  ~TaskFolder() {
    std::string cmd = "rm -rf '" + m_dir + "'";
    if (std::system(cmd.c_str()) != 0) {
    }
  }
  const std::string& Dir() const { return m_dir; }
  std::string Path(const std::string& name) const { return m_dir + "/" + name; }
  std::string Write(const std::string& name, const std::string& text) const {
    std::string p = Path(name);
    std::ofstream f(p, std::ios::binary);
    f << text;
    return p;
  }
  static std::string Read(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  static bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

 private:
  std::string m_dir;
};
