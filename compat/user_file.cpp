#include "user_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QFile>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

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

std::atomic<long long> g_opensInAll{0};
int openUserPath(const char* path, int flags, mode_t mode, std::string* outside);

// Opens without waiting (a pipe without a writer would hold the open) and keeps the descriptor
// only for a regular file within the reported size; then back to blocking mode, which is what
// readers of a regular file expect.
int openRegular(const char* path, long long maxBytes, std::string* reason, QorFileRefusal* refusal) {
  if (refusal) *refusal = kQorFileOpened;
  if (!path || !path[0]) return refuse(kQorFileNotOpened, std::strerror(ENOENT), reason, refusal), -1;
  g_opensInAll.fetch_add(1, std::memory_order_relaxed);
  std::string outside;
  const int fd = openUserPath(path, O_RDONLY | O_NONBLOCK | O_NOCTTY, 0, &outside);
  if (fd < 0 && !outside.empty()) return refuse(kQorFileOutside, outside, reason, refusal), -1;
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
  bool positional = false;  // reads at its own offset (pread): the descriptor is shared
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
  do n = c->positional ? ::pread(c->fd, buf, size, c->pos) : ::read(c->fd, buf, size);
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
  if (c->positional) {
    struct stat st;
    off64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? c->pos : -1;
    if (whence == SEEK_END) base = ::fstat(c->fd, &st) == 0 ? st.st_size : -1;
    if (base < 0 || base + *pos < 0) {
      errno = EINVAL;
      return -1;
    }
    c->pos = *pos = base + *pos;
    return 0;
  }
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

// The process id and the effective user, asked of the system once: a file rewritten many times a
// second pays for no call it can spare. A forked child asks again.
std::atomic<pid_t> g_ownPid{0};
pid_t ownPid() {
  static std::once_flag once;
  std::call_once(once, [] { ::pthread_atfork(nullptr, nullptr, [] { g_ownPid.store(0); }); });
  pid_t pid = g_ownPid.load(std::memory_order_relaxed);
  if (pid == 0) g_ownPid.store(pid = ::getpid(), std::memory_order_relaxed);
  return pid;
}
bool runsAsAdministrator() {
  static const bool root = ::geteuid() == 0;
  return root;
}

// A fresh temporary name for a target name.
std::string tempName(const std::string& name) {
  const std::string suffix = tempSuffix((unsigned long)ownPid(), g_nextTemp.fetch_add(1));
  return fitStem(name, suffix.size()) + suffix;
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

// A name the file system cannot hold is refused with its own text, before the system's plainer
// "File name too long": the longest component (a file or folder name) or the whole path.
bool nameFits(const char* path, std::string* reason, QorFileRefusal* refusal) {
  size_t longest = 0, length = 0;
  for (const char* p = path; *p; ++p) {
    length = *p == '/' ? 0 : length + 1;
    if (length > longest) longest = length;
  }
  const size_t whole = std::strlen(path);
  std::string text;
  if (longest > NAME_MAX)
    text = "the name is too long: a file or folder name of " + std::to_string(longest) + " bytes, at most " +
           std::to_string(NAME_MAX) + " are allowed";
  else if (whole >= PATH_MAX)
    text = "the name is too long: a path of " + std::to_string(whole) + " bytes, at most " +
           std::to_string(PATH_MAX - 1) + " are allowed";
  else
    return true;
  errno = ENAMETOOLONG;
  return refuse(kQorFileNotOpened, text, reason, refusal);
}

// The refusal of a file written in place that has a second name.
std::string hardLinkText(nlink_t names) {
  return "a hard link (one of " + std::to_string((unsigned long long)names) +
         " names of the file): a file written in place would change under its other names too; remove the other "
         "names, or copy the folder without hard links (cp -r, not cp -al)";
}

// The write permission of an existing file (name in folder dir): the owner's bit is what the
// user sets to protect a file and what the administrator is held to as well; other users ask
// the system.
bool readOnlyAt(int dir, const char* name, const struct stat& st) {
  if (!(st.st_mode & S_IWUSR)) return true;
  if (runsAsAdministrator()) return false;
  return ::faccessat(dir, name, W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0 && errno == EACCES;
}

// ---- Names beneath an anchored folder ----

struct AnchorFolder {
  std::string text;  // the folder as the program names it, without a trailing slash
  std::string real;  // where it really is, for absolute links that lead back into it
  int fd = -1;
  int uses = 0;
  ~AnchorFolder() {
    if (fd >= 0) ::close(fd);
  }
};

std::mutex g_anchorMutex;
std::vector<std::shared_ptr<AnchorFolder>> g_anchors;
std::atomic<int> g_anchorCount{0};
std::atomic<bool> g_openat2Refused{false};
void (*g_openHook)(const char*) = nullptr;

std::string trimmedFolder(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

std::string absoluteText(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char cwd[PATH_MAX];
  if (!::getcwd(cwd, sizeof cwd)) return path;
  return std::string(cwd) + "/" + path;
}

// The anchored folder whose text path lies in (the deepest one), and the rest of path below it.
std::shared_ptr<AnchorFolder> anchorOf(const std::string& path, std::string* rest) {
  if (g_anchorCount.load(std::memory_order_acquire) == 0 || path.empty()) return nullptr;
  const std::string full = absoluteText(path);
  std::lock_guard<std::mutex> lock(g_anchorMutex);
  std::shared_ptr<AnchorFolder> best;
  for (const auto& a : g_anchors) {
    const size_t n = a->text.size();
    if (n > 1 && full.size() > n + 1 && full.compare(0, n, a->text) == 0 && full[n] == '/' &&
        (!best || n > best->text.size()))
      best = a;
  }
  if (best && rest) *rest = full.substr(best->text.size() + 1);
  return best;
}

std::deque<std::string> components(const std::string& path) {
  std::deque<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// Where a walk left the anchored folder: the link (below the folder) and what it says.
struct LeftBy {
  std::string link, target;
};

// The walk beneath the anchor one name at a time, no name followed by the system: a link is read
// and its text walked in its place, ".." goes back one folder of the walk, and anything that
// climbs above the anchor or names an absolute place outside it ends the walk (EXDEV). Serves
// where the system has no openat2, for absolute links that lead back into the folder (which
// openat2 refuses), and to say which link leads out.
int walkBeneath(const AnchorFolder& a, const std::string& rest, int flags, mode_t mode, LeftBy* left) {
  std::deque<std::string> todo = components(rest);
  std::vector<int> fds;
  std::vector<std::string> names;
  auto closeAll = [&] {
    for (int fd : fds) ::close(fd);
    fds.clear();
  };
  auto fail = [&](int error) {
    closeAll();
    errno = error;
    return -1;
  };
  const int top = ::openat(a.fd, ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (top < 0) return -1;
  fds.push_back(top);
  LeftBy via;  // the last link walked: a ".." of its text that climbs out is its doing
  auto joined = [&](const std::string& last) {
    std::string text;
    for (const std::string& n : names) text += n + "/";
    return text + last;
  };
  auto leave = [&](const std::string& link, const std::string& target) {
    if (left) *left = LeftBy{link, target};
    return fail(EXDEV);
  };
  int links = 0;
  while (!todo.empty()) {
    const std::string c = todo.front();
    todo.pop_front();
    const bool last = todo.empty();
    if (c == ".") {
      if (last) break;
      continue;
    }
    if (c == "..") {
      if (fds.size() == 1) return leave(via.link, via.target);
      ::close(fds.back());
      fds.pop_back();
      names.pop_back();
      if (last) break;
      continue;
    }
    int fd = last ? ::openat(fds.back(), c.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode)
                  : ::openat(fds.back(), c.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    bool isLink = false;
    if (fd < 0) {
      const int error = errno;
      if ((error != ELOOP && error != ENOTDIR) || ::fstatat(fds.back(), c.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
          !S_ISLNK(st.st_mode))
        return fail(error);
      isLink = true;
    } else if (!last || (flags & O_PATH)) {
      if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        return fail(error);
      }
      isLink = S_ISLNK(st.st_mode);
      if (isLink) ::close(fd);
    }
    if (isLink) {
      if (++links > 40) return fail(ELOOP);
      char target[PATH_MAX];
      const ssize_t n = ::readlinkat(fds.back(), c.c_str(), target, sizeof target - 1);
      if (n <= 0) return fail(n == 0 ? ENOENT : errno);
      const std::string text(target, (size_t)n);
      via = LeftBy{joined(c), text};
      std::string within = text;
      if (text[0] == '/') {
        const std::string root = a.real == "/" ? std::string() : a.real;
        if (text.compare(0, root.size(), root) != 0 || (text.size() > root.size() && text[root.size()] != '/'))
          return leave(via.link, text);
        within = text.substr(root.size());
        while (fds.size() > 1) {
          ::close(fds.back());
          fds.pop_back();
          names.pop_back();
        }
      }
      std::deque<std::string> more = components(within);
      if (more.empty()) more.push_back(".");
      todo.insert(todo.begin(), more.begin(), more.end());
      continue;
    }
    if (last) {
      closeAll();
      return fd;
    }
    if (!S_ISDIR(st.st_mode)) {
      ::close(fd);
      return fail(ENOTDIR);
    }
    fds.push_back(fd);
    names.push_back(c);
  }
  const int fd = ::openat(fds.back(), ".", flags | O_CLOEXEC, mode);
  const int error = errno;
  closeAll();
  errno = error;
  return fd;
}

std::atomic<int> g_openat2FakeError{0};
std::atomic<bool> g_openat2Works{false};

long callOpenat2(int dir, const char* name, struct open_how* how) {
  if (const int error = g_openat2FakeError.load(std::memory_order_relaxed)) {
    errno = error;
    return -1;
  }
  const long fd = ::syscall(SYS_openat2, dir, name, how, sizeof *how);
  if (fd >= 0) g_openat2Works.store(true, std::memory_order_relaxed);
  return fd;
}

// True when a failed openat2 was the call itself refused rather than the name: a sandbox may
// answer an unknown call with any error (EPERM of a seccomp filter, ENOSYS, EINVAL for flags it
// does not know). The anchored folder itself must open; if it does not, the walk serves from
// then on. Asked once: a call that has worked is trusted with its errors.
bool openat2Refused(const AnchorFolder& a, unsigned long long resolve) {
  const int error = errno;
  if (g_openat2Works.load(std::memory_order_relaxed)) return errno = error, false;
  struct open_how probe;
  std::memset(&probe, 0, sizeof probe);
  probe.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
  probe.resolve = resolve;
  const long fd = callOpenat2(a.fd, ".", &probe);
  if (fd >= 0) {
    ::close((int)fd);
    errno = error;
    return false;
  }
  g_openat2Refused.store(true, std::memory_order_relaxed);
  errno = error;
  return true;
}

// Opens rest beneath the anchor: openat2 keeps every step of the lookup beneath it; where the
// system lacks openat2, or an absolute link might lead back inside, the walk above decides.
int openBeneath(const AnchorFolder& a, const std::string& rest, int flags, mode_t mode, LeftBy* left) {
  if (!g_openat2Refused.load(std::memory_order_relaxed)) {
    struct open_how how;
    std::memset(&how, 0, sizeof how);
    how.flags = (unsigned long long)(flags | O_CLOEXEC);
    how.mode = (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? mode : 0;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    const long fd = callOpenat2(a.fd, rest.empty() ? "." : rest.c_str(), &how);
    if (fd >= 0) return (int)fd;
    if (errno != EXDEV && errno != EAGAIN && !openat2Refused(a, how.resolve)) return -1;
  }
  return walkBeneath(a, rest, flags, mode, left);
}

// The text of a refusal for a name that leads out of the anchored folder.
std::string outsideText(const AnchorFolder& a, const LeftBy& left) {
  if (left.link.empty()) return "the name leads out of the folder " + a.text;
  return "{" + left.link + "} is a link to {" + left.target + "}, which leads out of the folder " + a.text;
}

// Opens path (read or write flags, never following a link of the final name unless the flags
// allow): beneath its anchored folder when it lies in one, as the system resolves it otherwise.
// A name that leads out of the anchored folder fails with EXDEV and *outside (when given) says how.
int openUserPath(const char* path, int flags, mode_t mode, std::string* outside) {
  if (g_openHook) g_openHook(path);
  std::string rest;
  if (auto a = anchorOf(path, &rest)) {
    LeftBy left;
    const int fd = openBeneath(*a, rest, flags, mode, &left);
    if (fd < 0 && errno == EXDEV && outside) *outside = outsideText(*a, left);
    return fd;
  }
  return ::open(path, flags | O_CLOEXEC, mode);
}

// The folder that holds path's last name, opened to reach that name through it (O_PATH), and the
// name itself. -1 with errno (EXDEV and *outside for a folder out of the anchored folder).
int openFolderOf(const std::string& path, std::string* name, std::string* outside) {
  const size_t slash = path.rfind('/');
  *name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  if (g_openHook) g_openHook(path.c_str());
  std::string rest;
  // The name itself decides which anchor: the folder of a name directly in the anchored folder
  // is the anchor's own.
  if (auto a = anchorOf(path, &rest)) {
    const size_t cut = rest.rfind('/');
    LeftBy left;
    const int fd = openBeneath(*a, cut == std::string::npos ? std::string() : rest.substr(0, cut),
                               O_PATH | O_DIRECTORY, 0, &left);
    if (fd < 0 && errno == EXDEV && outside) *outside = outsideText(*a, left);
    return fd;
  }
  return ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

constexpr const char kTempMark[] = "user.qor.temporary";

// ---- File systems without unnamed files or user attributes ----

// Test switch: the module acts as if the file system refused unnamed files (O_TMPFILE) and user
// extended attributes. The environment variable "QOR_TEST_FILE_FALLBACKS" set to "1" refuses both
// for the programs a test starts too.
std::atomic<int> g_refuseUnnamed{-1}, g_refuseAttributes{-1};
bool refusedForTest(std::atomic<int>& flag) {
  int v = flag.load(std::memory_order_relaxed);
  if (v < 0) {
    const char* env = std::getenv("QOR_TEST_FILE_FALLBACKS");
    flag.store(v = env && env[0] == '1' ? 1 : 0, std::memory_order_relaxed);
  }
  return v == 1;
}

// A file without a name in folder dir; -1 where the file system has none.
int openUnnamed(int dir, mode_t mode) {
  if (refusedForTest(g_refuseUnnamed)) {
    errno = EOPNOTSUPP;
    return -1;
  }
  return ::openat(dir, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
}

bool setTempMark(int fd) {
  if (refusedForTest(g_refuseAttributes)) {
    errno = ENOTSUP;
    return false;
  }
  return ::fsetxattr(fd, kTempMark, "1", 1, 0) == 0;
}

// Sets or removes the mark of the file named name in folder dir: set on a file an exchange is
// about to put under a temporary name, removed from the file put in place of the target.
void markNamedFile(int dir, const std::string& name, bool on) {
  if (refusedForTest(g_refuseAttributes)) return;
  char path[64 + NAME_MAX];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d/%s", dir, name.c_str());
  if (on) ::lsetxattr(path, kTempMark, "1", 1, 0);
  else ::lremovexattr(path, kTempMark);
}

// Where a file cannot carry the mark, a record beside it vouches for it: a hidden file that only
// this module makes, ".<the file's name>" (cut to the longest name allowed), that names the file
// and the inodes it may hold. It is made before the file gets its name and removed after the name
// is gone. A user's file of a temporary's name form has no record; a user's copy is another inode
// and a user's renamed file another name than any record says.
constexpr const char kRecordHead[] = "QOR Suite temporary file\n";

std::string recordName(const std::string& entry) {
  const std::string record = "." + entry;
  return record.size() <= NAME_MAX ? record : record.substr(0, NAME_MAX);
}

// The record of entry when it is one of this module's (a regular file that begins with its head), else "".
std::string readRecord(int dir, const std::string& entry) {
  const int fd = ::openat(dir, recordName(entry).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::string();
  struct stat st;
  char text[1024];
  ssize_t n = -1;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size < (off_t)sizeof text) n = ::read(fd, text, sizeof text);
  ::close(fd);
  const size_t head = sizeof kRecordHead - 1;
  if (n < (ssize_t)head || std::memcmp(text, kRecordHead, head) != 0) return std::string();
  return std::string(text, (size_t)n);
}

std::string inodeLine(const struct stat& st) {
  return std::to_string((unsigned long long)st.st_dev) + " " + std::to_string((unsigned long long)st.st_ino) + "\n";
}

bool recordVouches(const std::string& record, const std::string& entry, const struct stat& st) {
  const std::string named = kRecordHead + entry + "\n";
  if (record.empty() || record.compare(0, named.size(), named) != 0) return false;
  return record.find("\n" + inodeLine(st), named.size() - 1) != std::string::npos;
}

// Makes the record of entry for the inodes given; a record of the same name that a writer of this
// module left is replaced (its process id is this process's now, so that writer is gone). False
// with errno EEXIST when the name is a user's.
bool writeRecord(int dir, const std::string& entry, const std::vector<struct stat>& inodes) {
  std::string text = kRecordHead + entry + "\n";
  for (const struct stat& st : inodes) text += inodeLine(st);
  const std::string name = recordName(entry);
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int fd = ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      const bool ok = ::write(fd, text.data(), text.size()) == (ssize_t)text.size();
      ::close(fd);
      if (!ok) ::unlinkat(dir, name.c_str(), 0);
      return ok;
    }
    if (errno != EEXIST || attempt > 0 || readRecord(dir, entry).empty()) break;
    ::unlinkat(dir, name.c_str(), 0);
  }
  return false;
}

// Removes entry's record when it is one of this module's.
void dropRecord(int dir, const std::string& entry) {
  if (!readRecord(dir, entry).empty()) ::unlinkat(dir, recordName(entry).c_str(), 0);
}

// True when the entry of folder dir is a regular file (not a link) that carries the mark this
// module puts on its named temporary files, or that its record vouches for.
bool carriesTempMark(int dir, const std::string& entry) {
  struct stat st;
  if (::fstatat(dir, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) return false;
  if (!refusedForTest(g_refuseAttributes)) {
    char path[64 + NAME_MAX];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d/%s", dir, entry.c_str());
    char value[8];
    ssize_t n = ::lgetxattr(path, kTempMark, value, sizeof value);
    if (n < 0 && errno == ENOENT) {  // no /proc: ask the file itself
      const int fd = ::openat(dir, entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
      if (fd < 0) return false;
      n = ::fgetxattr(fd, kTempMark, value, sizeof value);
      ::close(fd);
    }
    if (n >= 0) return true;
  }
  return recordVouches(readRecord(dir, entry), entry, st);
}

int removeDeadTemporariesAt(int dir, const std::string& name) {
  const int listFd = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listFd < 0) return 0;
  DIR* d = ::fdopendir(listFd);
  if (!d) {
    ::close(listFd);
    return 0;
  }
  const unsigned long self = (unsigned long)ownPid();
  std::vector<std::string> dead, deadRecords;
  while (const dirent* e = ::readdir(d)) {
    const std::string entry = e->d_name;
    const unsigned long pid = tempOwner(entry, name);
    if (pid == 0) {
      // The record of a temporary file of this target (its name's last byte cut when it is the longest).
      if (entry.size() < 2 || entry[0] != '.') continue;
      std::string of = entry.substr(1);
      unsigned long writer = tempOwner(of, name);
      if (writer == 0 && entry.size() == NAME_MAX) writer = tempOwner(of += '~', name);
      if (writer != 0 && writer != self && QorProcessGone((long)writer)) deadRecords.push_back(of);
      continue;
    }
    if (pid == self || !QorProcessGone((long)pid)) continue;
    dead.push_back(entry);
  }
  ::closedir(d);
  int removed = 0;
  for (const std::string& entry : dead)
    if (carriesTempMark(dir, entry) && ::unlinkat(dir, entry.c_str(), 0) == 0) ++removed;
  // A dead writer's records go too: their files are removed above, or were never named, or are a
  // user's now.
  for (const std::string& entry : deadRecords) dropRecord(dir, entry);
  return removed;
}

// Targets this process has put in place by exchanging names: the old file a later exchange
// leaves under the temporary name is then one of this module's, marked as its temporaries are.
std::mutex g_exchangedMutex;
std::unordered_set<std::string>& exchangedTargets() {
  static std::unordered_set<std::string> set;
  return set;
}

// The checks of a write target name in folder dir (see QorUserFileWritable); *st receives its
// status when it exists.
bool writableAt(int dir, const std::string& name, struct stat* st, bool* exists, std::string* reason,
                QorFileRefusal* refusal) {
  struct stat own;
  struct stat& s = st ? *st : own;
  if (exists) *exists = false;
  if (::fstatat(dir, name.c_str(), &s, AT_SYMLINK_NOFOLLOW) != 0) return true;
  if (exists) *exists = true;
  if (S_ISLNK(s.st_mode)) {
    char where[PATH_MAX];
    const ssize_t n = ::readlinkat(dir, name.c_str(), where, sizeof where - 1);
    return refuse(kQorFileIsLink,
                  "a symbolic link to " + (n > 0 ? std::string(where, (size_t)n) : std::string("?")) +
                      ": a file is never written through a link",
                  reason, refusal);
  }
  if (!S_ISREG(s.st_mode)) return refuse(kQorFileNotRegular, kNotRegular, reason, refusal);
  if (readOnlyAt(dir, name.c_str(), s)) return refuse(kQorFileReadOnly, kReadOnly, reason, refusal);
  return true;
}

}  // namespace

std::string QorFileBoundText(long long maxBytes) {
  const long long mb = (maxBytes + (1 << 20) - 1) >> 20;
  return "the file is larger than " + std::to_string(mb) + " MB";
}

namespace {
FILE* countedStream(int fd, long long maxBytes, bool positional, std::string* reason, QorFileRefusal* refusal) {
  auto* c = new Counted;
  c->fd = fd;
  c->bound = maxBytes;
  c->positional = positional;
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
}  // namespace

FILE* QorOpenRegularStream(const char* path, long long maxBytes, std::string* reason, QorFileRefusal* refusal) {
  const int fd = openRegular(path, maxBytes, reason, refusal);
  if (fd < 0) return nullptr;
  return countedStream(fd, maxBytes, false, reason, refusal);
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
  if (!path || !path[0]) return true;
  std::string name, outside;
  if (!nameFits(path, reason, refusal)) return false;
  const int dir = openFolderOf(path, &name, &outside);
  if (dir < 0) return outside.empty() ? true : refuse(kQorFileOutside, outside, reason, refusal);
  const bool ok = writableAt(dir, name, nullptr, nullptr, reason, refusal);
  ::close(dir);
  return ok;
}

bool QorProcessGone(long pid) {
  if (pid <= 0 || pid > INT_MAX) return false;
  if (::kill((pid_t)pid, 0) == 0) return false;
  return errno == ESRCH;  // EPERM: it runs, under another user
}

int QorRemoveDeadTemporaries(const char* path) {
  if (!path || !path[0]) return 0;
  std::string name;
  const int dir = openFolderOf(path, &name, nullptr);
  if (dir < 0) return 0;
  const int removed = name.empty() ? 0 : removeDeadTemporariesAt(dir, name);
  ::close(dir);
  return removed;
}

bool QorRemoveMarkedLeftover(const char* path) {
  if (!path || !path[0]) return false;
  std::string name;
  const int dir = openFolderOf(path, &name, nullptr);
  if (dir < 0) return false;
  const bool removed = !name.empty() && carriesTempMark(dir, name) && ::unlinkat(dir, name.c_str(), 0) == 0;
  if (removed) dropRecord(dir, name);
  ::close(dir);
  return removed;
}

bool QorAnchorUserFolder(const char* folder, std::string* reason) {
  const std::string text = trimmedFolder(absoluteText(folder ? folder : ""));
  std::lock_guard<std::mutex> lock(g_anchorMutex);
  for (const auto& a : g_anchors)
    if (a->text == text) {
      ++a->uses;
      return true;
    }
  auto a = std::make_shared<AnchorFolder>();
  a->text = text;
  a->fd = ::open(text.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (a->fd < 0) {
    if (reason) *reason = std::strerror(errno);
    return false;
  }
  char real[PATH_MAX];
  char self[64];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", a->fd);
  const ssize_t n = ::readlink(self, real, sizeof real - 1);
  if (n > 0 && real[0] == '/') a->real.assign(real, (size_t)n);
  else if (::realpath(text.c_str(), real)) a->real = real;
  else a->real = text;
  a->uses = 1;
  g_anchors.push_back(a);
  g_anchorCount.fetch_add(1, std::memory_order_release);
  return true;
}

void QorReleaseUserFolder(const char* folder) {
  const std::string text = trimmedFolder(absoluteText(folder ? folder : ""));
  std::lock_guard<std::mutex> lock(g_anchorMutex);
  for (auto it = g_anchors.begin(); it != g_anchors.end(); ++it)
    if ((*it)->text == text) {
      if (--(*it)->uses == 0) {
        g_anchors.erase(it);
        g_anchorCount.fetch_sub(1, std::memory_order_release);
      }
      return;
    }
}

bool QorUserPathLeavesFolder(const char* folder, const char* path, bool written, std::string* link,
                             std::string* target) {
  AnchorFolder a;
  a.text = trimmedFolder(absoluteText(folder ? folder : ""));
  a.fd = ::open(a.text.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (a.fd < 0) return false;  // without its folder nothing of it can be opened either
  char real[PATH_MAX];
  a.real = ::realpath(a.text.c_str(), real) ? real : a.text;
  std::string full = absoluteText(path ? path : "");
  if (full.size() <= a.text.size() + 1 || full.compare(0, a.text.size(), a.text) != 0 || full[a.text.size()] != '/')
    return false;
  std::string rest = full.substr(a.text.size() + 1);
  if (written) {
    const size_t cut = rest.rfind('/');
    rest = cut == std::string::npos ? std::string() : rest.substr(0, cut);
  }
  // A name that does not exist yet is judged by the part of it that does.
  std::deque<std::string> parts = components(rest);
  for (;;) {
    std::string at;
    for (const std::string& p : parts) at += (at.empty() ? "" : "/") + p;
    LeftBy left;
    const int fd = walkBeneath(a, at, O_PATH, 0, &left);
    if (fd >= 0) {
      ::close(fd);
      return false;
    }
    if (errno == EXDEV) {
      if (link) *link = left.link;
      if (target) *target = left.target;
      return true;
    }
    if (parts.empty()) return false;
    parts.pop_back();
  }
}

void QorSetUserFileOpenHookForTest(void (*hook)(const char* path)) { g_openHook = hook; }

void QorUserFileHookAtCall(const char* path) {
  if (g_openHook) g_openHook(path);
}

void QorUseOpenat2ForTest(bool on) {
  g_openat2Refused.store(!on);
  g_openat2Works.store(false);
}

void QorRefuseOpenat2ForTest(int error) {
  g_openat2FakeError.store(error);
  QorUseOpenat2ForTest(true);
}

void QorUseFileFallbacksForTest(bool noUnnamedFiles, bool noAttributes) {
  g_refuseUnnamed.store(noUnnamedFiles ? 1 : 0);
  g_refuseAttributes.store(noAttributes ? 1 : 0);
}

void QorSetUserFileStepHookForTest(void (*hook)()) { g_stepHook = hook; }

namespace {
// Gives the open file fd the name `name` in folder dir: through /proc, or where that is missing by
// the descriptor itself (which needs the right to follow any descriptor).
bool linkOpenFile(int fd, int dir, const std::string& name) {
  char self[32];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
  return ::linkat(AT_FDCWD, self, dir, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
         (errno == ENOENT && ::linkat(fd, "", dir, name.c_str(), AT_EMPTY_PATH) == 0);
}

// The permissions a new file of this process gets (asked of the first one made): a replaced file
// whose permissions are those needs no change.
std::atomic<int> g_freshMode{-1};
int freshMode(int fd) {
  int mode = g_freshMode.load(std::memory_order_relaxed);
  struct stat st;
  if (mode < 0 && ::fstat(fd, &st) == 0) g_freshMode.store(mode = (int)(st.st_mode & 07777), std::memory_order_relaxed);
  return mode;
}
}  // namespace

QorUserFileWriter::~QorUserFileWriter() { Abandon(); }

bool QorUserFileWriter::Open(const char* path, std::string* reason, QorFileRefusal* refusal) {
  Abandon();
  m_target = path ? path : "";
  m_failed = false;
  m_error = 0;
  if (refusal) *refusal = kQorFileOpened;
  if (m_target.empty()) return refuse(kQorFileNotOpened, std::strerror(ENOENT), reason, refusal);
  std::string outside;
  if (!nameFits(m_target.c_str(), reason, refusal)) return false;
  m_dir = openFolderOf(m_target, &m_name, &outside);
  if (m_dir < 0) {
    m_error = errno;
    if (!outside.empty()) return refuse(kQorFileOutside, outside, reason, refusal);
    return refuse(kQorFileNotWritten, std::strerror(m_error) + std::string(" (") + dirOf(m_target) + ")", reason,
                  refusal);
  }
  struct stat old;
  bool existed = false;
  if (m_checked) {
    existed = ::fstatat(m_dir, m_name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
  } else if (!writableAt(m_dir, m_name, &old, &existed, reason, refusal)) {
    Abandon();
    return false;
  }
  bool clean = true;
  if (m_cleanOnce) {
    std::lock_guard<std::mutex> lock(g_cleanedMutex);
    clean = cleanedTargets().insert(m_target).second;
  }
  if (clean) removeDeadTemporariesAt(m_dir, m_name);
  // No name until the file is whole: a writer killed before that leaves nothing behind.
  // Readable too, for formats whose tables are filled in after the data (see Stream).
  m_fd = openUnnamed(m_dir, 0666);
  if (m_fd < 0 && errno != EISDIR && errno != EOPNOTSUPP && errno != EINVAL && errno != ENOENT) {
    m_error = errno;
  } else if (m_fd < 0) {
    // A file system without unnamed files: a named one from the start.
    for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
      const std::string temp = tempName(m_name);
      // O_EXCL: the temporary name is never a link or a file of someone else's.
      m_fd = ::openat(m_dir, temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
      if (m_fd >= 0) m_temp = temp;
      else if (errno != EEXIST) break;
    }
    if (m_fd < 0) m_error = errno;
  }
  if (m_fd < 0) {
    const int error = m_error;
    Abandon();
    m_error = error;
    errno = error;
    return refuse(kQorFileNotWritten, std::strerror(m_error) + std::string(" (") + dirOf(m_target) + ")", reason,
                  refusal);
  }
  // The mark tells a temporary file of this module from a user's file of the same name form:
  // only a marked one is ever removed as a dead writer's. A file put in place by a link never
  // has a temporary name, and needs none.
  if (existed) m_inodes.assign(1, old);  // the old target, under the temporary name after an exchange
  m_marked = !(m_link && m_temp.empty()) && setTempMark(m_fd);
  if (!m_marked && !m_temp.empty()) vouchForTemp(m_temp);
  // A replaced file keeps its permissions; a new one has those of a plain new file.
  if (existed && (int)(old.st_mode & 07777) != freshMode(m_fd)) ::fchmod(m_fd, old.st_mode & 07777);
  return true;
}

// Where the mark cannot be set, the record of the temporary name: the temporary file and the
// target it may be exchanged with. False (errno EEXIST) when a user's file has the record's name.
bool QorUserFileWriter::vouchForTemp(const std::string& temp) {
  struct stat own;
  std::vector<struct stat> inodes = m_inodes;
  if (::fstat(m_fd, &own) == 0) inodes.push_back(own);
  if (!writeRecord(m_dir, temp, inodes)) return false;
  m_record = temp;
  return true;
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
  }
  // Put in place by a link, the whole file gets no name before its commit.
  if (ok && m_link && m_temp.empty()) {
    m_finished = true;
    if (g_stepHook) g_stepHook();
    return true;
  }
  // The whole file gets its temporary name only now.
  if (ok && m_temp.empty()) {
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::string temp = tempName(m_name);
      // Unmarked, the file is vouched for by its record before it has the name.
      if (!m_marked && !vouchForTemp(temp)) {
        if (errno == EEXIST) continue;
      }
      if (linkOpenFile(m_fd, m_dir, temp)) {
        m_temp = temp;
        break;
      }
      const int error = errno;
      dropOwnRecord();
      errno = error;
      if (errno != EEXIST) break;
    }
    if (m_temp.empty()) {
      ok = false;
      if (!m_error) m_error = errno;
    }
  }
  if (m_stream) {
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
  if (!m_checked && !writableAt(m_dir, m_name, nullptr, nullptr, reason, nullptr)) {
    Abandon();
    return false;
  }
  if (m_link && m_temp.empty()) return linkInPlace(reason);
  // Names are exchanged only over a file this process put there: the old file then left under
  // the temporary name until it is deleted carries the mark of a temporary file.
  bool exchange = false;
  if (m_exchange) {
    std::lock_guard<std::mutex> lock(g_exchangedMutex);
    exchange = exchangedTargets().count(m_target) != 0;
  }
  bool ok = false;
  // The old file is marked before the exchange puts it under the temporary name (a record names
  // both inodes).
  if (exchange && m_marked) markNamedFile(m_dir, m_name, true);
  if (exchange && ::renameat2(m_dir, m_temp.c_str(), m_dir, m_name.c_str(), RENAME_EXCHANGE) == 0) {
    ::unlinkat(m_dir, m_temp.c_str(), 0);
    ok = true;
  } else {
    ok = ::renameat(m_dir, m_temp.c_str(), m_dir, m_name.c_str()) == 0;
    if (ok && m_exchange) {
      std::lock_guard<std::mutex> lock(g_exchangedMutex);
      exchangedTargets().insert(m_target);
    }
  }
  // The file put in place keeps no mark of a temporary one: a user's copy or renamed backup of it
  // is the user's.
  if (ok && m_marked) markNamedFile(m_dir, m_name, false);
  if (ok) dropOwnRecord();
  if (ok) {
    m_temp.clear();
    m_finished = false;
    Abandon();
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
  if (!m_temp.empty() && m_dir >= 0) ::unlinkat(m_dir, m_temp.c_str(), 0);
  m_temp.clear();
  dropOwnRecord();
  if (m_dir >= 0) ::close(m_dir);
  m_dir = -1;
  m_finished = false;
  m_marked = false;
  m_inodes.clear();
}

void QorUserFileWriter::dropOwnRecord() {
  if (!m_record.empty() && m_dir >= 0) ::unlinkat(m_dir, recordName(m_record).c_str(), 0);
  m_record.clear();
}

// The unnamed whole file takes the target's name: the old file is removed and the new one linked
// in its place, so that no temporary name ever exists. A reader meanwhile finds the old file
// whole, no file, or the new one whole.
bool QorUserFileWriter::linkInPlace(std::string* reason) {
  bool ok = false;
  for (int attempt = 0; attempt < 3 && !ok; ++attempt) {
    if (::unlinkat(m_dir, m_name.c_str(), 0) != 0 && errno != ENOENT) break;
    ok = linkOpenFile(m_fd, m_dir, m_name);
    if (!ok && errno != EEXIST) break;  // EEXIST: another name came in between
  }
  if (!ok && !m_error) m_error = errno;
  if (m_stream) ok = std::fclose(m_stream) == 0 && ok;
  else ok = ::close(m_fd) == 0 && ok;
  m_stream = nullptr;
  m_fd = -1;
  if (!ok) {
    if (!m_error) m_error = errno;
    if (reason) *reason = std::strerror(m_error ? m_error : EIO);
    m_failed = true;
    Abandon();
    return false;
  }
  Abandon();
  if (g_stepHook) g_stepHook();
  return true;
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

long long QorUserFileOpensInAll() { return g_opensInAll.load(std::memory_order_relaxed); }

FILE* QorOpenUserFileInPlace(const char* path, bool append, bool exclusive, std::string* reason,
                             QorFileRefusal* refusal) {
  if (refusal) *refusal = kQorFileOpened;
  if (!path || !path[0]) {
    errno = ENOENT;
    return refuse(kQorFileNotOpened, std::strerror(ENOENT), reason, refusal), nullptr;
  }
  std::string name, outside;
  const int dir = openFolderOf(path, &name, &outside);
  if (dir < 0) {
    const int error = errno;
    if (!outside.empty()) return refuse(kQorFileOutside, outside, reason, refusal), nullptr;
    return refuse(kQorFileNotOpened, std::strerror(error), reason, refusal), nullptr;
  }
  // O_NOFOLLOW and O_NONBLOCK: a link is never opened and a pipe without a reader never waited on.
  const int fd = ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) {
    const int error = errno;
    struct stat st;
    std::string why;
    const bool refused = !writableAt(dir, name, &st, nullptr, &why, nullptr);
    ::close(dir);
    if (error == ELOOP && refused) {
      errno = error;
      return refuse(kQorFileIsLink, why, reason, refusal), nullptr;
    }
    if (error == ENXIO) {  // a pipe without a reader
      errno = error;
      return refuse(kQorFileNotRegular, kNotRegular, reason, refusal), nullptr;
    }
    if (error == EACCES && refused && S_ISREG(st.st_mode)) {
      errno = error;
      return refuse(kQorFileReadOnly, kReadOnly, reason, refusal), nullptr;
    }
    errno = error;
    return refuse(kQorFileNotOpened, std::strerror(error), reason, refusal), nullptr;
  }
  const bool readOnly = [&] {
    struct stat st;
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && readOnlyAt(dir, name.c_str(), st);
  }();
  ::close(dir);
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
  if (readOnly) return fail(kQorFileReadOnly, EACCES, kReadOnly);
  if (exclusive && ::flock(fd, LOCK_EX | LOCK_NB) != 0) return fail(kQorFileNotOpened, EBUSY, std::strerror(EBUSY));
  if (!append && ::ftruncate(fd, 0) != 0) return fail(kQorFileNotOpened, errno, std::strerror(errno));
  if (append) ::lseek(fd, 0, SEEK_END);
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  FILE* f = ::fdopen(fd, append ? "a" : "w");
  if (!f) return fail(kQorFileNotOpened, errno, std::strerror(errno));
  return f;
}

QorScratchFile::~QorScratchFile() { Remove(); }

bool QorScratchFile::Create(const char* path, std::string* reason) {
  Remove();
  std::string outside;
  m_dir = openFolderOf(path ? path : "", &m_name, &outside);
  if (m_dir < 0) {
    if (reason) *reason = outside.empty() ? std::strerror(errno) : outside;
    return false;
  }
  m_fd = openUnnamed(m_dir, 0600);
  if (m_fd >= 0) {
    m_name.clear();
    return true;
  }
  // A file system without unnamed files: the name, or a temporary one beside it when a file of
  // that name is there already (it is not ours to replace), marked as this module's own.
  for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
    const std::string name = attempt == 0 ? m_name : tempName(m_name);
    m_fd = ::openat(m_dir, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (m_fd >= 0) m_name = name;
    else if (errno != EEXIST) break;
  }
  if (m_fd < 0) {
    if (reason) *reason = std::strerror(errno);
    m_name.clear();
    Remove();
    return false;
  }
  struct stat st;
  if (!setTempMark(m_fd) && ::fstat(m_fd, &st) == 0 && writeRecord(m_dir, m_name, {st})) m_recorded = true;
  return true;
}

bool QorScratchFile::Write(const std::string& bytes) {
  const char* p = bytes.data();
  size_t size = bytes.size();
  while (size > 0 && m_fd >= 0) {
    const ssize_t n = ::write(m_fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= (size_t)n;
  }
  return m_fd >= 0;
}

FILE* QorScratchFile::Reopen(std::string* reason) {
  if (m_fd < 0) {
    if (reason) *reason = std::strerror(EBADF);
    return nullptr;
  }
  const int fd = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) {
    if (reason) *reason = std::strerror(errno);
    return nullptr;
  }
  return countedStream(fd, -1, true, reason, nullptr);
}

void QorScratchFile::Truncate() {
  if (m_fd >= 0 && ::ftruncate(m_fd, 0) == 0) ::lseek(m_fd, 0, SEEK_SET);
}

void QorScratchFile::Remove() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
  if (m_dir >= 0 && !m_name.empty()) ::unlinkat(m_dir, m_name.c_str(), 0);
  if (m_dir >= 0 && m_recorded) ::unlinkat(m_dir, recordName(m_name).c_str(), 0);
  m_recorded = false;
  m_name.clear();
  if (m_dir >= 0) ::close(m_dir);
  m_dir = -1;
}

namespace {
// A call by name takes a name that fits the file system; its descriptor, or the refusal: the
// link that leads out of the folder, or the system's cause.
bool nameToCall(const char* path, std::string* reason, QorFileRefusal* refusal) {
  if (refusal) *refusal = kQorFileOpened;
  if (!path || !path[0]) {
    errno = ENOENT;
    return refuse(kQorFileNotOpened, std::strerror(ENOENT), reason, refusal);
  }
  return nameFits(path, reason, refusal);
}

int openedOrRefused(int fd, const std::string& outside, std::string* reason, QorFileRefusal* refusal) {
  if (fd >= 0) return fd;
  if (!outside.empty()) return refuse(kQorFileOutside, outside, reason, refusal), -1;
  return refuse(kQorFileNotOpened, std::strerror(errno), reason, refusal), -1;
}
}  // namespace

int QorOpenUserFolderOf(const char* path, std::string* name, std::string* reason, QorFileRefusal* refusal) {
  if (!nameToCall(path, reason, refusal)) return -1;
  std::string own, outside;
  const int dir = openFolderOf(path, name ? name : &own, &outside);
  return openedOrRefused(dir, outside, reason, refusal);
}

int QorOpenUserPath(const char* path, int flags, std::string* reason, QorFileRefusal* refusal) {
  if (!nameToCall(path, reason, refusal)) return -1;
  std::string outside;
  const int fd = openUserPath(path, flags, 0, &outside);
  return openedOrRefused(fd, outside, reason, refusal);
}

bool QorStatUserFile(const char* path, struct stat* st, std::string* reason, QorFileRefusal* refusal) {
  const int fd = QorOpenUserPath(path, O_PATH, reason, refusal);
  if (fd < 0) return false;
  const bool ok = ::fstat(fd, st) == 0 || refuse(kQorFileNotOpened, std::strerror(errno), reason, refusal);
  ::close(fd);
  return ok;
}

bool QorRemoveUserFile(const char* path, std::string* reason, QorFileRefusal* refusal) {
  std::string name;
  const int dir = QorOpenUserFolderOf(path, &name, reason, refusal);
  if (dir < 0) return errno == ENOENT || errno == ENOTDIR;
  QorUserFileHookAtCall(path);
  bool ok = ::unlinkat(dir, name.c_str(), 0) == 0 || errno == ENOENT;
  if (!ok) refuse(kQorFileNotOpened, std::strerror(errno), reason, refusal);
  ::close(dir);
  return ok;
}
