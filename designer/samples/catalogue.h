// The lists of the sample catalogue: its sections, every sample in the interface language,
// look-up by id and section, and the reference result of a sample. Each list is built once
// per language on first use and never changed, so pointers into it stay valid to exit.
#pragma once

#include "baked.h"
#include "sample.h"

#include <QList>
#include <QString>

namespace quz::samples {

struct Section {
    QString id;
    QString title;
    QString subtitle;
};

const QList<Section>& sections();
const QList<Sample>& all();
const Sample* find(const QString& id);
QList<const Sample*> inSection(const QString& sectionId);
const Baked* baked(const QString& id);

// The families that fill the catalogue, in catalogue order; each appends its samples
// with texts in the current interface language.
void addWaveguides(QList<Sample>* list);
void addAntennas(QList<Sample>* list);
void addMicrostrip(QList<Sample>* list);
void addMedia(QList<Sample>* list);
void addLessons(QList<Sample>* list);

}  // namespace quz::samples
