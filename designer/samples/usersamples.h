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
// The task with its summary rows, reading notes and ".eps" companion files; problems
// become notes.
Build loadUserSample(const UserSample& sample);
// Writes the project as a new sample folder named after the title; *folderOut gets the
// folder on full success only.
quz::WriteResult saveUserSample(const QString& title, const QString& summary, const quz::Project& project,
                                const QMap<QString, QByteArray>& companions, QString* folderOut = nullptr);
// Deletes the sample's folder; refuses anything that is not a real folder below the root.
bool removeUserSample(const UserSample& sample);

}  // namespace quz::samples
