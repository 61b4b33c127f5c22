// Shared helpers of the tests of the parametric sample families.
#pragma once

#include "catalogue.h"
#include "samples_fixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace samplestest {

// The sample's build through the catalogue, the given values over its defaults.
inline quz::samples::Build made(const char* id, const quz::samples::Values& values = {})
{
    const quz::samples::Sample* s = quz::samples::find(QString::fromLatin1(id));
    if (!s) {
        ADD_FAILURE() << "no sample " << id;
        return {};
    }
    return quz::samples::make(*s, values);
}

// The value of the first row with this label; "<no row>" when there is none.
inline QString row(const quz::samples::Build& b, const QString& label)
{
    for (const quz::samples::Row& r : b.rows)
        if (r.label == label)
            return r.value;
    return QStringLiteral("<no row>");
}

// The same as text gtest prints readably.
inline std::string rowText(const quz::samples::Build& b, const char* label)
{
    return row(b, QString::fromUtf8(label)).toStdString();
}

inline const quz::Shape* shapeNamed(const quz::Project& p, const QString& name)
{
    for (const quz::Shape& s : p.shapes)
        if (s.name == name)
            return &s;
    return nullptr;
}

}  // namespace samplestest
