/*
 * Points the file descriptor of a stdio stream at a file in a private folder and back again, and
 * tells why GoogleTest's /tmp capture file could not be made. The constructor flushes the stream,
 * keeps a duplicate of its descriptor in m_saved and puts the capture file in its place. Restore
 * flushes and puts the saved descriptor back, and does so once. Take restores first and then reads
 * the whole file. m_saved of -1 marks a stream that is not redirected.
 */
#include "test_capture.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace qortest {

namespace {
std::runtime_error SystemError(const std::string& what) {
  return std::runtime_error(what + ": " + std::strerror(errno));
}
}  // namespace

StreamCapture::StreamCapture(std::FILE* stream) : m_dir("capture"), m_stream(stream) {
  const std::string path = m_dir.Path("stream.txt");
  std::fflush(m_stream);
  const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (file < 0) throw SystemError("cannot make " + path);
  const int fd = fileno(m_stream);
  m_saved = ::dup(fd);
  const bool redirected = m_saved >= 0 && ::dup2(file, fd) >= 0;
  // close() may change errno, so the dup or dup2 error is kept for the message.
  const int failure = errno;
  ::close(file);
  if (!redirected) {
    if (m_saved >= 0) ::close(m_saved);
    m_saved = -1;
    errno = failure;
    throw SystemError("cannot send the stream to " + path);
  }
}

StreamCapture::~StreamCapture() { Restore(); }

void StreamCapture::Restore() {
  if (m_saved < 0) return;
  // Output still buffered goes to the capture file before the switch back.
  std::fflush(m_stream);
  ::dup2(m_saved, fileno(m_stream));
  ::close(m_saved);
  m_saved = -1;
}

std::string StreamCapture::Take() {
  Restore();
  const std::string path = m_dir.Path("stream.txt");
  std::ifstream file(path, std::ios::binary);
  if (!file) throw SystemError("cannot read " + path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string GtestCaptureProblem() {
  const char* folder = "/tmp";
  if (::access(folder, W_OK | X_OK) != 0) return std::string("cannot write in ") + folder + ": " + std::strerror(errno);
  struct statvfs room;
  if (::statvfs(folder, &room) != 0) return std::string("cannot look at ") + folder + ": " + std::strerror(errno);
  // Some file systems (btrfs) count no inodes at all: then only the blocks say anything.
  if (room.f_files != 0 && room.f_favail == 0) return std::string(folder) + " has no inode left";
  if (room.f_bavail == 0) return std::string(folder) + " has no space left";
  return {};
}

}  // namespace qortest
