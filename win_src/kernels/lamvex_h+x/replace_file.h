// Output files that another program may read while the kernel rewrites them (field frames,
// topology frames, field distributions) are written whole under a temporary name in the same
// folder and renamed over the old file, so a reader sees either the old or the new file.
// A field frame is rewritten at every time step, so a file costs as few system calls as it can:
// the text is collected in memory and written in one call (a file of many megabytes in a few),
// and the temporary file is created with the permissions of a plain new file.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "user_file.h"

class CQorReplaceFile {
 public:
  CQorReplaceFile() = default;
  ~CQorReplaceFile();
  CQorReplaceFile(const CQorReplaceFile&) = delete;
  CQorReplaceFile& operator=(const CQorReplaceFile&) = delete;

  // Creates the temporary file beside path, retrying every 10 ms up to the given number of
  // attempts (see QorSetOpenRetryForTest) while the failure can pass; a name that is a symbolic
  // link, not a regular file, read-only or too long is refused at once. False when it failed;
  // Error() then holds the errno of the last attempt (ELOOP for a link, ENAMETOOLONG for a name
  // too long, EINVAL for the others) and Reason() the text. What a killed run left beside path is removed at its first write in the process.
  bool Open(const char* path, int attempts = 2002);
  // Before Open: the target was judged once for the run (see QorUserFileWriter::TargetChecked),
  // for a file rewritten at every time step.
  void TargetChecked(bool on) { m_bTargetChecked = on; }
  // Before Open: the new file takes the target's place by a link, without a temporary name (see
  // QorUserFileWriter::LinkOnCommit), for a field frame written at every time step.
  void LinkOnCommit(bool on) { m_bLink = on; }
  int Error() const { return m_nError; }
  const std::string& Reason() const { return m_sReason; }
  // The descriptor of the temporary file, -1 when none is open.
  int Fd() const { return m_writer.Fd(); }
  // Collects the text (written out once a few megabytes have gathered; a large block that
  // finds nothing gathered goes out at once); false once any write has failed.
  bool Write(const void* data, size_t size);
  bool Write(const std::string& text) { return Write(text.data(), text.size()); }
  bool Failed() const { return m_bFailed; }
  // Writes what is collected and closes the file without putting it in place: a set of files
  // finishes them all before it commits any. False (and the file dropped) when a write failed.
  bool Finish();
  // Finishes when not yet finished and puts the file in place of the target. False (and the
  // target untouched) when any write, the close or the renaming failed.
  bool Commit();
  // Drops the temporary file.
  void Abandon();
  // Writes what is collected, leaving the file open and unnamed: a file kept through a run
  // (the running integrals of a field distribution) is then read and rewritten in place
  // through Fd() and put in place only at its end.
  bool Flush();

 private:

  QorUserFileWriter m_writer;
  std::string m_sBuffer, m_sReason;
  bool m_bFailed = false;
  bool m_bFinished = false;
  bool m_bTargetChecked = false;
  bool m_bLink = false;
  int m_nError = 0;
};

// Opens a regular file for reading, its reads bounded by maxBytes (see QorOpenRegularStream),
// with the retries of the output files (every 10 ms, up to attempts times) while the failure
// can pass (a file held by another program); other failures end at once. On failure *error
// (when given) receives the errno of the last attempt (EINVAL: not a regular file or too
// large) and *reason the text.
FILE* QorOpenRetry(const char* path, long long maxBytes, int attempts = 2002, int* error = nullptr,
                   std::string* reason = nullptr);

// True for an open failure that can pass by waiting (a file held for a moment, a full table
// of open files); a missing folder or a denied permission stays and is reported at once.
bool QorOpenFailureMayPass(int errorCode);

// Test switch: the pause between two open attempts in ms and a cap on the number of attempts
// (0 = no cap), so that the failure paths are tested without waiting 20 s.
void QorSetOpenRetryForTest(int pauseMs, int maxAttempts);

// Open attempts of the output files since the program started, retries included.
long long QorOpenAttempts();
