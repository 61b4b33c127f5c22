/*
 * Converts text between QString and Windows-1251 bytes, decodes task files that may be UTF-8 or
 * CP1251, reads regular files under a byte bound, and writes groups of files so that all of them
 * are replaced or none. Reading runs readQuzFileText, then readRegularFile, then decodeQuzBytes,
 * and finally normalises line ends to "\n". Writing runs cp1251Lines and toCp1251 into
 * writeFilesTogether, or passes raw bytes to writeUserFiles. Both writers use replaceFiles and
 * differ only in how they report a failure. g_bytesRead counts every byte that readRegularFile
 * reads, across all calls.
 */
#include "cp1251.h"

#include "file_reason.h"
#include "project.h"

#include "user_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <vector>

namespace quz {

namespace {

// Upper half (0x80..0xFF) of Windows-1251; the undefined 0x98 reads as U+FFFD.
const char16_t kUpperHalf[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // C0
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  // C8
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  // D0
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  // D8
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // E0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  // E8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  // F0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  // F8
};

// Stateless decoding treats the array as complete, so a sequence cut off at the end counts as an
// error; ConvertInitialBom drops a leading byte-order mark.
QString decodeUtf8(const QByteArray& bytes, bool* invalid)
{
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (invalid)
        *invalid = decoder.hasError();
    return text;
}

}  // namespace

QByteArray toCp1251(const QString& text, bool* replaced)
{
    // The flag is cleared first, so it reports only this call.
    if (replaced)
        *replaced = false;
    QByteArray out;
    if (text.isEmpty())
        return out;
    // Each UTF-16 unit yields at most one byte, and a surrogate pair yields a single byte.
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text.at(i).unicode();
        // A valid surrogate pair becomes one '?' and both units are skipped; a lone surrogate
        // falls through to the search, is not found, and also becomes '?'.
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            out.append('?');
            if (replaced)
                *replaced = true;
            ++i;
            continue;
        }
        if (u < 0x80) {
            out.append(char(u));
            continue;
        }
        // Arithmetic shortcut: 0x0410 - 0x350 = 0xC0 and 0x044F - 0x350 = 0xFF, so this run maps
        // onto the top 64 bytes without the search.
        if (u >= 0x0410 && u <= 0x044F) {
            out.append(char(u - 0x350));
            continue;
        }
        int found = -1;
        // The table holds U+FFFD at the undefined slot; skipping the search keeps a replacement
        // character from being written as byte 0x98 without setting the flag.
        if (u != 0xFFFD) {
            // Linear search over the upper half; index k means byte 0x80 + k.
            for (int k = 0; k < 128; ++k)
                if (kUpperHalf[k] == u) {
                    found = k;
                    break;
                }
        }
        if (found >= 0) {
            out.append(char(0x80 + found));
        } else {
            out.append('?');
            if (replaced)
                *replaced = true;
        }
    }
    return out;
}

// Gives one QChar per byte, so the text is exactly as long as the input; byte 0x98 gives U+FFFD.
QString fromCp1251(const QByteArray& bytes)
{
    QString text;
    if (bytes.isEmpty())
        return text;
    text.resize(bytes.size());
    QChar* dst = text.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(bytes.at(i));
        dst[i] = QChar(b < 0x80 ? char16_t(b) : kUpperHalf[b - 0x80]);
    }
    return text;
}

// Decides in order: a UTF-8 byte-order mark means UTF-8; no byte at or above 0x80 means plain
// ASCII; a valid UTF-8 decode means UTF-8; anything else is CP1251. A file whose only high byte is
// 0xC0, which UTF-8 never allows, ends up as CP1251.
QString decodeQuzBytes(const QByteArray& bytes, bool* utf8)
{
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        if (utf8)
            *utf8 = true;
        // Errors are ignored here, so a marked file is taken as UTF-8 even if it holds invalid
        // sequences.
        return decodeUtf8(bytes.mid(3), nullptr);
    }
    bool highBit = false;
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) {
            highBit = true;
            break;
        }
    if (!highBit) {
        if (utf8)
            *utf8 = false;
        // Without high bytes, Latin-1 and ASCII decode alike.
        return QString::fromLatin1(bytes);
    }
    bool invalid = true;
    QString text = decodeUtf8(bytes, &invalid);
    if (!invalid) {
        if (utf8)
            *utf8 = true;
        return text;
    }
    if (utf8)
        *utf8 = false;
    return fromCp1251(bytes);
}

namespace {
// Relaxed atomic, so reads on any thread may add to it; nothing in this file resets it.
std::atomic<qint64> g_bytesRead{0};
}  // namespace

qint64 regularFileBytesRead()
{
    return g_bytesRead.load();
}

QString notRegularFileError(const QString& path)
{
    return tr("«%1» — не обычный файл, а устройство, канал или папка",
              "'%1' is not an ordinary file but a device, a pipe or a folder")
        .arg(QFileInfo(path).fileName());
}

QString fileTooLargeError(const QString& path, qint64 maxBytes)
{
    return tr("файл «%1» больше %2 МБ", "file '%1' is larger than %2 MB")
        .arg(QFileInfo(path).fileName())
        .arg(double(maxBytes) / (1024 * 1024), 0, 'g', 4);
}

// An open failure yields one of three results: a not-regular text, a too-large text, or the
// module's reason with notOpened set. A negative maxBytes only sets the chunk size to 1 MiB.
bool readRegularFile(const QString& path, qint64 maxBytes, QByteArray* bytes, QString* error, bool* notOpened,
                     const std::function<bool(qint64)>& progress)
{
    if (notOpened)
        *notOpened = false;
    const auto tooLarge = [&]() {
        if (error)
            *error = fileTooLargeError(path, maxBytes);
        return false;
    };
    std::string reason;
    QorFileRefusal refusal = kQorFileOpened;
    // Opens without waiting and takes regular files only; the bound counts the bytes actually read.
    FILE* file = QorOpenRegularStream(QFile::encodeName(path).constData(), maxBytes, &reason, &refusal);
    if (!file) {
        if (refusal == kQorFileNotRegular) {
            if (error)
                *error = notRegularFileError(path);
            return false;
        }
        if (refusal == kQorFileTooLarge)
            return tooLarge();
        if (notOpened)
            *notOpened = true;
        if (error)
            *error = userFileReason(reason);
        return false;
    }
    const std::unique_ptr<FILE, int (*)(FILE*)> closer(file, std::fclose);
    // In chunks, so that a small file does not take a buffer of the whole bound.
    QByteArray data;
    // The extra byte matters: with maxBytes = 10 the chunk is 11, so a 10-byte file gives n = 10 <
    // 11 and ends after one read instead of needing a second, empty one.
    std::vector<char> chunk(size_t(maxBytes < 0 ? 1 << 20 : std::min<qint64>(1 << 20, maxBytes + 1)));
    for (;;) {
        const size_t n = std::fread(chunk.data(), 1, chunk.size(), file);
        // Bytes are appended and counted before the error check, so a failed read still adds to
        // the counter.
        data.append(chunk.data(), qsizetype(n));
        g_bytesRead.fetch_add(qint64(n), std::memory_order_relaxed);
        if (std::ferror(file)) {
            // Going past the bound shows up as a stream error, so it must be told apart from a
            // real read error.
            if (QorUserFileOverBound(file))
                return tooLarge();
            if (error)
                *error = tr("файл «%1» не прочитан: %2", "file '%1' was not read: %2")
                             .arg(QFileInfo(path).fileName(), userFileReason(QorUserFileReadError(file)));
            return false;
        }
        // progress receives the running total; returning false cancels with an empty error, which
        // lets callers tell a cancel from a failure.
        if (n > 0 && progress && !progress(data.size())) {
            if (error)
                error->clear();
            return false;
        }
        // A short read means end of file, because errors were already handled above.
        if (n < chunk.size())
            break;
    }
    // *bytes is set only on success and keeps its old contents otherwise.
    if (bytes)
        *bytes = std::move(data);
    return true;
}

bool readQuzFileText(const QString& path, QString* text, QString* error, bool* utf8, qint64 maxBytes)
{
    QByteArray bytes;
    bool notOpened = false;
    if (!readRegularFile(path, maxBytes, &bytes, error, &notOpened)) {
        // Only an open failure gets this prefix; the other failures keep their own text.
        if (notOpened && error)
            *error = QString::fromUtf8("не удалось открыть файл: %1").arg(*error);
        return false;
    }
    QString decoded = decodeQuzBytes(bytes, utf8);
    // CRLF is folded first; otherwise each CRLF would turn into two newlines.
    decoded.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    decoded.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (text)
        *text = decoded;
    return true;
}

namespace {

// The stage at which replacing a file failed picks the writer's text; reason is the module's.
enum class WriteStage { Done, Open, Write, Commit };

struct Failure {
    // Also the success test: callers check index < 0.
    int index = -1;  // the file that failed, -1 when none did
    WriteStage stage = WriteStage::Done;
    std::string reason;
    QorFileRefusal refusal = kQorFileOpened;
};

// Every file goes to its temporary file first; they are put in place only once all are written,
// so a refusal, a full disk or a killed save leaves the files as they were (a kill can fall only
// between the last renames).
Failure replaceFiles(const QList<FileToWrite>& files)
{
    Failure f;
    std::vector<std::unique_ptr<QorUserFileWriter>> writers;
    for (int i = 0; i < files.size(); ++i) {
        // Each writer lives in the vector until the commit loop, so every temporary file is still
        // pending when the renames begin.
        writers.push_back(std::make_unique<QorUserFileWriter>());
        QorUserFileWriter& w = *writers.back();
        // Set before each step, so a failure names the file it happened on.
        f.index = i;
        if (!w.Open(QFile::encodeName(files[i].path).constData(), &f.reason, &f.refusal)) {
            f.stage = WriteStage::Open;
            return f;
        }
        struct stat st;
        // Adds execute permission for user, group and others to the current mode; if fstat fails,
        // the bit is simply not set.
        if (files[i].executable && ::fstat(w.Fd(), &st) == 0)
            ::fchmod(w.Fd(), (st.st_mode & 07777) | S_IXUSR | S_IXGRP | S_IXOTH);
        // A failed write is told by Finish, which gives its cause and drops the temporary file.
        const bool written = w.Write(files[i].bytes.constData(), size_t(files[i].bytes.size()));
        // Finish runs even after a failed Write, so the cause is recorded and the temporary file
        // is dropped.
        if (!w.Finish(&f.reason) || !written) {
            f.stage = WriteStage::Write;
            return f;
        }
    }
    // Renames start only after every file has been written; a failed commit at i leaves files 0 to
    // i-1 already in place.
    for (int i = 0; i < files.size(); ++i) {
        f.index = i;
        if (!writers[size_t(i)]->Commit(&f.reason)) {
            f.stage = WriteStage::Commit;
            return f;
        }
    }
    return Failure();
}

// The cause of a refused target in the interface language, naming the file; empty for a failure
// of the system, which the module's text says.
QString refusalText(const QString& path, QorFileRefusal refusal)
{
    if (refusal == kQorFileNotRegular)
        return notRegularFileError(path);
    if (refusal == kQorFileReadOnly)
        return tr("«%1»: файл только для чтения", "'%1': the file is read-only").arg(QDir::toNativeSeparators(path));
    std::string target;
    // When the link target cannot be read, the function returns an empty string like any other
    // system failure.
    if (refusal == kQorFileIsLink && QorUserFileLinkTarget(QFile::encodeName(path).constData(), &target))
        return tr("«%1»: символическая ссылка на %2: через ссылку файл не записывается",
                  "'%1': a symbolic link to %2: a file is never written through a link")
            .arg(QDir::toNativeSeparators(path), QFile::decodeName(target.c_str()));
    return QString();
}

// The texts of the CP1251 writer, which speaks Russian only (labgen's console).
QString cp1251WriteError(const Failure& f)
{
    // Commit and any other stage fall through to the last text.
    return QString::fromUtf8(f.stage == WriteStage::Open    ? "не удалось открыть файл: %1"
                             : f.stage == WriteStage::Write ? "файл записан не полностью: %1"
                                                            : "не удалось сохранить файл: %1")
        .arg(userFileReason(f.reason));
}

}  // namespace

QByteArray cp1251Lines(const QString& text, bool* replaced)
{
    QString body = text;
    // Existing CRLFs are folded before every LF is widened, so they are not doubled; a lone CR is
    // left as it is.
    body.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    body.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return toCp1251(body, replaced);
}

bool writeCp1251File(const QString& path, const QString& text, QString* error, bool* replaced)
{
    return writeFilesTogether({{path, cp1251Lines(text, replaced)}}, error);
}

bool writeFilesTogether(const QList<FileToWrite>& files, QString* error, int* failed)
{
    const Failure f = replaceFiles(files);
    // failed receives -1 when every file was placed.
    if (failed)
        *failed = f.index;
    if (f.index >= 0 && error)
        *error = cp1251WriteError(f);
    return f.index < 0;
}

bool writeUserFileBytes(const QString& path, const QByteArray& bytes, QString* error)
{
    return writeUserFiles({{path, bytes}}, error);
}

bool writeUserFiles(const QList<FileToWrite>& files, QString* error, int* placed)
{
    const Failure f = replaceFiles(files);
    if (placed)
        *placed = f.index < 0 ? int(files.size()) : f.stage == WriteStage::Commit ? f.index : 0;
    if (f.index < 0 || !error)
        return f.index < 0;
    const QString path = files[f.index].path;
    *error = tr("не удалось записать %1: %2", "could not write %1: %2")
                 .arg(QDir::toNativeSeparators(path),
                      f.refusal == kQorFileNotRegular ? notRegularFileError(path) : userFileReason(f.reason));
    return false;
}

QString writeRefusal(const QString& path)
{
    QorFileRefusal refusal = kQorFileOpened;
    // Empty when the path is writable, and also when refusalText has no text for the refusal.
    if (QorUserFileWritable(QFile::encodeName(path).constData(), nullptr, &refusal))
        return QString();
    return refusalText(path, refusal);
}

}  // namespace quz
