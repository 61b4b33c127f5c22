// What a test program writes to its standard output or error, caught in a file of the test's own.
// GoogleTest's captures keep theirs in a fixed "/tmp/" file and end the whole program when that
// cannot be made (a full /tmp, say); this one fails only the test, with the reason.
#pragma once

#include <cstdio>
#include <string>

#include "test_folders.h"

namespace qortest {

// Sends `stream` (stdout or stderr) into a file in a folder of its own until Take() or the end of
// the capture. Throws std::runtime_error with the reason when it cannot, which fails the test.
class StreamCapture {
 public:
  explicit StreamCapture(std::FILE* stream);
  ~StreamCapture();
  StreamCapture(const StreamCapture&) = delete;
  StreamCapture& operator=(const StreamCapture&) = delete;

  // Gives the stream back and returns what it received.
  std::string Take();

 private:
  void Restore();

  PrivateDir m_dir;
  std::FILE* m_stream;
  int m_saved = -1;
};

// Why GoogleTest's own output capture (a death test's, which has no other place) cannot make its
// file in "/tmp/" now, or "" when nothing stands in its way.
std::string GtestCaptureProblem();

}  // namespace qortest
