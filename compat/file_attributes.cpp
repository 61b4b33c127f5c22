#include "file_attributes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "user_file.h"

namespace {

const char kXattrName[] = "user.qor.archive";
std::atomic<bool> g_forceMarker{false};
std::atomic<unsigned> g_markerCount{0};

bool UseMarkerOnly() {
  if (g_forceMarker.load()) return true;
  const char* env = std::getenv("QOR_TEST_ARCHIVE_MARKER");
  const char* fallbacks = std::getenv("QOR_TEST_FILE_FALLBACKS");
  return (env && (env[0] == '1' || env[0] == '2')) || (fallbacks && fallbacks[0] == '1');
}

// Where extended attributes are refused, a cleared archive attribute is kept on the file itself:
// its modification time with this exact fraction of a second. Any write gives the file a new
// time, which sets the attribute again, as a write does on Windows. Where the file system keeps
// coarser times (FAT keeps 2 s) the marker file beside it serves. "QOR_TEST_ARCHIVE_MARKER" set to
// "2" takes the marker file at once, as on such a file system.
constexpr long kClearedNs = 990000000;

bool TimeMarkRefused() {
  const char* env = std::getenv("QOR_TEST_ARCHIVE_MARKER");
  return env && env[0] == '2';
}

bool TimeMarkClears(const struct stat& st) { return !TimeMarkRefused() && st.st_mtim.tv_nsec == kClearedNs; }

// The modification time of a file whose attribute is cleared (within the second it has) or set
// again (a nanosecond earlier).
struct timespec MarkedTime(const struct timespec& mtime, bool archive) {
  struct timespec t = mtime;
  if (archive) t.tv_nsec = kClearedNs - 1;
  else t.tv_nsec = kClearedNs;
  return t;
}

// The file system gives no user extended attributes on this file.
bool XattrRefused(int error) { return error == ENOTSUP || error == EOPNOTSUPP || error == EPERM; }

std::string MarkerText(const struct stat& st) {
  char text[64];
  std::snprintf(text, sizeof text, "%llu:%llu\n", (unsigned long long)st.st_dev, (unsigned long long)st.st_ino);
  return text;
}

// A file as the calls below reach it, beneath the task folder when that is anchored: the file
// itself opened without reading (O_PATH), its status and attributes taken through that
// descriptor, and its folder's descriptor for the marker beside it.
struct Place {
  int fd = -1;
  std::string path, self;
  ~Place() {
    if (fd >= 0) close(fd);
    if (dir >= 0) close(dir);
  }
  bool Open(const char* name) {
    if (!name) return false;
    path = name;
    fd = QorOpenUserPath(name, O_PATH);
    if (fd < 0) return false;
    self = "/proc/self/fd/" + std::to_string(fd);
    return true;
  }
  // The file's folder, opened only where the marker is needed.
  int Dir() {
    if (dir < 0) dir = QorOpenUserFolderOf(path.c_str(), &name);
    return dir;
  }
  std::string Marker() const { return "." + name + ".qorarc"; }
  // Each call through the descriptors passes the module's test hook first.
  void AtCall() const { QorUserFileHookAtCall(path.c_str()); }
  // An extended attribute call: through /proc/self/fd, as a descriptor without reading (O_PATH)
  // takes none; where /proc is missing, through the file opened for reading.
  template <typename Call>
  ssize_t Attribute(Call call) {
    AtCall();
    const ssize_t rc = call(self.c_str(), -1);
    if (rc >= 0 || errno != ENOENT) return rc;
    const int readable = QorOpenUserPath(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY);
    if (readable < 0) return -1;
    const ssize_t again = call(nullptr, readable);
    const int error = errno;
    close(readable);
    errno = error;
    return again;
  }

 private:
  int dir = -1;
  std::string name;
};

bool MarkerClears(Place& at, const struct stat& st) {
  if (at.Dir() < 0) return false;
  at.AtCall();
  const int fd = openat(at.Dir(), at.Marker().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  char text[64] = {0};
  const ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  text[n > 0 ? n : 0] = 0;
  return MarkerText(st) == text;
}

// The marker is written whole under a temporary name and renamed, so a reader never sees a
// part of it.
bool WriteMarker(Place& at, const struct stat& st) {
  if (at.Dir() < 0) return false;
  at.AtCall();
  const std::string marker = at.Marker();
  std::string tmp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    tmp = marker + "." + std::to_string(getpid()) + "." + std::to_string(g_markerCount.fetch_add(1));
    fd = openat(at.Dir(), tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;
  const std::string text = MarkerText(st);
  bool ok = write(fd, text.data(), text.size()) == (ssize_t)text.size();
  ok = (close(fd) == 0) && ok;
  if (ok && renameat(at.Dir(), tmp.c_str(), at.Dir(), marker.c_str()) == 0) return true;
  unlinkat(at.Dir(), tmp.c_str(), 0);
  return false;
}

// Removes the marker only when it is this module's marker of this very file, as its reader
// judges it: a user's file of that name, or the marker of an older file, is left alone.
bool RemoveMarker(Place& at, const struct stat& st) {
  if (!MarkerClears(at, st)) return at.Dir() >= 0;
  at.AtCall();
  return unlinkat(at.Dir(), at.Marker().c_str(), 0) == 0 || errno == ENOENT;
}

// True when the time now carries the attribute as asked; set through the file's own descriptor,
// so a link swapped meanwhile carries no time out of the folder.
bool SetTimeMark(Place& at, const struct stat& st, bool archive) {
  if (TimeMarkRefused()) return false;
  if (archive && st.st_mtim.tv_nsec != kClearedNs) return true;
  const struct timespec times[2] = {{0, UTIME_OMIT}, MarkedTime(st.st_mtim, archive)};
  struct stat now;
  return at.Attribute([&](const char* p, int fd) -> ssize_t {
           return p ? utimensat(AT_FDCWD, p, times, 0) : futimens(fd, times);
         }) == 0 &&
         fstat(at.fd, &now) == 0 && (now.st_mtim.tv_nsec == kClearedNs) == !archive;
}

bool ArchiveCleared(Place& at, const struct stat& st) {
  if (!UseMarkerOnly()) {
    char value[8];
    ssize_t n = at.Attribute([&](const char* p, int fd) {
      return p ? getxattr(p, kXattrName, value, sizeof value) : fgetxattr(fd, kXattrName, value, sizeof value);
    });
    if (n >= 0) return n == 1 && value[0] == '0';
    if (!XattrRefused(errno)) return false;
  }
  if (TimeMarkClears(st)) return true;
  return MarkerClears(at, st);
}

bool SetArchive(Place& at, const struct stat& st, bool archive) {
  if (!UseMarkerOnly()) {
    const ssize_t rc = at.Attribute([&](const char* p, int fd) -> ssize_t {
      if (archive) return p ? removexattr(p, kXattrName) : fremovexattr(fd, kXattrName);
      return p ? setxattr(p, kXattrName, "0", 1, 0) : fsetxattr(fd, kXattrName, "0", 1, 0);
    });
    if (rc == 0 || (archive && errno == ENODATA)) return true;
    if (!XattrRefused(errno)) return false;
  }
  // No file is left beside it where the time can carry the attribute.
  if (SetTimeMark(at, st, archive)) return archive ? RemoveMarker(at, st) : true;
  return archive ? RemoveMarker(at, st) : WriteMarker(at, st);
}

std::string Utf8(const wchar_t* text) {
  std::string out;
  for (; *text; ++text) {
    unsigned long c = (unsigned long)*text;
    if (c < 0x80) {
      out += (char)c;
    } else if (c < 0x800) {
      out += (char)(0xC0 | (c >> 6));
      out += (char)(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += (char)(0xE0 | (c >> 12));
      out += (char)(0x80 | ((c >> 6) & 0x3F));
      out += (char)(0x80 | (c & 0x3F));
    } else {
      out += (char)(0xF0 | ((c >> 18) & 0x07));
      out += (char)(0x80 | ((c >> 12) & 0x3F));
      out += (char)(0x80 | ((c >> 6) & 0x3F));
      out += (char)(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace

std::string QorArchiveMarkerPath(const char* path) {
  std::string p = path ? path : "";
  size_t slash = p.find_last_of('/');
  std::string folder = slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
  return folder + "." + name + ".qorarc";
}

bool QorClearArchiveOfOpenFile(int fd) {
  if (fd < 0) return false;
  if (!UseMarkerOnly()) {
    if (fsetxattr(fd, kXattrName, "0", 1, 0) == 0) return true;
    if (!XattrRefused(errno)) return false;
  }
  if (TimeMarkRefused()) return false;
  // The time it is now, in the fraction that clears the attribute.
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  const struct timespec times[2] = {{0, UTIME_OMIT}, MarkedTime(now, false)};
  struct stat st;
  return futimens(fd, times) == 0 && fstat(fd, &st) == 0 && st.st_mtim.tv_nsec == kClearedNs;
}

void QorArchiveForceMarkerForTest(bool force) { g_forceMarker.store(force); }

DWORD GetFileAttributesA(const char* path) {
  struct stat st;
  Place at;
  if (!at.Open(path) || fstat(at.fd, &st) != 0) return INVALID_FILE_ATTRIBUTES;
  if (S_ISDIR(st.st_mode)) return FILE_ATTRIBUTE_DIRECTORY;
  DWORD attributes = 0;
  if (!(st.st_mode & S_IWUSR)) attributes |= FILE_ATTRIBUTE_READONLY;
  if (!ArchiveCleared(at, st)) attributes |= FILE_ATTRIBUTE_ARCHIVE;
  return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

BOOL SetFileAttributesA(const char* path, DWORD attributes) {
  struct stat st;
  Place at;
  if (!at.Open(path) || fstat(at.fd, &st) != 0) return FALSE;
  if (S_ISDIR(st.st_mode)) return TRUE;
  // Only the archive attribute is kept: the handshake must never leave a file's permissions
  // changed, so a read-only file stays read-only and, where its extended attribute cannot be
  // written, the call simply fails.
  return SetArchive(at, st, (attributes & FILE_ATTRIBUTE_ARCHIVE) != 0) ? TRUE : FALSE;
}

BOOL SetFileAttributesW(const wchar_t* path, DWORD attributes) {
  if (!path) return FALSE;
  return SetFileAttributesA(Utf8(path).c_str(), attributes);
}
