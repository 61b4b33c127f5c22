/*
 * Keeps the user's own samples as folders under one root: each subfolder holding a .quz task is
 * listed, its optional sample.json description is read, and the list is sorted newest first.
 * Loading reads the task, switches it to the X kernel when the description asks for it, and reads
 * the side files the task names within size limits, turning every refusal into a note instead of a
 * failure. Saving writes the task into a new folder named after the title and then the
 * description. Removing deletes a folder only when both its written and its real path lie inside
 * the root.
 */
#include "usersamples.h"

#include "cp1251.h"
#include "emit.h"
#include "epsfile.h"
#include "read_quz.h"
#include "reader_preprocess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <algorithm>

namespace quz::samples {

namespace {

// Name of the description file in every sample folder; a save also adds it to the list of written
// files.
const QString kJson = QStringLiteral("sample.json");

// A description is a few lines.
constexpr qint64 kMaxDescriptionBytes = 1024 * 1024;

// A missing, oversized or unreadable file leaves the sample untouched, but bad JSON gives an empty
// object, so summary becomes empty and xKernel false. Only the title is kept when the key is
// absent. An unparsable created string gives an invalid date, which userSamples then replaces with
// the task file's modification time.
void readDescription(const QString& path, UserSample* s)
{
    QByteArray bytes;
    if (!quz::readRegularFile(path, kMaxDescriptionBytes, &bytes))
        return;
    const QJsonObject o = QJsonDocument::fromJson(bytes).object();
    if (o.value(QStringLiteral("title")).isString())
        s->title = o.value(QStringLiteral("title")).toString();
    s->summary = o.value(QStringLiteral("summary")).toString();
    s->xKernel = o.value(QStringLiteral("kernel")).toString() == QLatin1String("X");
    const QJsonValue created = o.value(QStringLiteral("created"));
    if (created.isString())
        s->created = QDateTime::fromString(created.toString(), Qt::ISODate);
}

// The folder name a title gives: no characters that a file system forbids, at most 60 long.
QString folderName(const QString& title)
{
    QString name = title.trimmed();
    // Each forbidden character becomes an underscore, so "A/B: test" gives "A_B_ test".
    for (QChar& c : name)
        if (QStringLiteral("\\/:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    // Trimmed again because cutting at 60 characters can leave trailing spaces; an empty result
    // falls back to a fixed default name.
    name = name.left(60).trimmed();
    return name.isEmpty() ? QStringLiteral("образец") : name;
}

QString readError(const QString& text)
{
    return quz::tr("Ошибка чтения: ", "Read error: ") + text;
}

// The side files the task names, from the sample's folder. A sample may come from someone else:
// a link to a device or a pipe must neither fill the memory nor block, a link out of the folder
// is not the sample's file, and the sizes are weighed before anything is read.
void readSideFiles(const QString& folder, const QStringList& names, const SampleReadProgress& progress,
                   qint64 maxSideBytes, Build* b)
{
    const QDir dir(folder);
    // Two passes: the first judges every name by its path and size without reading anything, and
    // only names it takes reach the second. total sums the sizes of regular files only; anything
    // else counts as zero and is bounded when read.
    QStringList taken;
    qint64 total = 0;
    for (const QString& name : names) {
        const QFileInfo fi(dir.filePath(name));
        // The textual test comes first, so a name that leaves the folder is refused even when no
        // such file exists.
        if (!quz::reader::staysInTaskFolder(name)
            || (fi.exists() && !quz::reader::resolvesInsideFolder(fi.absoluteFilePath(), folder))) {
            b->notes.append(readError(quz::tr("файл «%1» — ссылка за пределы папки образца, он не взят",
                                              "file '%1' is a link that leads out of the sample's folder - it is not taken")
                                          .arg(name)));
        } else if (!fi.exists()) {
            b->notes.append(readError(quz::tr("файла «%1», который называет задание, в папке образца нет",
                                              "file '%1' that the task names is not in the sample's folder")
                                          .arg(name)));
        } else if (fi.isFile() && fi.size() > quz::kMaxEpsFileBytes) {
            b->notes.append(readError(quz::tr("файл «%1» (%2 МБ) больше %3 МБ — он не взят",
                                              "file '%1' (%2 MB) is larger than %3 MB - it is not taken")
                                          .arg(name)
                                          .arg((fi.size() + 1048575) / 1048576)
                                          .arg(quz::kMaxEpsFileBytes / 1048576)));
        } else if (fi.isFile() && total + fi.size() > maxSideBytes) {
            b->notes.append(readError(quz::tr("файл «%1» (%2 МБ) не взят: вместе с остальными файлами образца он больше %3 МБ",
                                              "file '%1' (%2 MB) is not taken: together with the sample's other files "
                                              "it exceeds %3 MB")
                                          .arg(name)
                                          .arg((fi.size() + 1048575) / 1048576)
                                          .arg(maxSideBytes / 1048576)));
        } else {
            taken << name;
            total += fi.isFile() ? fi.size() : 0;
        }
    }
    qint64 done = 0;
    for (const QString& name : taken) {
        const QString path = dir.filePath(name);
        QByteArray bytes;
        QString error;
        bool notOpened = false;
        // Progress is asked before each file with the bytes done so far, and heard reports bytes
        // within the current file; a false answer from either stops the reading.
        bool stopped = progress && !progress(name, done, total);
        const auto heard = [&](qint64 read) {
            stopped = progress && !progress(name, done + read, total);
            return !stopped;
        };
        // The bound holds what was weighed: a file that grew since is refused, not read on.
        if (!stopped && quz::readRegularFile(path, std::min(quz::kMaxEpsFileBytes, maxSideBytes - done), &bytes, &error,
                                             &notOpened, heard)) {
            // done counts the bytes actually read, so the bound for each next file is what remains
            // of the budget.
            b->files.insert(name, bytes);
            done += bytes.size();
        } else if (stopped) {
            b->notes.append(readError(quz::tr("чтение файлов образца прервано — «%1» и следующие не взяты",
                                              "reading the sample's files was stopped - '%1' and the ones after it are "
                                              "not taken")
                                          .arg(name)));
            // After a stop the remaining files get no notes of their own; the one note names the
            // first file not taken.
            return;
        } else {
            b->notes.append(readError(notOpened ? quz::tr("файл «%1» не открылся: %2", "file '%1' did not open: %2")
                                                      .arg(name, error)
                                                : error));
        }
    }
}

}  // namespace

QString userSamplesRoot()
{
    // A non-empty QUZD_USER_SAMPLES overrides the documents location.
    const QString env = qEnvironmentVariable("QUZD_USER_SAMPLES");
    if (!env.isEmpty())
        return env;
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
           + QStringLiteral("/QUZ Designer/Мои образцы");
}

QList<UserSample> userSamples()
{
    QList<UserSample> out;
    const QDir root(userSamplesRoot());
    if (!root.exists())
        return out;
    // Subfolders without a .quz file are skipped; when a folder has several, the first in listing
    // order is used, and the folder name serves as title unless the description gives one.
    for (const QFileInfo& sub : root.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort)) {
        // Name filters ignore letter case, so ".Quz" counts too.
        const QFileInfoList tasks = QDir(sub.absoluteFilePath())
                                        .entryInfoList({QStringLiteral("*.quz")}, QDir::Files, QDir::NoSort);
        if (tasks.isEmpty())
            continue;
        UserSample s;
        s.folder = sub.absoluteFilePath();
        s.taskFile = root.path() + QLatin1Char('/') + sub.fileName() + QLatin1Char('/') + tasks.first().fileName();
        s.title = sub.fileName();
        readDescription(sub.absoluteFilePath() + QLatin1Char('/') + kJson, &s);
        if (!s.created.isValid())
            s.created = tasks.first().lastModified();
        out.append(s);
    }
    // Samples with a valid date come before those without, newer first; the stable sort keeps
    // listing order among equal dates.
    std::stable_sort(out.begin(), out.end(), [](const UserSample& a, const UserSample& b) {
        if (a.created.isValid() != b.created.isValid())
            return a.created.isValid();
        return a.created > b.created;
    });
    return out;
}

Build loadUserSample(const UserSample& sample, bool withFiles, const SampleReadProgress& progress,
                     qint64 maxSideBytes)
{
    Build b;
    // The project is kept even when reading reported errors; those appear as notes, warnings with
    // their own prefix.
    const quz::ReadResult r = quz::readQuzFile(sample.taskFile, false);
    b.project = r.project;
    if (sample.xKernel)
        b.project.kernel = quz::X;
    for (const QString& w : r.warnings)
        b.notes.append(quz::tr("При чтении: ", "While reading: ") + w);
    for (const QString& e : r.errors)
        b.notes.append(readError(e));
    // Without withFiles no side file is opened, so the build carries only the task and its info
    // rows.
    if (withFiles && !sample.folder.isEmpty())
        readSideFiles(sample.folder, quz::sideFileNames(b.project), progress, maxSideBytes, &b);
    b.rows.append({quz::tr("Папка", "Folder"), sample.folder});
    b.rows.append({quz::tr("Шагов расчёта", "Calculation steps"), QString::number(b.project.stepCount())});
    b.rows.append({quz::tr("Фигур / входов", "Shapes / ports"),
                   QStringLiteral("%1 / %2").arg(b.project.shapes.size()).arg(b.project.ports.size())});
    if (sample.created.isValid())
        b.rows.append({quz::tr("Сохранён", "Saved"), sample.created.toString(QStringLiteral("dd.MM.yyyy hh:mm"))});
    return b;
}

quz::WriteResult saveUserSample(const QString& title, const QString& summary, const quz::Project& project,
                                const QMap<QString, QByteArray>& companions, QString* folderOut)
{
    const QString root = userSamplesRoot();
    const QString name = folderName(title);
    QString folder = root + QLatin1Char('/') + name;
    // The first free folder is taken: "Name", then "Name (2)", "Name (3)", and so on.
    for (int n = 2; QFileInfo::exists(folder); ++n)
        folder = root + QLatin1Char('/') + QStringLiteral("%1 (%2)").arg(name, QString::number(n));

    // A failed task write returns before the description is written; a failed description write
    // returns ok false but leaves the task files in the folder.
    quz::WriteResult r = quz::writeTask(folder, project, companions);
    if (!r.ok)
        return r;
    QJsonObject o;
    o.insert(QStringLiteral("title"), title.trimmed());
    o.insert(QStringLiteral("summary"), summary.trimmed());
    o.insert(QStringLiteral("kernel"), project.kernel == quz::X ? QStringLiteral("X") : QStringLiteral("H"));
    // Local time without a zone, in the ISO form readDescription parses back.
    o.insert(QStringLiteral("created"), QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
    const QString path = folder + QLatin1Char('/') + kJson;
    if (!quz::writeUserFileBytes(path, QJsonDocument(o).toJson(QJsonDocument::Indented), &r.error)) {
        r.ok = false;
        return r;
    }
    r.files.append(kJson);
    // The folder is reported only after both the task and the description were written.
    if (folderOut)
        *folderOut = folder;
    return r;
}

bool removeUserSample(const UserSample& sample)
{
    const QString root = QFileInfo(userSamplesRoot()).absoluteFilePath();
    const QFileInfo dir(sample.folder);
    // The trailing slash in the prefix refuses the root itself and siblings such as "root2".
    if (sample.folder.isEmpty() || !dir.absoluteFilePath().startsWith(root + QLatin1Char('/')))
        return false;
    // The text test alone lets "root/../elsewhere" or a link out of the root through:
    // the real locations must agree too, and a linked folder is never followed.
    if (dir.isSymLink() || !dir.isDir())
        return false;
    // canonicalFilePath is empty when the path does not exist, so a missing root refuses every
    // removal.
    const QString realRoot = QFileInfo(root).canonicalFilePath();
    const QString realDir = dir.canonicalFilePath();
    if (realRoot.isEmpty() || !realDir.startsWith(realRoot + QLatin1Char('/')))
        return false;
    return QDir(realDir).removeRecursively();
}

}  // namespace quz::samples
