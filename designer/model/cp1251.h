// CP1251 text of task and side files: encoding, decoding, reading with
// encoding detection and safe writing with CR LF line ends.
#pragma once

#include <functional>

#include <QByteArray>
#include <QList>
#include <QString>

namespace quz {

// Each character outside CP1251 becomes one "?"; *replaced tells whether that happened.
QByteArray toCp1251(const QString& text, bool* replaced = nullptr);
QString fromCp1251(const QByteArray& bytes);
// UTF-8 with BOM, plain ASCII, valid UTF-8, else CP1251; *utf8 tells which.
QString decodeQuzBytes(const QByteArray& bytes, bool* utf8 = nullptr);
// Task files and the side files read with them stay below this size (the kernels' preprocessor
// holds 30 million characters, a designer ".sig" stays under 15 MB).
constexpr qint64 kMaxTaskFileBytes = 64 * 1024 * 1024;
// The kernels read a signal file (".sig") of at most this size and refuse a larger one, so the
// designer does not take one either.
constexpr qint64 kMaxSignalFileBytes = 32 * 1024 * 1024;

// Why `path` is not read: it is a device, a pipe or a folder (in the interface language).
QString notRegularFileError(const QString& path);
// Why `path` is not read: it is larger than `maxBytes`.
QString fileTooLargeError(const QString& path, qint64 maxBytes);
// Reads a whole regular file (links followed) of at most `maxBytes`. Devices, pipes and folders
// are refused without blocking, larger files without reading them; *error says why in the
// interface language. When the file does not open at all, *notOpened is set and *error holds
// only the system's reason, for the caller's own wording.
// `progress`, when given, hears the bytes read so far after every megabyte; false stops the
// reading (false returned, *error empty).
bool readRegularFile(const QString& path, qint64 maxBytes, QByteArray* bytes, QString* error = nullptr,
                     bool* notOpened = nullptr, const std::function<bool(qint64)>& progress = {});
// Bytes that readRegularFile has read since the program started: the reading work of opening a
// task with its side files, which tests bound by the files' sizes.
qint64 regularFileBytesRead();
// Reads a task or side file (a regular file of at most maxBytes); the text comes back with LF
// line ends.
bool readQuzFileText(const QString& path, QString* text = nullptr, QString* error = nullptr,
                     bool* utf8 = nullptr, qint64 maxBytes = kMaxTaskFileBytes);
// Text as the CP1251 writer stores it: CR LF line ends, each character outside CP1251 a "?".
QByteArray cp1251Lines(const QString& text, bool* replaced = nullptr);
// Writes CP1251 with CR LF by replacing the file: the old file stays unless the new one is
// complete, and a target that is a symbolic link, a device, a pipe, a folder or read-only is
// refused.
bool writeCp1251File(const QString& path, const QString& text, QString* error = nullptr,
                     bool* replaced = nullptr);
struct FileToWrite {
    QString path;
    QByteArray bytes;
    bool executable = false;  // runnable by everyone, as a run script
};
// Writes the files of one save together: each goes to a temporary file first and none is put in
// place before all are written, so a refused or failed save leaves every file as it was. On
// failure *error holds the CP1251 writer's text and *failed the index of the file that failed.
bool writeFilesTogether(const QList<FileToWrite>& files, QString* error = nullptr, int* failed = nullptr);
// The same for bytes as they are, with an error in the interface language naming the file;
// *placed counts the files put in place (all but a failure while putting them in place: none).
bool writeUserFileBytes(const QString& path, const QByteArray& bytes, QString* error = nullptr);
bool writeUserFiles(const QList<FileToWrite>& files, QString* error = nullptr, int* placed = nullptr);
// Why `path` is never written, in the interface language, naming it: a symbolic link (with where
// it leads), a device, a pipe or a folder, or a file the user may not write; empty when it may
// be. Savers check all their targets with it before writing any.
QString writeRefusal(const QString& path);

}  // namespace quz
