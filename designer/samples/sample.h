// Catalogue samples: typed parameters, default values and building a task from values.
#pragma once

#include "project.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

namespace quz::samples {

// Parameter values by key; every kind travels as a double, an absent key stands for the default.
using Values = QHash<QString, double>;

struct Param {
    enum Kind : int { Number = 0, Integer = 1, Choice = 2, Flag = 3 };

    QString key;
    QString label;
    QString unit;
    QString hint;
    int kind = Number;
    double defaultValue = 0;
    double minimum = 0;
    double maximum = 0;  // the range holds only when maximum > minimum
    double step = 1.0;
    int decimals = 2;
    QStringList choices;

    static Param number(const QString& key, const QString& label, const QString& unit, double def,
                        double minimum, double maximum, double step, int decimals,
                        const QString& hint = QString());
    static Param integer(const QString& key, const QString& label, int def, int minimum, int maximum,
                         const QString& hint = QString());
    static Param choice(const QString& key, const QString& label, const QStringList& entries, int def,
                        const QString& hint = QString());
    static Param flag(const QString& key, const QString& label, bool def, const QString& hint = QString());
};

struct Row {
    QString label;
    QString value;
};

struct Build {
    quz::Project project;
    QList<Row> rows;
    QStringList notes;
    QMap<QString, QByteArray> files;  // side files written beside the task, by file name
};

using BuildFn = std::function<Build(const Values&)>;

struct Sample {
    QString id;
    QString section;
    QString title;
    QString summary;
    QString source;
    QString description;
    int kernel = 0;  // 1 X-mode, 0 H-polarisation
    QList<Param> params;
    BuildFn build;
};

Values defaults(const Sample& sample);
bool isDefault(const Sample& sample, const Values& values);
// Clamps and rounds the values to the parameters, then runs the build function;
// an exception of the build function passes through.
Build make(const Sample& sample, const Values& values);

}  // namespace quz::samples
