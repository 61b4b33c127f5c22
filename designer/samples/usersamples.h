// The user's own samples: one folder per sample below a common root, holding the task files
// as the task writer wrote them and a "sample.json" with title, summary, kernel and time.
// Nothing is kept between calls; every call reads or changes the disk anew.
#pragma once

#include "emit.h"
#include "project.h"
#include "sample.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>

namespace quz::samples {

struct UserSample {
    QString folder;    // absolute, with "/" separators
    QString taskFile;  // root / sub-folder / task file name
    QString title;
    QString summary;
    bool xKernel = false;
    QDateTime created;
};

// "QUZD_USER_SAMPLES" when set and not empty, else a folder in the user's documents.
// The folder is not created here.
QString userSamplesRoot();
// The samples under the root, newest first; an absent root gives none.
QList<UserSample> userSamples();
// The side files of one sample together stay below this: a few full-size distributions.
constexpr qint64 kMaxSampleSideBytes = 512 * 1024 * 1024;
// Progress of reading a sample's side files: the file being read, the bytes read so far and
// the bytes of all files to read; false stops the reading.
using SampleReadProgress = std::function<bool(const QString& file, qint64 done, qint64 total)>;
// The task with its summary rows, reading notes and the ".eps" side files its task names (when
// withFiles), all of them together within maxSideBytes; problems, a refused file and a stopped
// reading become notes.
Build loadUserSample(const UserSample& sample, bool withFiles = true, const SampleReadProgress& progress = {},
                     qint64 maxSideBytes = kMaxSampleSideBytes);
// Writes the project as a new sample folder named after the title; *folderOut gets the
// folder on full success only.
quz::WriteResult saveUserSample(const QString& title, const QString& summary, const quz::Project& project,
                                const QMap<QString, QByteArray>& companions, QString* folderOut = nullptr);
// Deletes the sample's folder; refuses anything that is not a real folder below the root.
bool removeUserSample(const UserSample& sample);

}  // namespace quz::samples
