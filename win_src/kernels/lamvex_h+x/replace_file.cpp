#include "replace_file.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

}  // namespace

bool QorOpenFailureMayPass(int code) {
  return code == EBUSY || code == ETXTBSY || code == EAGAIN || code == EINTR || code == EMFILE || code == ENFILE;
}

long long QorOpenAttempts() { return g_attempts.load(); }

void QorSetOpenRetryForTest(int pauseMs, int maxAttempts) {
  g_pauseMs.store(pauseMs < 0 ? 0 : pauseMs);
  g_maxAttempts.store(maxAttempts < 0 ? 0 : maxAttempts);
}

FILE* QorOpenRetry(const char* path, long long maxBytes, int attempts, int* error, std::string* reason) {
  attempts = Attempts(attempts);
  int code = 0;
  for (int i = 0; i < attempts; ++i) {
    g_attempts.fetch_add(1, std::memory_order_relaxed);
    QorFileRefusal refusal = kQorFileOpened;
    if (FILE* f = QorOpenRegularStream(path, maxBytes, reason, &refusal)) return f;
    code = refusal == kQorFileNotOpened ? errno : EINVAL;  // a device, over its bound, out of the task folder
    if (!QorOpenFailureMayPass(code)) break;
    if (i + 1 < attempts) Pause();
  }
  if (error) *error = code;
  return nullptr;
}

CQorReplaceFile::~CQorReplaceFile() { Abandon(); }

bool CQorReplaceFile::Open(const char* path, int attempts) {
  Abandon();
  m_bFailed = false;
  m_nError = 0;
  m_sReason.clear();
  attempts = Attempts(attempts);
  for (int i = 0; i < attempts; ++i) {
    g_attempts.fetch_add(1, std::memory_order_relaxed);
    QorFileRefusal refusal = kQorFileOpened;
    m_writer.CleanOncePerProcess(true);
    m_writer.TargetChecked(m_bTargetChecked);
    m_writer.LinkOnCommit(m_bLink);
    if (m_writer.Open(path, &m_sReason, &refusal)) {
      m_writer.ExchangeOnCommit(true);
      return true;
    }
    const int code = errno;
    // A link, a device, a read-only file or a name too long stays what it is: only a failure of
    // the system can pass.
    m_nError = refusal == kQorFileNotWritten                                       ? m_writer.SystemError()
               : refusal == kQorFileIsLink                                         ? ELOOP
               : refusal == kQorFileNotRegular || refusal == kQorFileReadOnly || refusal == kQorFileOutside
                   ? EINVAL
               : code == ENAMETOOLONG                                              ? ENAMETOOLONG
                                                                                  : ENOENT;
    if (refusal != kQorFileNotWritten || !QorOpenFailureMayPass(m_nError)) break;
    if (i + 1 < attempts) Pause();
  }
  return false;
}

bool CQorReplaceFile::Flush() {
  if (!m_sBuffer.empty() && !m_writer.Write(m_sBuffer.data(), m_sBuffer.size())) m_bFailed = true;
  m_sBuffer.clear();
  return !m_bFailed;
}

bool CQorReplaceFile::Write(const void* data, size_t size) {
  if (m_writer.Fd() < 0 || m_bFailed) return false;
  if (m_sBuffer.empty() && size >= kDirectBytes) {
    if (!m_writer.Write(data, size)) m_bFailed = true;
    return !m_bFailed;
  }
  m_sBuffer.append(static_cast<const char*>(data), size);
  return m_sBuffer.size() < kCollectBytes || Flush();
}

bool CQorReplaceFile::Finish() {
  if (m_bFinished) return true;
  if (m_writer.Fd() < 0 || !Flush() || !m_writer.Finish(&m_sReason)) {
    // A refused write says why (a full disk) as a refused open does.
    if (m_sReason.empty() && m_writer.SystemError()) m_sReason = std::strerror(m_writer.SystemError());
    m_bFailed = true;
    Abandon();
    return false;
  }
  m_bFinished = true;
  return true;
}

bool CQorReplaceFile::Commit() {
  if (Finish() && m_writer.Commit(&m_sReason)) {
    m_bFinished = false;
    return true;
  }
  m_bFailed = true;
  Abandon();
  return false;
}

void CQorReplaceFile::Abandon() {
  m_writer.Abandon();
  m_bFinished = false;
  std::string().swap(m_sBuffer);
}
