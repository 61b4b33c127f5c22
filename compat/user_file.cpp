#include "user_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace {

constexpr const char* kNotRegular = "not a regular file but a device, a pipe or a folder";
constexpr const char* kReadOnly = "the file is read-only";

bool refuse(QorFileRefusal why, const std::string& text, std::string* reason, QorFileRefusal* refusal) {
  const int error = errno;  // kept for callers that retry by the system's code
  if (reason) *reason = text;
  errno = error;
  if (refusal) *refusal = why;
  return false;
}

// Opens without waiting (a pipe without a writer would hold the open) and keeps the descriptor
// only for a regular file within the reported size; then back to blocking mode, which is what
// readers of a regular file expect.
int openRegular(const char* path, long long maxBytes, std::string* reason, QorFileRefusal* refusal) {
  if (refusal) *refusal = kQorFileOpened;
  if (!path || !path[0]) return refuse(kQorFileNotOpened, std::strerror(ENOENT), reason, refusal), -1;
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return refuse(kQorFileNotOpened, std::strerror(errno), reason, refusal), -1;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return refuse(kQorFileNotRegular, kNotRegular, reason, refusal), -1;
  }
  if (maxBytes >= 0 && (long long)st.st_size > maxBytes) {
    ::close(fd);
    return refuse(kQorFileTooLarge, QorFileBoundText(maxBytes), reason, refusal), -1;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

std::atomic<long long> g_bytesReadInAll{0};

// The size of a read that may cross the bound: up to one byte past it, so that a file of exactly
// the bound reads whole and a longer one is seen to be longer, rounded up to whole 8-byte words
// because some /proc files (pagemap) refuse a read that is not.
size_t boundedRequest(size_t want, long long left) {
  const long long words = (left + 7) & ~7LL;
  return (long long)want > words ? (size_t)words : want;
}

// A stream's own count of the bytes it has handed out; the bound is checked against it, never
// against the size the system reports.
struct Counted {
  int fd = -1;
  long long bound = -1;
  long long pos = 0;   // where the next read starts: the bound is on the furthest byte reached
  long long read = 0;  // bytes read in all
  bool over = false;
  int error = 0;
};

std::mutex g_streamsMutex;
std::unordered_map<FILE*, Counted*>& streams() {
  static std::unordered_map<FILE*, Counted*> map;
  return map;
}

Counted* counted(FILE* f) {
  std::lock_guard<std::mutex> lock(g_streamsMutex);
  auto it = streams().find(f);
  return it == streams().end() ? nullptr : it->second;
}

ssize_t countedRead(void* cookie, char* buf, size_t size) {
  auto* c = static_cast<Counted*>(cookie);
  if (c->bound >= 0) {
    const long long left = c->bound + 1 - c->pos;
    if (left <= 0) {
      c->over = true;
      errno = EFBIG;
      return -1;
    }
    size = boundedRequest(size, left);
  }
  ssize_t n;
  do n = ::read(c->fd, buf, size);
  while (n < 0 && errno == EINTR);
  if (n < 0) {
    c->error = errno;
    return -1;
  }
  c->read += n;
  c->pos += n;
  g_bytesReadInAll.fetch_add(n, std::memory_order_relaxed);
  if (c->bound >= 0 && c->pos > c->bound) {
    c->over = true;
    errno = EFBIG;
    return -1;
  }
  return n;
}

int countedSeek(void* cookie, off64_t* pos, int whence) {
  auto* c = static_cast<Counted*>(cookie);
  const off64_t at = ::lseek64(c->fd, *pos, whence);
  if (at < 0) return -1;
  *pos = at;
  c->pos = at;
  return 0;
}

int countedClose(void* cookie) {
  auto* c = static_cast<Counted*>(cookie);
  {
    std::lock_guard<std::mutex> lock(g_streamsMutex);
    for (auto it = streams().begin(); it != streams().end(); ++it)
      if (it->second == c) {
        streams().erase(it);
        break;
      }
  }
  const int rc = ::close(c->fd);
  delete c;
  return rc;
}

std::string dirOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The folder part with its slash (empty for a bare name) and the name itself.
std::string folderPart(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}
std::string namePart(const std::string& path) { return path.substr(folderPart(path).size()); }

std::atomic<unsigned long> g_nextTemp{0};
void (*g_stepHook)() = nullptr;

std::mutex g_cleanedMutex;
std::unordered_set<std::string>& cleanedTargets() {
  static std::unordered_set<std::string> set;
  return set;
}

// A temporary name is the target's name, the writer's process id and a counter: ".<pid>.<n>~"
// in hex. A long target name is cut to leave room for them, so the temporary name stays within
// what the file system allows; the cut never splits a UTF-8 character.
std::string tempSuffix(unsigned long pid, unsigned long n) {
  char suffix[48];
  std::snprintf(suffix, sizeof suffix, ".%lx.%lx~", pid, n);
  return suffix;
}

std::string fitStem(const std::string& name, size_t suffixLength) {
  if (name.size() + suffixLength <= NAME_MAX) return name;
  size_t n = NAME_MAX > suffixLength ? NAME_MAX - suffixLength : 0;
  while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) --n;
  return name.substr(0, n);
}

// The process id of `entry` when it is a temporary name that a writer of `name` makes; 0 when not.
unsigned long tempOwner(const std::string& entry, const std::string& name) {
  if (entry.size() < 5 || entry.back() != '~') return 0;
  const size_t dot2 = entry.rfind('.', entry.size() - 2);
  if (dot2 == std::string::npos || dot2 == 0) return 0;
  const size_t dot1 = entry.rfind('.', dot2 - 1);
  if (dot1 == std::string::npos) return 0;
  const std::string pidText = entry.substr(dot1 + 1, dot2 - dot1 - 1);
  const std::string countText = entry.substr(dot2 + 1, entry.size() - dot2 - 2);
  if (pidText.empty() || countText.empty() || pidText.size() > 8 || countText.size() > 16) return 0;
  const unsigned long pid = std::strtoul(pidText.c_str(), nullptr, 16);
  const unsigned long n = std::strtoul(countText.c_str(), nullptr, 16);
  const std::string suffix = tempSuffix(pid, n);
  // Only the exact form this module writes, and only for this target's name.
  if (entry.compare(dot1, std::string::npos, suffix) != 0) return 0;
  return entry.compare(0, dot1, fitStem(name, suffix.size())) == 0 ? pid : 0;
}

// A name the file system cannot hold, told before the system's plainer "File name too long":
// the longest component (a file or folder name) or the whole path.
bool nameTooLong(const char* path, std::string* text) {
  size_t longest = 0, length = 0;
  for (const char* p = path; *p; ++p) {
    length = *p == '/' ? 0 : length + 1;
    if (length > longest) longest = length;
  }
  const size_t whole = std::strlen(path);
  if (longest > NAME_MAX)
    *text = "the name is too long: a file or folder name of " + std::to_string(longest) + " bytes, at most " +
            std::to_string(NAME_MAX) + " are allowed";
  else if (whole >= PATH_MAX)
    *text = "the name is too long: a path of " + std::to_string(whole) + " bytes, at most " +
            std::to_string(PATH_MAX - 1) + " are allowed";
  else
    return false;
  return true;
}

// The refusal of a file written in place that has a second name.
std::string hardLinkText(nlink_t names) {
  return "a hard link (one of " + std::to_string((unsigned long long)names) +
         " names of the file): a file written in place would change under its other names too; remove the other "
         "names, or copy the folder without hard links (cp -r, not cp -al)";
}

// The write permission of an existing file: the owner's bit is what the user sets to protect a
// file and what the administrator is held to as well; other users ask the system.
bool readOnlyFor(const char* path, const struct stat& st) {
  if (!(st.st_mode & S_IWUSR)) return true;
  if (::geteuid() == 0) return false;
  return ::faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) != 0 && errno == EACCES;
}

}  // namespace

std::string QorFileBoundText(long long maxBytes) {
  const long long mb = (maxBytes + (1 << 20) - 1) >> 20;
  return "the file is larger than " + std::to_string(mb) + " MB";
}

FILE* QorOpenRegularStream(const char* path, long long maxBytes, std::string* reason, QorFileRefusal* refusal) {
  const int fd = openRegular(path, maxBytes, reason, refusal);
  if (fd < 0) return nullptr;
  auto* c = new Counted;
  c->fd = fd;
  c->bound = maxBytes;
  const cookie_io_functions_t io = {countedRead, nullptr, countedSeek, countedClose};
  FILE* f = ::fopencookie(c, "rb", io);
  if (!f) {
    const int error = errno;
    ::close(fd);
    delete c;
    refuse(kQorFileNotOpened, std::strerror(error), reason, refusal);
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(g_streamsMutex);
  streams()[f] = c;
  return f;
}

bool QorUserFileOverBound(FILE* stream) {
  const Counted* c = counted(stream);
  return c && c->over;
}

std::string QorUserFileReadError(FILE* stream) {
  const Counted* c = counted(stream);
  if (c && c->over) return QorFileBoundText(c->bound);
  return std::strerror(c && c->error ? c->error : EIO);
}

long long QorUserFileBytesRead(FILE* stream) {
  const Counted* c = counted(stream);
  return c ? c->read : 0;
}

bool QorCheckUserFile(const char* path, long long maxBytes, std::string* reason, QorFileRefusal* refusal) {
  const int fd = openRegular(path, maxBytes, reason, refusal);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool QorReadUserFile(const char* path, long long maxBytes, std::string* bytes, std::string* reason,
                     QorFileRefusal* refusal) {
  const int fd = openRegular(path, maxBytes, reason, refusal);
  if (fd < 0) return false;
  std::string out;
  struct stat st;
  if (::fstat(fd, &st) == 0 && st.st_size > 0) out.reserve((size_t)st.st_size);
  char buf[1 << 16];
  bool ok = true;
  for (;;) {
    size_t want = sizeof buf;
    if (maxBytes >= 0) want = boundedRequest(want, maxBytes + 1 - (long long)out.size());
    const ssize_t n = ::read(fd, buf, want);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ok = refuse(kQorFileNotOpened, std::strerror(errno), reason, refusal);
      break;
    }
    if (n == 0) break;
    g_bytesReadInAll.fetch_add(n, std::memory_order_relaxed);
    out.append(buf, (size_t)n);
    if (maxBytes >= 0 && (long long)out.size() > maxBytes) {
      ok = refuse(kQorFileTooLarge, QorFileBoundText(maxBytes), reason, refusal);
      break;
    }
  }
  ::close(fd);
  if (ok && bytes) bytes->swap(out);
  return ok;
}

bool QorReadUserFile(const QString& path, qint64 maxBytes, QByteArray* bytes, QString* reason, QorFileRefusal* refusal) {
  std::string data, why;
  const bool ok = QorReadUserFile(QFile::encodeName(path).constData(), maxBytes, &data, &why, refusal);
  if (!ok && reason) *reason = QString::fromStdString(why);
  if (ok && bytes) *bytes = QByteArray(data.data(), (qsizetype)data.size());
  return ok;
}

QorUserFileDevice::~QorUserFileDevice() { close(); }

bool QorUserFileDevice::Open(const QString& path, qint64 maxBytes, std::string* reason, QorFileRefusal* refusal) {
  close();
  m_fd = openRegular(QFile::encodeName(path).constData(), maxBytes, reason, refusal);
  if (m_fd < 0) return false;
  m_path = path;
  m_bound = maxBytes;
  m_read = 0;
  m_over = false;
  return QIODevice::open(QIODevice::ReadOnly);
}

qint64 QorUserFileDevice::size() const {
  struct stat st;
  return m_fd >= 0 && ::fstat(m_fd, &st) == 0 ? (qint64)st.st_size : 0;
}

bool QorUserFileDevice::seek(qint64 pos) {
  if (m_fd < 0 || pos < 0 || ::lseek64(m_fd, pos, SEEK_SET) < 0) return false;
  return QIODevice::seek(pos);
}

void QorUserFileDevice::close() {
  if (isOpen()) QIODevice::close();
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
}

qint64 QorUserFileDevice::readData(char* data, qint64 maxSize) {
  if (m_fd < 0) return -1;
  // The bound is on the furthest byte reached, whatever seeks came before.
  const qint64 at = ::lseek64(m_fd, 0, SEEK_CUR);
  if (m_bound >= 0) {
    const qint64 left = m_bound + 1 - at;
    if (left <= 0) {
      m_over = true;
      setErrorString(QString::fromStdString(QorFileBoundText(m_bound)));
      return -1;
    }
    maxSize = (qint64)boundedRequest((size_t)maxSize, left);
  }
  ssize_t n;
  do n = ::read(m_fd, data, (size_t)maxSize);
  while (n < 0 && errno == EINTR);
  if (n < 0) {
    setErrorString(QString::fromLocal8Bit(std::strerror(errno)));
    return -1;
  }
  m_read += n;
  g_bytesReadInAll.fetch_add(n, std::memory_order_relaxed);
  if (m_bound >= 0 && at + n > m_bound) {
    m_over = true;
    setErrorString(QString::fromStdString(QorFileBoundText(m_bound)));
    return -1;
  }
  return n;
}

bool QorUserFileWritable(const char* path, std::string* reason, QorFileRefusal* refusal) {
  if (refusal) *refusal = kQorFileOpened;
  std::string where;
  if (QorUserFileLinkTarget(path, &where))
    return refuse(kQorFileIsLink, "a symbolic link to " + where + ": a file is never written through a link", reason,
                  refusal);
  if (path && nameTooLong(path, &where)) {
    errno = ENAMETOOLONG;
    return refuse(kQorFileNotOpened, where, reason, refusal);
  }
  struct stat st;
  if (!path || ::stat(path, &st) != 0) return true;
  if (!S_ISREG(st.st_mode)) return refuse(kQorFileNotRegular, kNotRegular, reason, refusal);
  if (readOnlyFor(path, st)) return refuse(kQorFileReadOnly, kReadOnly, reason, refusal);
  return true;
}

bool QorProcessGone(long pid) {
  if (pid <= 0 || pid > INT_MAX) return false;
  if (::kill((pid_t)pid, 0) == 0) return false;
  return errno == ESRCH;  // EPERM: it runs, under another user
}

int QorRemoveDeadTemporaries(const char* path) {
  if (!path || !path[0]) return 0;
  const std::string target = path, folder = folderPart(target), name = namePart(target);
  if (name.empty()) return 0;
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return 0;
  const unsigned long self = (unsigned long)::getpid();
  int removed = 0;
  while (const dirent* e = ::readdir(dir)) {
    const std::string entry = e->d_name;
    const unsigned long pid = tempOwner(entry, name);
    if (pid == 0 || pid == self || !QorProcessGone((long)pid)) continue;
    const std::string full = folder + entry;
    struct stat st;
    if (::lstat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(full.c_str()) == 0) ++removed;
  }
  ::closedir(dir);
  return removed;
}

void QorSetUserFileStepHookForTest(void (*hook)()) { g_stepHook = hook; }

QorUserFileWriter::~QorUserFileWriter() { Abandon(); }

bool QorUserFileWriter::Open(const char* path, std::string* reason, QorFileRefusal* refusal) {
  Abandon();
  m_target = path ? path : "";
  m_failed = false;
  m_error = 0;
  if (refusal) *refusal = kQorFileOpened;
  if (m_target.empty()) return refuse(kQorFileNotOpened, std::strerror(ENOENT), reason, refusal);
  if (!m_checked && !QorUserFileWritable(m_target.c_str(), reason, refusal)) return false;
  struct stat old;
  const bool existed = ::stat(m_target.c_str(), &old) == 0;
  bool clean = true;
  if (m_cleanOnce) {
    std::lock_guard<std::mutex> lock(g_cleanedMutex);
    clean = cleanedTargets().insert(m_target).second;
  }
  if (clean) QorRemoveDeadTemporaries(m_target.c_str());
  const std::string folder = folderPart(m_target), name = namePart(m_target);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string suffix = tempSuffix((unsigned long)::getpid(), g_nextTemp.fetch_add(1));
    const std::string temp = folder + fitStem(name, suffix.size()) + suffix;
    // O_EXCL: the temporary name is never a link or a file of someone else's.
    // Readable too, for formats whose tables are filled in after the data (see Stream).
    m_fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (m_fd >= 0) {
      m_temp = temp;
      // A replaced file keeps its permissions; a new one has those of a plain new file.
      if (existed) ::fchmod(m_fd, old.st_mode & 07777);
      return true;
    }
    if (errno != EEXIST) break;
  }
  m_error = errno;
  return refuse(kQorFileNotWritten, std::strerror(m_error) + std::string(" (") + dirOf(m_target) + ")", reason,
                refusal);
}

FILE* QorUserFileWriter::Stream() {
  if (!m_stream && m_fd >= 0) {
    m_stream = ::fdopen(m_fd, "wb+");
    if (!m_stream) m_failed = true;
  }
  return m_stream;
}

bool QorUserFileWriter::Write(const void* data, size_t size) {
  if (m_fd < 0 || m_failed) return false;
  if (FILE* f = m_stream) {
    if (size && std::fwrite(data, 1, size, f) != size) m_failed = true;
    return !m_failed;
  }
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(m_fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      m_error = errno;
      m_failed = true;
      break;
    }
    p += n;
    size -= (size_t)n;
  }
  return !m_failed;
}

bool QorUserFileWriter::Finish(std::string* reason) {
  if (m_finished) return true;
  if (m_fd < 0) {
    if (reason) *reason = std::strerror(EBADF);
    return false;
  }
  bool ok = !m_failed;
  if (m_stream) {
    ok = std::fflush(m_stream) == 0 && !std::ferror(m_stream) && ok;
    if (!ok && !m_error) m_error = errno;
    ok = std::fclose(m_stream) == 0 && ok;
    m_stream = nullptr;
  } else {
    ok = ::close(m_fd) == 0 && ok;
  }
  if (!ok && !m_error) m_error = errno;
  m_fd = -1;
  if (!ok) {
    if (reason) *reason = std::strerror(m_error ? m_error : EIO);
    m_failed = true;
    Abandon();
    return false;
  }
  m_finished = true;
  if (g_stepHook) g_stepHook();
  return true;
}

bool QorUserFileWriter::Commit(std::string* reason) {
  if (!Finish(reason)) return false;
  // The checks again just before the rename: the name may have become a link meanwhile.
  if (!m_checked && !QorUserFileWritable(m_target.c_str(), reason)) {
    Abandon();
    return false;
  }
  bool ok = false;
  if (m_exchange && ::renameat2(AT_FDCWD, m_temp.c_str(), AT_FDCWD, m_target.c_str(), RENAME_EXCHANGE) == 0) {
    ::unlink(m_temp.c_str());
    ok = true;
  } else {
    ok = std::rename(m_temp.c_str(), m_target.c_str()) == 0;
  }
  if (ok) {
    m_temp.clear();
    m_finished = false;
    if (g_stepHook) g_stepHook();
    return true;
  }
  if (!m_error) m_error = errno;
  if (reason) *reason = std::strerror(m_error ? m_error : EIO);
  m_failed = true;
  Abandon();
  return false;
}

void QorUserFileWriter::Abandon() {
  if (m_stream) std::fclose(m_stream);
  else if (m_fd >= 0) ::close(m_fd);
  m_stream = nullptr;
  m_fd = -1;
  if (!m_temp.empty()) ::unlink(m_temp.c_str());
  m_temp.clear();
  m_finished = false;
}

bool QorWriteUserFile(const char* path, const void* data, size_t size, std::string* reason, QorFileRefusal* refusal) {
  QorUserFileWriter w;
  if (!w.Open(path, reason, refusal)) return false;
  w.Write(data, size);
  if (!w.Commit(reason)) {
    if (refusal) *refusal = kQorFileNotWritten;
    return false;
  }
  return true;
}

bool QorWriteUserFile(const QString& path, const QByteArray& data, QString* reason, QorFileRefusal* refusal) {
  std::string why;
  const bool ok = QorWriteUserFile(QFile::encodeName(path).constData(), data.constData(), (size_t)data.size(), &why,
                                   refusal);
  if (!ok && reason) *reason = QString::fromStdString(why);
  return ok;
}

bool QorUserFileLinkTarget(const char* path, std::string* target) {
  struct stat st;
  if (!path || ::lstat(path, &st) != 0 || !S_ISLNK(st.st_mode)) return false;
  char where[PATH_MAX];
  const ssize_t n = ::readlink(path, where, sizeof where - 1);
  if (target) *target = n > 0 ? std::string(where, (size_t)n) : std::string("?");
  return true;
}

long long QorUserFileBytesReadInAll() { return g_bytesReadInAll.load(std::memory_order_relaxed); }

FILE* QorOpenUserFileInPlace(const char* path, bool append, bool exclusive, std::string* reason,
                             QorFileRefusal* refusal) {
  if (refusal) *refusal = kQorFileOpened;
  if (!path || !path[0]) {
    errno = ENOENT;
    return refuse(kQorFileNotOpened, std::strerror(ENOENT), reason, refusal), nullptr;
  }
  // O_NOFOLLOW and O_NONBLOCK: a link is never opened and a pipe without a reader never waited on.
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) {
    const int error = errno;
    std::string why;
    if (error == ELOOP && !QorUserFileWritable(path, &why)) {
      errno = error;
      return refuse(kQorFileIsLink, why, reason, refusal), nullptr;
    }
    if (error == ENXIO) {  // a pipe without a reader
      errno = error;
      return refuse(kQorFileNotRegular, kNotRegular, reason, refusal), nullptr;
    }
    struct stat st;
    if (error == EACCES && ::stat(path, &st) == 0 && S_ISREG(st.st_mode) && readOnlyFor(path, st)) {
      errno = error;
      return refuse(kQorFileReadOnly, kReadOnly, reason, refusal), nullptr;
    }
    errno = error;
    return refuse(kQorFileNotOpened, std::strerror(error), reason, refusal), nullptr;
  }
  auto fail = [&](QorFileRefusal why, int error, const std::string& text) -> FILE* {
    ::close(fd);
    errno = error;
    refuse(why, text, reason, refusal);
    return nullptr;
  };
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return fail(kQorFileNotRegular, EINVAL, kNotRegular);
  // Written in place, a file with another name would change under that name too, wherever it is.
  if (st.st_nlink > 1) return fail(kQorFileIsLink, EMLINK, hardLinkText(st.st_nlink));
  if (readOnlyFor(path, st)) return fail(kQorFileReadOnly, EACCES, kReadOnly);
  if (exclusive && ::flock(fd, LOCK_EX | LOCK_NB) != 0) return fail(kQorFileNotOpened, EBUSY, std::strerror(EBUSY));
  if (!append && ::ftruncate(fd, 0) != 0) return fail(kQorFileNotOpened, errno, std::strerror(errno));
  if (append) ::lseek(fd, 0, SEEK_END);
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  FILE* f = ::fdopen(fd, append ? "a" : "w");
  if (!f) return fail(kQorFileNotOpened, errno, std::strerror(errno));
  return f;
}
