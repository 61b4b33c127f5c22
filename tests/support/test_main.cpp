// Entry point of every test program: each process gets folders of its own for settings, caches,
// data and runtime files (CTest runs the cases of one program in parallel processes, and a
// developer runs a whole program by hand), removed when it ends, and the offscreen platform.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "test_folders.h"

namespace {
std::string g_settingsDir;

void removeSettings() {
  std::error_code ec;
  std::filesystem::remove_all(g_settingsDir, ec);
}

// The variables through which Qt, the suite, the OpenCL driver and the font and shader caches
// find the user's folders, with the values this process gives them.
std::vector<std::pair<std::string, std::string>> g_ownFolders;

// Every test starts from the process's own folders: one that pointed a variable at a folder of
// its own, since removed, and left it there would send the tests after it to write there.
class OwnFoldersEachTest : public testing::EmptyTestEventListener {
  void OnTestEnd(const testing::TestInfo&) override {
    for (const auto& [name, value] : g_ownFolders) {
      if (value.empty())
        unsetenv(name.c_str());
      else
        setenv(name.c_str(), value.c_str(), 1);
    }
  }
};

// Makes g_settingsDir/<name> (mode 0700: the runtime folder must be private) and points the
// variable at it; false when it cannot be made.
bool ownFolder(const char* variable, const char* name) {
  const std::string path = g_settingsDir + "/" + name;
  if (mkdir(path.c_str(), 0700) != 0) return false;
  setenv(variable, path.c_str(), 1);
  return true;
}

// The variables restored after every test, with the values they hold once main has set them.
void keepOwnFolders(const char* name) {
  const char* value = std::getenv(name);
  g_ownFolders.emplace_back(name, value ? value : "");
}
}  // namespace

int main(int argc, char** argv) {
  // Without a settings folder of its own a test would read and write the user's settings:
  // no test runs then.
  const std::string root = QOR_TEST_SETTINGS_ROOT;
  std::error_code ec;
  std::filesystem::create_directories(root, ec);
  std::string why;
  if (ec)
    why = "cannot make " + root + ": " + ec.message();
  else
    g_settingsDir = qortest::MakePrivateDir(root, "run", &why);
  if (g_settingsDir.empty()) {
    std::fprintf(stderr, "%s: no settings folder of its own, so no test runs: %s\n", argv[0], why.c_str());
    return EXIT_FAILURE;
  }
  std::atexit(removeSettings);
  setenv("APPDATA", g_settingsDir.c_str(), 1);
  // Qt's file dialogs and default settings, its shader cache and runtime folder, the font and
  // Mesa caches: otherwise in the user's home and in the temporary folder.
  for (const auto& [variable, name] : {std::pair{"XDG_CONFIG_HOME", "config"}, {"XDG_CACHE_HOME", "cache"},
                                       {"XDG_DATA_HOME", "data"}, {"XDG_STATE_HOME", "state"},
                                       {"XDG_RUNTIME_DIR", "runtime"}}) {
    if (!ownFolder(variable, name)) {
      std::fprintf(stderr, "%s: cannot make %s/%s, so no test runs\n", argv[0], g_settingsDir.c_str(), name);
      return EXIT_FAILURE;
    }
    keepOwnFolders(variable);
  }
  // The OpenCL driver's compiled kernels are shared by the suite's processes in the build tree,
  // which spares every process compiling them again.
  setenv("POCL_CACHE_DIR", QOR_TEST_CACHE_ROOT "/pocl", 1);
  for (const char* name : {"APPDATA", "POCL_CACHE_DIR", "HOME", "TMPDIR"}) keepOwnFolders(name);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  testing::InitGoogleTest(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new OwnFoldersEachTest);
  return RUN_ALL_TESTS();
}
