// Small projects shared by the task writer tests.
#pragma once

#include "emit.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

// Readable QString values in test failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace fixtures {

// Every test of the writer chooses its language; English unless it says otherwise.
class WriterTest : public ::testing::Test
{
protected:
    void SetUp() override { quz::setEnglish(true); }
    void TearDown() override { quz::setEnglish(false); }
};

inline quz::Shape rect(int id, double x1, double x2, double y1, double y2, quz::Material m = quz::Metal)
{
    quz::Shape s;
    s.id = id;
    s.kind = quz::Rect;
    s.material = m;
    s.x1 = x1;
    s.x2 = x2;
    s.y1 = y1;
    s.y2 = y2;
    return s;
}

inline quz::Shape dielectric(int id, double eps, double x1, double x2, double y1, double y2)
{
    quz::Shape s = rect(id, x1, x2, y1, y2, quz::Dielectric);
    s.eps = eps;
    return s;
}

inline quz::Port port(int id, quz::PortSide side, double from, double to, bool active)
{
    quz::Port p;
    p.id = id;
    p.side = side;
    p.from = from;
    p.to = to;
    p.active = active;
    return p;
}

// A waveguide section: two walls, a dielectric insert, a driven and a matched port.
inline quz::Project waveguide()
{
    quz::Project p;
    p.name = QStringLiteral("wg");
    p.outFile = QStringLiteral("out");
    p.sFile = QStringLiteral("sm");
    p.freqs = {3.5};
    quz::Shape top = rect(1, 0, 240, 75, 80);
    top.name = QStringLiteral("top wall");
    p.shapes << top << rect(2, 0, 240, 0, 5) << dielectric(3, 2.2, 100, 140, 5, 75);
    quz::Port in = port(4, quz::Left, 5, 75, true);
    in.name = QStringLiteral("in");
    quz::Port out = port(5, quz::Right, 5, 75, false);
    out.name = QStringLiteral("out");
    p.ports << in << out;
    return p;
}

inline QString joined(const QStringList& l) { return l.join(QLatin1Char('\n')); }

}  // namespace fixtures
