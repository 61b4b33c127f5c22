// The one door through which every program reads and writes the files users give, receive and
// choose: tasks and their includes, signal and permittivity files, graph documents and the data
// they name, field and topology frames, S-matrix and signal files, generated lab tasks.
// Such files travel between users, and a name in them may lead to a device, a pipe, a /proc file
// or a link out of the chosen folder:
// - reading opens without waiting, takes regular files only and counts the bytes it actually
//   reads against the caller's bound (a /proc file reports size 0 and a file may grow while it
//   is read, so the size the system reports is never trusted);
// - writing goes to a temporary file beside the target that is renamed over it, so an
//   interrupted or failed write leaves the old file whole; a target name that is a symbolic
//   link, a device, a pipe or a folder is refused rather than written through, and so is a file
//   the user protected (read-only). The temporary file has no name while it is written (where
//   the file system allows) and carries a mark of its own once it has one: what a writer killed
//   before its commit left beside the target is removed by the next writer of that target, and
//   a user's file of the same name form never is;
// - a program that works in one folder (a kernel in its task folder) anchors it: every name
//   under it is then resolved beneath the folder's own descriptor, so that a link swapped
//   after any check carries no read or write out of it.
// Reasons are English texts of the interface dictionary (translated by the caller's window).
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <QByteArray>
#include <QIODevice>
#include <QString>

enum QorFileRefusal {
  kQorFileOpened = 0,
  kQorFileNotOpened = 1,   // the system refused the open (missing, no permission): reason = its text, errno its code
  kQorFileNotRegular = 2,  // a device, a pipe, a socket or a folder
  kQorFileTooLarge = 3,    // more bytes than the bound
  kQorFileIsLink = 4,      // a write target that is a symbolic link
  kQorFileNotWritten = 5,  // the temporary file could not be made, written or put in place
  kQorFileReadOnly = 6,    // an existing write target the user may not write
  kQorFileOutside = 7,     // a name beneath an anchored folder that leads out of it (reason names the link)
};

// ---- Reading ----

// Opens path as a stdio stream for binary reading when it is a regular file. Its reads stop at
// maxBytes (maxBytes < 0: no bound): a read beyond fails, the stream's error flag is set and
// QorUserFileOverBound tells why. A file whose reported size already exceeds the bound is refused
// at once. nullptr when refused; then *refusal and *reason (when given) say why.
FILE* QorOpenRegularStream(const char* path, long long maxBytes, std::string* reason,
                           QorFileRefusal* refusal = nullptr);
// True when a stream of QorOpenRegularStream stopped at its bound.
bool QorUserFileOverBound(FILE* stream);
// The cause of a failed read of such a stream: the bound's text or the system's.
std::string QorUserFileReadError(FILE* stream);
// Bytes read so far through such a stream (for tests that count the work).
long long QorUserFileBytesRead(FILE* stream);

// The whole file, at most maxBytes (< 0: no bound). False with *refusal/*reason when refused,
// unreadable or longer than the bound.
bool QorReadUserFile(const char* path, long long maxBytes, std::string* bytes, std::string* reason,
                     QorFileRefusal* refusal = nullptr);
bool QorReadUserFile(const QString& path, qint64 maxBytes, QByteArray* bytes, QString* reason,
                     QorFileRefusal* refusal = nullptr);
// The same for Qt readers: a seekable read-only device whose reads stop at the bound (a read past
// it fails and OverBound() tells so). size() is what the system reports, never a promise.
class QorUserFileDevice : public QIODevice {
 public:
  QorUserFileDevice() = default;
  ~QorUserFileDevice() override;
  bool Open(const QString& path, qint64 maxBytes, std::string* reason = nullptr, QorFileRefusal* refusal = nullptr);
  bool OverBound() const { return m_over; }
  qint64 BytesRead() const { return m_read; }
  const QString& fileName() const { return m_path; }
  bool isSequential() const override { return false; }
  qint64 size() const override;
  bool seek(qint64 pos) override;
  void close() override;

 protected:
  qint64 readData(char* data, qint64 maxSize) override;
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  QString m_path;
  int m_fd = -1;
  qint64 m_bound = -1, m_read = 0;
  bool m_over = false;
};

// Only checks that path could be read: a regular file within the bound (nothing is read).
bool QorCheckUserFile(const char* path, long long maxBytes, std::string* reason, QorFileRefusal* refusal = nullptr);

// The English text of a size bound, "the file is larger than N MB".
std::string QorFileBoundText(long long maxBytes);

// ---- Writing ----

// Writes a user file by replacing it: Open makes a temporary file in the target's folder
// (refused as QorUserFileWritable refuses), Write/Stream fill it, Finish gives it a temporary
// name beside the target, Commit renames it over the target. Anything short of a successful
// Commit leaves the target as it was and removes the temporary file. Open also removes the
// temporary files of the target that writers no longer running left: a name of the form this
// module gives (the process id is part of it), a regular file, and marked as its own.
class QorUserFileWriter {
 public:
  QorUserFileWriter() = default;
  ~QorUserFileWriter();
  QorUserFileWriter(const QorUserFileWriter&) = delete;
  QorUserFileWriter& operator=(const QorUserFileWriter&) = delete;

  bool Open(const char* path, std::string* reason = nullptr, QorFileRefusal* refusal = nullptr);
  // A stdio stream over the temporary file, owned by the writer; it reads too, for formats whose
  // tables are filled in after the data.
  FILE* Stream();
  bool Write(const void* data, size_t size);
  bool Write(const std::string& text) { return Write(text.data(), text.size()); }
  // Flushes, names and closes the temporary file without putting it in place: a save of several
  // files finishes them all before it commits any. False (and the temporary file gone) when any write
  // or the close failed.
  bool Finish(std::string* reason = nullptr);
  // Finishes when not yet finished and puts the file in place of the target; false (target
  // untouched) when any write, the close or the rename failed.
  bool Commit(std::string* reason = nullptr);
  void Abandon();
  const std::string& Target() const { return m_target; }
  // The system's code of the last failure (0 when none): callers that retry tell by it whether
  // waiting can help.
  int SystemError() const { return m_error; }
  // Commit exchanges the two names and deletes the old file under the temporary name instead
  // of renaming over it: a rename over an existing file makes the file system push the new
  // data to the disk at once, which a file rewritten many times a second cannot afford. Only a
  // target this process has put in place before is exchanged (the first write renames), and
  // such a target keeps the mark of the temporary file it was.
  void ExchangeOnCommit(bool on) { m_exchange = on; }
  // Before Open: the temporary files that dead writers left are looked for only at the first
  // write of this target in this process, for a file rewritten many times a second.
  void CleanOncePerProcess(bool on) { m_cleanOnce = on; }
  // Before Open: the caller has judged the target as QorUserFileWritable does, once for a run
  // that rewrites it many times a second, and Open and Commit do not judge it again.
  void TargetChecked(bool on) { m_checked = on; }
  // Before Open: Commit removes the old file and links the new one, which never had a name, in
  // its place (where the file system allows unnamed files): a file rewritten at every time step
  // then costs the fewest calls and can leave no temporary file at all, at the price of a moment
  // in which the target is missing. Readers of such a file take a missing file as "nothing new".
  void LinkOnCommit(bool on) { m_link = on; }
  // The descriptor of the temporary file (-1 when none), for its attributes.
  int Fd() const { return m_fd; }

 private:
  bool vouchForTemp(const std::string& temp);
  void dropOwnRecord();
  bool linkInPlace(std::string* reason);

  std::string m_target, m_temp, m_name;
  int m_dir = -1;  // the target's folder: checks, names and the rename all go through it
  int m_fd = -1;
  FILE* m_stream = nullptr;
  bool m_failed = false;
  int m_error = 0;
  bool m_exchange = false;
  bool m_cleanOnce = false;
  bool m_checked = false;
  bool m_finished = false;
  bool m_link = false;
  bool m_marked = false;         // the temporary file carries the mark
  std::string m_record;          // the temporary name whose record this writer made, "" when none
  std::vector<struct stat> m_inodes;  // the target's file, which an exchange puts under the temporary name
};

// Replaces path with data in one go (see QorUserFileWriter).
bool QorWriteUserFile(const char* path, const void* data, size_t size, std::string* reason = nullptr,
                      QorFileRefusal* refusal = nullptr);
bool QorWriteUserFile(const QString& path, const QByteArray& data, QString* reason = nullptr,
                      QorFileRefusal* refusal = nullptr);
// The refusal a write to path would meet before anything is written: a symbolic link (reason
// names where it leads), a device, a pipe or a folder, or an existing file the user may not
// write (its owner's write permission is off, which holds for the administrator too, or the
// system denies this user writing it), or a name longer than the file system holds (errno
// ENAMETOOLONG, kQorFileNotOpened). True when the name may be written (a missing name may).
bool QorUserFileWritable(const char* path, std::string* reason = nullptr, QorFileRefusal* refusal = nullptr);
// Removes the temporary files of path's writers whose processes are gone (the names this
// module makes, with a process id that no process of this machine has, regular files that carry
// this module's mark); the number removed.
int QorRemoveDeadTemporaries(const char* path);
// Removes path only when it is a temporary file of this module (a regular file with its mark).
bool QorRemoveMarkedLeftover(const char* path);
// True when no process of this machine has the id (one owned by another user still counts).
bool QorProcessGone(long pid);
// Test hook: called after each temporary file is finished (named) and after each one is put in place,
// so a test can end the process at a counted point of a save. nullptr: none.
void QorSetUserFileStepHookForTest(void (*hook)());
// True when path names a symbolic link; *target then holds where it leads, as the link says.
bool QorUserFileLinkTarget(const char* path, std::string* target = nullptr);

// Bytes read through every stream, device and whole-file read of this module since the program
// started: tests bound the work of a reader that opens its files itself by it.
long long QorUserFileBytesReadInAll();
// Opens for reading through this module since the program started: tests bound how often a reader
// goes back to its file by it.
long long QorUserFileOpensInAll();

// A file written in place across a long run (rows appended step after step), where a
// replacement cannot serve: opens path for writing (created when missing) only when it is a
// regular file with no other name (neither a symbolic nor a hard link: kQorFileIsLink) that the
// user may write (kQorFileReadOnly), without waiting on a pipe. With `exclusive` the file is
// locked against a second such writer (refused at once, errno EBUSY); `append` keeps what it
// holds, otherwise it is emptied once the lock is held. nullptr when refused; *refusal and
// *reason say why, and errno holds the system's code.
FILE* QorOpenUserFileInPlace(const char* path, bool append, bool exclusive, std::string* reason = nullptr,
                             QorFileRefusal* refusal = nullptr);

// ---- Anchored folders ----

// Opens folder once and, until it is released as often as it was anchored, resolves every name
// whose text lies under it (relative names against the current folder) beneath that descriptor,
// for every read, write, rename and removal of this module: links that stay inside are followed,
// a name that leads out fails with kQorFileOutside. False (reason: the system's text) when the
// folder cannot be opened.
bool QorAnchorUserFolder(const char* folder, std::string* reason = nullptr);
void QorReleaseUserFolder(const char* folder);
// True when path, below folder, leads out of it through a link (written: its folder part only;
// a part that does not exist yet is judged by the part above it that does): *link is that link
// as a name below folder and *target what it says. A link whose text climbs out or names an
// absolute place outside leads out even when nothing is there.
bool QorUserPathLeavesFolder(const char* folder, const char* path, bool written, std::string* link = nullptr,
                             std::string* target = nullptr);

// Test hooks: called with the path before each open of a name (between any check of it and the
// open), and again at each call then made through the descriptor opened (a removal, an attribute
// or its marker), so that a test swaps a link at either; and openat2 off, so that the walk the
// system without it takes is tested.
void QorSetUserFileOpenHookForTest(void (*hook)(const char* path));
// Calls that hook with path, for the calls by name of the file attributes.
void QorUserFileHookAtCall(const char* path);
void QorUseOpenat2ForTest(bool on);
// Test switch: the module acts as if the file systems had no unnamed files (O_TMPFILE) and refused
// user extended attributes, as ramfs, FAT or NFS before 4.2 do; then a record beside a temporary
// file vouches for it instead of the mark. The environment variable "QOR_TEST_FILE_FALLBACKS" set
// to "1" switches both on from the start, in the programs a test starts as well.
void QorUseFileFallbacksForTest(bool noUnnamedFiles, bool noAttributes);
// Test switch: every openat2 call fails at once with this errno, as under a sandbox that
// refuses the call (EPERM of a seccomp filter, ENOSYS, EINVAL for unknown flags); 0: off.
void QorRefuseOpenat2ForTest(int error);

// ---- Calls by name other than opens ----
// Every call that takes a name under a task folder (stat, remove, attributes) is made here,
// beneath the anchored folder's descriptor as the opens are: the test hook above is called
// before each of them too.

// The folder that holds path's last name, opened (O_PATH) beneath its anchored folder when it
// lies in one, and that name: -1 when it cannot be reached (errno; EXDEV with *reason naming the
// link, kQorFileOutside, for a folder that leads out). The caller closes it.
int QorOpenUserFolderOf(const char* path, std::string* name, std::string* reason = nullptr,
                        QorFileRefusal* refusal = nullptr);
// path itself opened with these flags (O_PATH for a file's status and attributes), a link that
// stays in the anchored folder followed as the system follows it: -1 as above.
int QorOpenUserPath(const char* path, int flags, std::string* reason = nullptr, QorFileRefusal* refusal = nullptr);
// stat of path (a link followed while it stays in the anchored folder).
bool QorStatUserFile(const char* path, struct stat* st, std::string* reason = nullptr,
                     QorFileRefusal* refusal = nullptr);
// Removes the name path (a link itself, never what it leads to): true when it is gone or was
// never there; false with *reason (kQorFileOutside when its folder leads out of the anchored one).
bool QorRemoveUserFile(const char* path, std::string* reason = nullptr, QorFileRefusal* refusal = nullptr);

// A file of the program's own in a folder of the user's (a kernel's preprocessed copy of a
// task): where the file system allows it has no name at all, so that nothing of it can meet a
// user's file or outlive the process; elsewhere it takes the name given (or a temporary name
// beside it when that name is taken) and the mark of this module's temporary files.
class QorScratchFile {
 public:
  QorScratchFile() = default;
  ~QorScratchFile();
  QorScratchFile(const QorScratchFile&) = delete;
  QorScratchFile& operator=(const QorScratchFile&) = delete;

  // path: the name it would have; its folder is the folder it lies in.
  bool Create(const char* path, std::string* reason = nullptr);
  bool IsOpen() const { return m_fd >= 0; }
  bool Write(const std::string& bytes);
  // Empties it, for a new content.
  void Truncate();
  // A new stream reading it from its start (a stream of QorOpenRegularStream's kind, no bound).
  FILE* Reopen(std::string* reason = nullptr);
  void Remove();
  // Its name when it has one (a file system without unnamed files), else "".
  const std::string& Name() const { return m_name; }

 private:
  int m_fd = -1, m_dir = -1;
  std::string m_name;
  bool m_recorded = false;  // a record vouches for the named file (no mark could be set)
};
