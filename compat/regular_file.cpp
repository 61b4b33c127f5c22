#include "regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

int refuse(QorFileRefusal why, const std::string& text, std::string* reason, QorFileRefusal* refusal) {
  if (reason) *reason = text;
  if (refusal) *refusal = why;
  return -1;
}

}  // namespace

int QorOpenRegularFile(const char* path, long long maxBytes, std::string* reason, QorFileRefusal* refusal) {
  if (refusal) *refusal = kQorFileOpened;
  if (!path || !path[0]) return refuse(kQorFileNotOpened, std::strerror(ENOENT), reason, refusal);
  // Non-blocking, so that a pipe without a writer does not hold the open; the type check
  // below refuses it anyway.
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return refuse(kQorFileNotOpened, std::strerror(errno), reason, refusal);
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return refuse(kQorFileNotRegular, "not a regular file but a device, a pipe or a folder", reason, refusal);
  }
  if (maxBytes >= 0 && (long long)st.st_size > maxBytes) {
    ::close(fd);
    const long long mb = (maxBytes + (1 << 20) - 1) >> 20;
    return refuse(kQorFileTooLarge, "the file is larger than " + std::to_string(mb) + " MB", reason, refusal);
  }
  // Reading a regular file never waits; blocking mode is what the readers expect of a stream.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

FILE* QorOpenRegularStream(const char* path, long long maxBytes, std::string* reason, QorFileRefusal* refusal) {
  const int fd = QorOpenRegularFile(path, maxBytes, reason, refusal);
  if (fd < 0) return nullptr;
  FILE* f = ::fdopen(fd, "rb");
  if (!f) {
    const int error = errno;
    ::close(fd);
    refuse(kQorFileNotOpened, std::strerror(error), reason, refusal);
  }
  return f;
}
