#include "tfile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "task_values.h"

namespace {

struct OutTSlot {
  std::string name;  // empty: free
  FILE* stream = nullptr;
};

OutTSlot s_aOutT[16];
std::mutex s_mxOutT;
int g_waitLimitMs = 20000;

// Writing is denied to other openers by an exclusive lock on the open file; a second open of
// the same file, in this process or another, sees it as busy.
FILE* OpenDenyWrite(const char* path, const char* mode, int* error) {
  bool append = mode && mode[0] == 'a';
  int fd = ::open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    *error = errno;
    return nullptr;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    *error = EBUSY;
    ::close(fd);
    return nullptr;
  }
  if (!append && ::ftruncate(fd, 0) != 0) {
    *error = errno;
    ::close(fd);
    return nullptr;
  }
  if (append) ::lseek(fd, 0, SEEK_END);
  FILE* f = ::fdopen(fd, append ? "a" : "w");
  if (!f) {
    *error = errno;
    ::close(fd);
  }
  return f;
}

}  // namespace

void QorOutTSetWaitLimitForTest(int ms) { g_waitLimitMs = ms; }

FILE* QorFopenWait(const char* path, const char* mode, int deny, int* error) {
  auto start = std::chrono::steady_clock::now();
  for (;;) {
    int code = 0;
    FILE* f = nullptr;
    if (deny) {
      f = OpenDenyWrite(path, mode, &code);
    } else {
      f = std::fopen(path, mode);
      if (!f) code = errno;
    }
    if (f) return f;
    if (error) *error = code;
    auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    if (!(code == EACCES || code == EBUSY) || waited.count() >= g_waitLimitMs) return nullptr;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

CString QorOpenFailText(const char* path, int error) {
  const char* p = path ? path : "";
  int len = (int)std::strlen(p);
  if (len >= 260) return QorFormat("Can't open file %s: the path is %d characters long, at most 259 are supported", p, len);
  if (error == ENOENT) return QorFormat("Can't open file %s: no such folder", p);
  if (error == EACCES || error == EBUSY)
    return QorFormat(
        "Can't open file %s: the file is used by another program (another calculation with the same FILE?) or is "
        "read-only",
        p);
  return QorFormat("Can't open file %s: %s", p, std::strerror(error));
}

FILE* QorOutTOpen(const char* name, const char* mode, CString& text) {
  QorOutTClose(name);
  int code = 0;
  FILE* f = nullptr;
  if (name && std::strlen(name) < 260) f = QorFopenWait(name, mode, 1, &code);
  if (!f) {
    text = QorOpenFailText(name, code);
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(s_mxOutT);
  for (OutTSlot& s : s_aOutT) {
    if (!s.name.empty()) continue;
    s.name = name;
    s.stream = f;
    return f;
  }
  std::fclose(f);
  text = QorFormat("Can't open file %s: too many calculations at once", name);
  return nullptr;
}

FILE* QorOutTGet(const char* name) {
  if (!name) return nullptr;
  std::lock_guard<std::mutex> lock(s_mxOutT);
  for (OutTSlot& s : s_aOutT)
    if (!s.name.empty() && s.name == name) return s.stream;
  return nullptr;
}

int QorOutTFlush(const char* name) {
  FILE* f = QorOutTGet(name);
  return f ? std::fflush(f) : 0;
}

void QorOutTClose(const char* name) {
  if (!name) return;
  std::lock_guard<std::mutex> lock(s_mxOutT);
  for (OutTSlot& s : s_aOutT) {
    if (s.name.empty() || s.name != name) continue;
    if (s.stream) std::fclose(s.stream);
    s.stream = nullptr;
    s.name.clear();
  }
}
