// The tests' own folders: one that cannot be made fails the test with the reason, and a test
// writes and removes nothing outside the folder it made.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

#include "task_files.h"
#include "test_folders.h"

namespace {

// $TMPDIR for the life of the object.
class TempBaseAt {
 public:
  explicit TempBaseAt(const std::string& base) {
    if (const char* old = std::getenv("TMPDIR")) m_old = old, m_had = true;
    setenv("TMPDIR", base.c_str(), 1);
  }
  ~TempBaseAt() {
    if (m_had)
      setenv("TMPDIR", m_old.c_str(), 1);
    else
      unsetenv("TMPDIR");
  }

 private:
  std::string m_old;
  bool m_had = false;
};

// Every path under `dir` with the bytes of each file.
std::string Contents(const std::string& dir) {
  if (!std::filesystem::exists(dir)) return "(no folder)";
  std::string text;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    text += e.path().string() + "\n";
    if (e.is_regular_file()) text += TaskFolder::Read(e.path().string()) + "\n";
  }
  return text;
}

// The test's own folder with a user's files in it, made and removed without the classes under
// test, so that a fault of theirs cannot reach past it.
struct OwnFolder {
  std::string dir;
  OwnFolder() {
    std::string why;
    dir = qortest::MakePrivateDir(qortest::TempBase(), "qor_test", &why);
    if (dir.empty()) throw std::runtime_error(why);
    TaskFolder::Write0(Path("notes.txt"), "measured 3.2 dB at 10 GHz\n");
    mkdir(Path("my-work").c_str(), 0700);
    TaskFolder::Write0(Path("my-work/thesis.txt"), "Chapter 1\n");
  }
  ~OwnFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  std::string Path(const std::string& name) const { return dir + "/" + name; }
};

TEST(TestFolders, AFolderThatCannotBeMadeFailsWithTheReasonAndTouchesNothing) {
  OwnFolder own;
  const std::string before = Contents(own.dir);
  struct Base {
    const char* name;
    int error;
  };
  // A base that is a file, and one that does not exist; as root a folder without write bits
  // would still take a new folder.
  const Base bases[] = {{"notes.txt", ENOTDIR}, {"gone", ENOENT}};
  // Made with new and never deleted: a folder handed out in spite of the failure is not removed.
  const std::pair<const char*, std::function<void()>> makers[] = {
      {"TaskFolder", [] { new TaskFolder(); }},
      {"PrivateDir", [] { new qortest::PrivateDir("qor_test"); }},
      {"TempDir", [] { new qortest::TempDir(); }},
  };
  for (const Base& b : bases) {
    for (const auto& [name, make] : makers) {
      SCOPED_TRACE(std::string(name) + " under " + b.name);
      TempBaseAt at(own.Path(b.name));
      try {
        make();
        ADD_FAILURE() << "a folder was handed out";
      } catch (const std::runtime_error& e) {
        const std::string why = e.what();
        EXPECT_NE(why.find(own.Path(b.name)), std::string::npos) << why;
        EXPECT_NE(why.find(std::strerror(b.error)), std::string::npos) << why;
      }
      EXPECT_EQ(Contents(own.dir), before);
    }
  }
}

TEST(TestFolders, RemovesOnlyTheFolderItMade) {
  OwnFolder own;
  const std::string before = Contents(own.dir);
  TempBaseAt at(own.dir);
  std::string made;
  {
    TaskFolder inner;
    made = inner.Dir();
    EXPECT_EQ(std::filesystem::path(made).parent_path(), std::filesystem::path(own.dir));
    mkdir(inner.Path("sub").c_str(), 0700);
    inner.Write("sub/res.t", "1 2 3\n");
  }
  EXPECT_FALSE(TaskFolder::Exists(made));
  EXPECT_EQ(Contents(own.dir), before);
}

}  // namespace
