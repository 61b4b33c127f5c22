// Entry point of every test program: each process gets a settings folder of its own
// (CTest runs the cases of one program in parallel processes) and the offscreen platform.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {
std::string g_settingsDir;

void removeSettings() {
  if (!g_settingsDir.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(g_settingsDir, ec);
  }
}
}  // namespace

int main(int argc, char** argv) {
  std::string root = QOR_TEST_SETTINGS_ROOT;
  std::filesystem::create_directories(root);
  std::string pattern = root + "/run-XXXXXX";
  if (char* made = mkdtemp(pattern.data())) {
    g_settingsDir = made;
    setenv("APPDATA", made, 1);
    std::atexit(removeSettings);
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
