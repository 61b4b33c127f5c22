// Helper program of the window-layer tests.
//   qor_launch_probe OUT ARG...         writes its working folder and arguments to OUT, one a line
//   qor_launch_probe --profile APP PREFIX COUNT   writes COUNT profile keys of application APP
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "win_app.h"

int main(int argc, char** argv) {
  if (argc >= 5 && std::strcmp(argv[1], "--profile") == 0) {
    CWinApp::SetAppName(argv[2]);
    const int count = std::atoi(argv[4]);
    for (int i = 0; i < count; ++i) {
      char key[64];
      std::snprintf(key, sizeof key, "%s%03d", argv[3], i);
      AfxGetApp()->WriteProfileStringA("Probe", key, std::string(200, 'x').c_str());
    }
    return 0;
  }
  if (argc < 2) return 2;
  const std::string out = argv[1];
  const std::string tmp = out + ".part";
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) return 3;
  char cwd[4096] = {0};
  if (!getcwd(cwd, sizeof cwd)) cwd[0] = 0;
  std::fprintf(f, "%s\n", cwd);
  const char* marker = std::getenv("QOR_PROBE_MARK");
  std::fprintf(f, "%s\n", marker ? marker : "");
  for (int i = 2; i < argc; ++i) std::fprintf(f, "%s\n", argv[i]);
  std::fclose(f);
  return std::rename(tmp.c_str(), out.c_str()) == 0 ? 0 : 4;
}
