// Entry point of every test program: each process gets a settings folder of its own
// (CTest runs the cases of one program in parallel processes) and the offscreen platform.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "test_folders.h"

namespace {
std::string g_settingsDir;

void removeSettings() {
  std::error_code ec;
  std::filesystem::remove_all(g_settingsDir, ec);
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
  setenv("APPDATA", g_settingsDir.c_str(), 1);
  std::atexit(removeSettings);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
