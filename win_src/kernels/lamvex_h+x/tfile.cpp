#include "tfile.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "task_values.h"
#include "user_file.h"

namespace {

struct OutTSlot {
  std::string name;  // empty: free
  FILE* stream = nullptr;
};

OutTSlot s_aOutT[16];
std::mutex s_mxOutT;
int g_waitLimitMs = 20000;

// The system's code for a refusal of the file module: a link or a device or a read-only file or a
// name out of the task folder is no file in use, so it is refused at once with the module's
// reason; others keep `other`.
int RefusalCode(QorFileRefusal refusal, int other) {
  if (refusal == kQorFileIsLink) return ELOOP;
  if (refusal == kQorFileNotRegular || refusal == kQorFileReadOnly || refusal == kQorFileOutside) return EINVAL;
  return other;
}

}  // namespace

void QorOutTSetWaitLimitForTest(int ms) { g_waitLimitMs = ms; }

FILE* QorFopenWait(const char* path, const char* mode, int deny, int* error, std::string* reason) {
  auto start = std::chrono::steady_clock::now();
  const bool append = mode && mode[0] == 'a';
  for (;;) {
    QorFileRefusal refusal = kQorFileOpened;
    // The file is written in place across the steps; the lock denies writing to other openers,
    // so a second open of the same file, in this process or another, sees it as busy.
    FILE* f = QorOpenUserFileInPlace(path, append, deny != 0, reason, &refusal);
    if (f) return f;
    const int code = RefusalCode(refusal, errno);
    if (error) *error = code;
    auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    if (!(code == EACCES || code == EBUSY) || waited.count() >= g_waitLimitMs) return nullptr;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

CString QorOpenFailText(const char* path, int error, const std::string& reason) {
  const char* p = path ? path : "";
  int len = (int)std::strlen(p);
  if (len >= 260) return QorFormat("Can't open file %s: the path is %d characters long, at most 259 are supported", p, len);
  // A link or a device under the name: the refusal says what it is.
  if ((error == ELOOP || error == EINVAL) && !reason.empty())
    return QorFormat("Can't open file %s: %s", p, reason.c_str());
  if (error == ENOENT) return QorFormat("Can't open file %s: no such folder", p);
  if (error == EACCES || error == EBUSY)
    return QorFormat(
        "Can't open file %s: the file is used by another program (another calculation with the same FILE?) or is "
        "read-only",
        p);
  return QorFormat("Can't open file %s: %s", p, std::strerror(error));
}

bool QorOldOutputRemovable(const char* path, CString& text) {
  std::string why;
  QorFileRefusal refusal = kQorFileOpened;
  if (QorUserFileWritable(path, &why, &refusal)) return true;
  text = QorOpenFailText(path, RefusalCode(refusal, EINVAL), why);
  return false;
}

FILE* QorOutTOpen(const char* name, const char* mode, CString& text) {
  QorOutTClose(name);
  int code = 0;
  std::string reason;
  FILE* f = nullptr;
  if (name && std::strlen(name) < 260) f = QorFopenWait(name, mode, 1, &code, &reason);
  if (!f) {
    text = QorOpenFailText(name, code, reason);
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
