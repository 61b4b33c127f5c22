// Second process of the archive-attribute tests.
//   qor_archive_probe get FILE             prints the attributes of FILE in hex
//   qor_archive_probe set FILE HEX         sets the attributes; exit code 1 when refused
//   qor_archive_probe viewer FILE OUTDIR POLL_MS IDLE_MS [DELAY_MS]
//       the field viewer's side of the frame handshake: every POLL_MS, when FILE exists and its
//       archive attribute is clear, copy it whole to OUTDIR/frame_NNNNN and set the attribute
//       again. Ends when OUTDIR/stop exists or nothing came for IDLE_MS; starts after DELAY_MS.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "file_attributes.h"

namespace {

bool ReadWhole(const char* path, std::vector<char>& data) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  data.clear();
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) data.insert(data.end(), buffer, buffer + n);
  std::fclose(f);
  return true;
}

int Viewer(const char* file, const std::string& outDir, int pollMs, int idleMs, int delayMs) {
  using Clock = std::chrono::steady_clock;
  std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
  int count = 0;
  auto last = Clock::now();
  const std::string stop = outDir + "/stop";
  std::vector<char> data;
  for (;;) {
    DWORD a = GetFileAttributesA(file);
    if (a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_ARCHIVE) && ReadWhole(file, data)) {
      char name[64];
      std::snprintf(name, sizeof name, "/frame_%05d", count++);
      const std::string out = outDir + name;
      FILE* f = std::fopen((out + ".part").c_str(), "wb");
      if (!f) return 3;
      std::fwrite(data.data(), 1, data.size(), f);
      std::fclose(f);
      std::rename((out + ".part").c_str(), out.c_str());
      SetFileAttributesA(file, FILE_ATTRIBUTE_ARCHIVE);
      last = Clock::now();
      continue;
    }
    if (access(stop.c_str(), F_OK) == 0) return 0;
    if (Clock::now() - last > std::chrono::milliseconds(idleMs)) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "get") == 0) {
    std::printf("%x\n", (unsigned)GetFileAttributesA(argv[2]));
    return 0;
  }
  if (argc == 4 && std::strcmp(argv[1], "set") == 0)
    return SetFileAttributesA(argv[2], (DWORD)std::strtoul(argv[3], nullptr, 16)) ? 0 : 1;
  if (argc >= 6 && std::strcmp(argv[1], "viewer") == 0)
    return Viewer(argv[2], argv[3], std::atoi(argv[4]), std::atoi(argv[5]), argc > 6 ? std::atoi(argv[6]) : 0);
  return 2;
}
