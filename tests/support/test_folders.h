// Folders of the tests' own. A test writes and removes only inside a folder it made itself: one
// that cannot make its folder fails with the reason, and never falls back on a shared place (the
// temporary folder itself, the current folder, the root), which its clean-up would then empty.
#pragma once

#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <string>

namespace qortest {

// Where temporaries go: $TMPDIR when it is set, else "/tmp".
std::string TempBase();

// Makes "<base>/<prefix>-XXXXXX" (mode 0700) and returns its path; on failure returns "" and
// `why` names the folder that could not be made and the system's reason.
std::string MakePrivateDir(const std::string& base, const std::string& prefix, std::string* why);

// A folder of its own under TempBase(), removed with what it holds when it goes. The constructor
// throws std::runtime_error with the reason when the folder cannot be made, which fails the test.
class PrivateDir {
 public:
  explicit PrivateDir(const std::string& prefix);
  ~PrivateDir();
  PrivateDir(const PrivateDir&) = delete;
  PrivateDir& operator=(const PrivateDir&) = delete;

  const std::string& Dir() const { return m_dir; }
  std::string Path(const std::string& name) const { return m_dir + "/" + name; }
  // Opens `name` in this folder for reading and writing (a capture file, say); throws with the
  // reason when it cannot.
  std::FILE* OpenFile(const std::string& name) const;

 private:
  std::string m_dir;
};

// A QTemporaryDir under TempBase(), named after the program, that is never used unmade: its path
// would be empty, so that "path() + name" names a file at the root and QDir(path()) is the current
// folder. Throws std::runtime_error with the reason instead.
class TempDir : public QTemporaryDir {
 public:
  TempDir();
};

// For benchmarks, which have no test to fail: the folder, or the program ends with the reason.
std::unique_ptr<PrivateDir> PrivateDirOrExit(const char* program, const std::string& prefix);

}  // namespace qortest
