// Reference results of kernel runs of the catalogue's samples at their default parameters
// and of its lessons: date, run line and the |Sij| levels at the frequencies or angles of
// interest. Program data, one table per interface language, never changed.
#pragma once

#include "sample.h"

#include <QList>
#include <QString>

namespace quz::samples {

struct Baked {
    QString id;
    QString date;  // yyyy-MM-dd, shown as text
    QString run;   // grid, step, run time and number of steps of the run
    QList<Row> rows;
};

const QList<Baked>& bakedTable();

}  // namespace quz::samples
