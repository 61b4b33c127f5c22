#include "replace_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

// "QOR_TEST_OPEN_PAUSE_MS" stretches the pause for tests that run a whole kernel: a retry that
// should not happen then shows as a run that does not end.
int FirstPauseMs() {
  const char* v = std::getenv("QOR_TEST_OPEN_PAUSE_MS");
  const long ms = v ? std::strtol(v, nullptr, 10) : 0;
  return ms > 0 && ms <= 3600000 ? (int)ms : 10;
}

std::atomic<int> g_pauseMs{FirstPauseMs()};
std::atomic<int> g_maxAttempts{0};
std::atomic<unsigned long> g_nextTemp{0};
// Text gathered before it is written; a block of text at least kDirectBytes long that finds
// nothing gathered is written at once, without a copy (a whole field frame).
constexpr size_t kCollectBytes = (size_t)8 << 20;
constexpr size_t kDirectBytes = (size_t)64 << 10;
std::atomic<long long> g_attempts{0};

int Attempts(int wanted) {
  int cap = g_maxAttempts.load();
  return (cap > 0 && cap < wanted) ? cap : wanted;
}

void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(g_pauseMs.load())); }

unsigned long OwnPid() {
  static const unsigned long pid = (unsigned long)getpid();
  return pid;
}

// Puts the written file in place of the target in one step, so a reader opens either the old
// or the new file. Where it can, the two names are exchanged and the old file deleted under
// the temporary name: renaming over an existing file makes the file system push the new file
// to the disk at once (its guard for programs that replace files without syncing them), which
// a frame rewritten at every time step cannot afford; the data of a deleted frame never has to
// reach the disk.
bool PutInPlace(const std::string& temp, const std::string& target) {
  if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
    unlink(temp.c_str());
    return true;
  }
  return std::rename(temp.c_str(), target.c_str()) == 0;
}

}  // namespace

bool QorOpenFailureMayPass(int code) {
  return code == EBUSY || code == ETXTBSY || code == EAGAIN || code == EINTR || code == EMFILE || code == ENFILE;
}

long long QorOpenAttempts() { return g_attempts.load(); }

void QorSetOpenRetryForTest(int pauseMs, int maxAttempts) {
  g_pauseMs.store(pauseMs < 0 ? 0 : pauseMs);
  g_maxAttempts.store(maxAttempts < 0 ? 0 : maxAttempts);
}

FILE* QorFopenRetry(const char* path, const char* mode, int attempts, int* error) {
  attempts = Attempts(attempts);
  int code = 0;
  for (int i = 0; i < attempts; ++i) {
    errno = 0;
    g_attempts.fetch_add(1, std::memory_order_relaxed);
    if (FILE* f = std::fopen(path, mode)) return f;
    code = errno;
    if (!QorOpenFailureMayPass(code)) break;
    if (i + 1 < attempts) Pause();
  }
  if (error) *error = code;
  return nullptr;
}

CQorReplaceFile::~CQorReplaceFile() { Abandon(); }

bool CQorReplaceFile::Open(const char* path, int attempts) {
  Abandon();
  m_sTarget = path ? path : "";
  m_bFailed = false;
  m_nError = 0;
  m_sBuffer.clear();
  if (m_sTarget.empty()) return false;
  attempts = Attempts(attempts);
  for (int i = 0; i < attempts; ++i) {
    // A name of this process that no other writer uses; a name left over by an earlier
    // process with the same number is simply skipped.
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, ".%lx.%lx~", OwnPid(), (unsigned long)g_nextTemp.fetch_add(1));
    const std::string name = m_sTarget + suffix;
    errno = 0;
    g_attempts.fetch_add(1, std::memory_order_relaxed);
    // 0666 and the umask: the permissions of a plain new file, with no change afterwards.
    m_nFd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (m_nFd >= 0) {
      m_sTemp = name;
      return true;
    }
    m_nError = errno;
    if (m_nError == EEXIST) continue;
    if (!QorOpenFailureMayPass(m_nError)) break;
    if (i + 1 < attempts) Pause();
  }
  return false;
}

bool CQorReplaceFile::Flush() {
  WriteAll(m_sBuffer.data(), m_sBuffer.size());
  m_sBuffer.clear();
  return !m_bFailed;
}

bool CQorReplaceFile::WriteAll(const char* p, size_t left) {
  while (left > 0 && !m_bFailed) {
    ssize_t n = write(m_nFd, p, left);
    if (n > 0) {
      p += n;
      left -= (size_t)n;
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      m_bFailed = true;
    }
  }
  return !m_bFailed;
}

bool CQorReplaceFile::Write(const void* data, size_t size) {
  if (m_nFd < 0 || m_bFailed) return false;
  if (m_sBuffer.empty() && size >= kDirectBytes) return WriteAll(static_cast<const char*>(data), size);
  m_sBuffer.append(static_cast<const char*>(data), size);
  return m_sBuffer.size() < kCollectBytes || Flush();
}

bool CQorReplaceFile::Commit() {
  if (m_nFd < 0) return false;
  bool ok = Flush();
  ok = (close(m_nFd) == 0) && ok;
  m_nFd = -1;
  if (ok && PutInPlace(m_sTemp, m_sTarget)) {
    m_sTemp.clear();
    return true;
  }
  m_bFailed = true;
  Abandon();
  return false;
}

void CQorReplaceFile::Abandon() {
  if (m_nFd >= 0) close(m_nFd);
  m_nFd = -1;
  if (!m_sTemp.empty()) unlink(m_sTemp.c_str());
  m_sTemp.clear();
  std::string().swap(m_sBuffer);
}
