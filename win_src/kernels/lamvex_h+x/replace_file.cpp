#include "replace_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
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
std::atomic<long long> g_attempts{0};

int Attempts(int wanted) {
  int cap = g_maxAttempts.load();
  return (cap > 0 && cap < wanted) ? cap : wanted;
}

void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(g_pauseMs.load())); }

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
  if (m_sTarget.empty()) return false;
  attempts = Attempts(attempts);
  for (int i = 0; i < attempts; ++i) {
    std::string name = m_sTarget + ".XXXXXX";
    errno = 0;
    g_attempts.fetch_add(1, std::memory_order_relaxed);
    int fd = mkstemp(name.data());
    if (fd >= 0) {
      m_pFile = fdopen(fd, "wb");
      if (m_pFile) {
        m_sTemp = name;
        return true;
      }
      m_nError = errno;
      close(fd);
      unlink(name.c_str());
    } else {
      m_nError = errno;
    }
    if (!QorOpenFailureMayPass(m_nError)) break;
    if (i + 1 < attempts) Pause();
  }
  return false;
}

bool CQorReplaceFile::Write(const void* data, size_t size) {
  if (!m_pFile || m_bFailed) return false;
  if (size && std::fwrite(data, 1, size, m_pFile) != size) m_bFailed = true;
  return !m_bFailed;
}

bool CQorReplaceFile::Commit() {
  if (!m_pFile) return false;
  bool ok = !m_bFailed && std::fflush(m_pFile) == 0 && !std::ferror(m_pFile);
  // The temporary file gets the permissions a plain new file would have.
  mode_t mask = umask(0);
  umask(mask);
  fchmod(fileno(m_pFile), 0666 & ~mask);
  ok = (std::fclose(m_pFile) == 0) && ok;
  m_pFile = nullptr;
  if (ok && std::rename(m_sTemp.c_str(), m_sTarget.c_str()) == 0) {
    m_sTemp.clear();
    return true;
  }
  m_bFailed = true;
  Abandon();
  return false;
}

void CQorReplaceFile::Abandon() {
  if (m_pFile) std::fclose(m_pFile);
  m_pFile = nullptr;
  if (!m_sTemp.empty()) unlink(m_sTemp.c_str());
  m_sTemp.clear();
}
