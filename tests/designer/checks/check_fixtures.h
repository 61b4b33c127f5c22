// Small projects and helpers shared by the tests of the task checks.
#pragma once

#include "diagnostics.h"
#include "project.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <functional>
#include <ostream>
#include <vector>

namespace quzcheck {

// A task without errors or warnings: H kernel, 240 x 80 mm, one frequency,
// an active continuous port on the left and a passive port on the right.
inline quz::Project cleanProject()
{
    quz::Project p;
    p.name = QStringLiteral("t1");
    p.freqs = {3.0};
    p.outFile = QStringLiteral("sig");
    p.sFile = QStringLiteral("smat");
    quz::Port in;
    in.id = 1;
    in.name = QStringLiteral("in");
    in.side = quz::Left;
    in.from = 10;
    in.to = 70;
    in.active = true;
    quz::Port out = in;
    out.id = 2;
    out.name = QStringLiteral("out");
    out.side = quz::Right;
    out.active = false;
    p.ports = {in, out};
    return p;
}

inline quz::Shape rect(int id, const char* name, double x1, double x2, double y1, double y2,
                       quz::Material material = quz::Metal)
{
    quz::Shape s;
    s.id = id;
    s.name = QString::fromUtf8(name);
    s.kind = quz::Rect;
    s.material = material;
    s.x1 = x1;
    s.x2 = x2;
    s.y1 = y1;
    s.y2 = y2;
    return s;
}

inline quz::Shape dielectric(int id, const char* name, double x1, double x2, double y1, double y2, double eps)
{
    quz::Shape s = rect(id, name, x1, x2, y1, y2, quz::Dielectric);
    s.eps = eps;
    return s;
}

// A plasma rectangle with a plain density (m^-3) and, when b is not 0, a magnetisation (T).
inline quz::Shape plasma(int id, const char* name, double x1, double x2, double y1, double y2, double n, double b = 0)
{
    quz::Shape s = rect(id, name, x1, x2, y1, y2, quz::Dielectric);
    s.plasma.nOn = true;
    s.plasma.n = n;
    if (b != 0) {
        s.plasma.bOn = true;
        s.plasma.b = b;
    }
    return s;
}

inline quz::Shape circle(int id, const char* name, double cx, double cy, double r1, double r2, double a1, double a2,
                         quz::Material material = quz::Metal)
{
    quz::Shape s;
    s.id = id;
    s.name = QString::fromUtf8(name);
    s.kind = quz::Circle;
    s.material = material;
    s.center = QPointF(cx, cy);
    s.r1 = r1;
    s.r2 = r2;
    s.a1 = a1;
    s.a2 = a2;
    return s;
}

inline quz::Shape polygon(int id, const char* name, const QList<QPointF>& points, quz::Material material,
                          quz::ShapeKind kind = quz::Polygon)
{
    quz::Shape s;
    s.id = id;
    s.name = QString::fromUtf8(name);
    s.kind = kind;
    s.material = material;
    s.points = points;
    return s;
}

// Turns the first port into one whose incident wave comes from a signal file.
inline void useSignalFile(quz::Project& p, quz::Waveform kind = quz::ToneComb)
{
    p.ports[0].signal.source = 1;
    p.ports[0].wave.kind = kind;
}

enum class List { Error, Warning, None };

struct Case {
    const char* what;
    std::function<void(quz::Project&)> mutate;
    List list;
    QString text;  // for List::None: a text that must appear in neither list
};

inline std::string dump(const quz::Diagnostics& d)
{
    std::string s = "errors:\n";
    for (const QString& e : d.errors)
        s += "  " + e.toStdString() + "\n";
    s += "warnings:\n";
    for (const QString& w : d.warnings)
        s += "  " + w.toStdString() + "\n";
    return s;
}

inline int countStarting(const QStringList& list, const QString& prefix)
{
    int n = 0;
    for (const QString& s : list)
        n += s.startsWith(prefix) ? 1 : 0;
    return n;
}

inline void expectCase(const Case& c, const quz::Diagnostics& d)
{
    if (c.list == List::Error)
        EXPECT_TRUE(d.errors.contains(c.text)) << c.what << "\nexpected error: " << c.text.toStdString() << "\n"
                                               << dump(d);
    else if (c.list == List::Warning)
        EXPECT_TRUE(d.warnings.contains(c.text)) << c.what << "\nexpected warning: " << c.text.toStdString() << "\n"
                                                 << dump(d);
    else
        EXPECT_EQ(countStarting(d.errors, c.text) + countStarting(d.warnings, c.text), 0)
            << c.what << "\nunexpected: " << c.text.toStdString() << "\n" << dump(d);
}

// Each case changes a fresh copy of `base` and is judged on what `check` finds in it.
inline void runCases(const std::vector<Case>& cases, const quz::Project& base,
                     const std::function<quz::Diagnostics(const quz::Project&)>& check)
{
    for (const Case& c : cases) {
        quz::Project p = base;
        c.mutate(p);
        expectCase(c, check(p));
    }
}

// Tests of English texts; the library's default language is restored afterwards.
class EnglishTest : public ::testing::Test {
protected:
    void SetUp() override { quz::setEnglish(true); }
    void TearDown() override { quz::setEnglish(false); }
};

}  // namespace quzcheck
