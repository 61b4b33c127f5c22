/*
 * Makes per-test folders under $TMPDIR or /tmp with mkdtemp, and removes them with their contents
 * when the owner goes. PrivateDir throws when the folder cannot be made, so it never holds an
 * empty path. TempDir does the same for a QTemporaryDir. PrivateDirOrExit turns the throw into the
 * end of the program.
 */
#include "test_folders.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include <unistd.h>

namespace qortest {

std::string TempBase() {
  const char* env = std::getenv("TMPDIR");
  // An empty $TMPDIR counts as unset.
  return env && *env ? env : "/tmp";
}

std::string MakePrivateDir(const std::string& base, const std::string& prefix, std::string* why) {
  std::string pattern = base + "/" + prefix + "-XXXXXX";
  // mkdtemp fills the XXXXXX of pattern in place and returns that buffer.
  if (const char* made = mkdtemp(pattern.data())) return made;
  if (why) *why = "cannot make a folder of its own in " + base + ": " + std::strerror(errno);
  return {};
}

PrivateDir::PrivateDir(const std::string& prefix) {
  std::string why;
  m_dir = MakePrivateDir(TempBase(), prefix, &why);
  if (m_dir.empty()) throw std::runtime_error(why);
}

PrivateDir::~PrivateDir() {
  std::error_code ignored;
  // The error_code form keeps the destructor from throwing; a failed removal is ignored.
  std::filesystem::remove_all(m_dir, ignored);
}

std::FILE* PrivateDir::OpenFile(const std::string& name) const {
  const std::string path = Path(name);
  // "w+b" empties a file that already exists.
  std::FILE* f = std::fopen(path.c_str(), "w+b");
  if (!f) throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
  return f;
}

// The base is taken as it is set: Qt's own default resolves a missing $TMPDIR to "", which puts
// the folder at the root.
TempDir::TempDir()
    : QTemporaryDir(QString::fromStdString(TempBase() + "/" + program_invocation_short_name + "-XXXXXX")) {
  if (!isValid())
    throw std::runtime_error("cannot make a folder of its own in " + TempBase() + ": " + errorString().toStdString());
}

std::unique_ptr<PrivateDir> PrivateDirOrExit(const char* program, const std::string& prefix) {
  try {
    return std::make_unique<PrivateDir>(prefix);
  } catch (const std::runtime_error& e) {
    std::fprintf(stderr, "%s: %s\n", program, e.what());
    std::exit(EXIT_FAILURE);
  }
}

}  // namespace qortest
