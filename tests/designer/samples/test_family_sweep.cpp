// Every waveguide and antenna sample at its defaults and at each parameter's minimum and
// maximum gives a task the kernel can take: shapes and ports inside the domain, ids in
// creation order, references that resolve, output windows inside the run, and no error
// from the designer's own checks.
#include "families_fixtures.h"

#include "validate.h"

#include <QSet>

#include <algorithm>

using namespace quz::samples;
using samplestest::Language;

namespace {

constexpr double kTol = 1e-6;

void expectSound(const Build& b, const std::string& where)
{
    SCOPED_TRACE(where);
    const quz::Project& p = b.project;
    const quz::Box& box = p.box;
    ASSERT_GT(box.xMax, box.xMin);
    ASSERT_GT(box.yMax, box.yMin);
    ASSERT_GT(p.delta, 0);
    EXPECT_FALSE(p.description.isEmpty());
    EXPECT_FALSE(b.rows.isEmpty());

    for (const quz::Shape& s : p.shapes) {
        double x1, x2, y1, y2;
        s.bounds(&x1, &x2, &y1, &y2);
        EXPECT_TRUE(std::isfinite(x1) && std::isfinite(x2) && std::isfinite(y1) && std::isfinite(y2))
            << s.name.toStdString();
        EXPECT_GE(x1, box.xMin - kTol) << s.name.toStdString();
        EXPECT_LE(x2, box.xMax + kTol) << s.name.toStdString();
        EXPECT_GE(y1, box.yMin - kTol) << s.name.toStdString();
        EXPECT_LE(y2, box.yMax + kTol) << s.name.toStdString();
        EXPECT_FALSE(s.name.isEmpty());
    }

    bool anyActive = false;
    for (const quz::Port& port : p.ports) {
        anyActive = anyActive || port.active;
        EXPECT_LT(port.from, port.to) << port.name.toStdString();
        const bool alongY = port.side == quz::Left || port.side == quz::Right;
        EXPECT_GE(port.from, (alongY ? box.yMin : box.xMin) - kTol) << port.name.toStdString();
        EXPECT_LE(port.to, (alongY ? box.yMax : box.xMax) + kTol) << port.name.toStdString();
    }
    EXPECT_TRUE(anyActive || !p.excitation.isEmpty());

    // Ids follow creation order from 1: increasing within each list, together 1..N.
    QList<int> ids;
    for (const quz::Shape& s : p.shapes)
        ids << s.id;
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    QList<int> portIds;
    for (const quz::Port& port : p.ports)
        portIds << port.id;
    EXPECT_TRUE(std::is_sorted(portIds.begin(), portIds.end()));
    ids << portIds;
    std::sort(ids.begin(), ids.end());
    for (int i = 0; i < ids.size(); ++i)
        EXPECT_EQ(ids[i], i + 1);

    const QSet<int> shapeIds(ids.begin(), ids.end());
    const QSet<int> ports(portIds.begin(), portIds.end());
    for (const quz::Variant& v : p.variants) {
        EXPECT_FALSE(v.suffix.isEmpty());
        for (int id : v.disabled)
            EXPECT_TRUE(shapeIds.contains(id) && !ports.contains(id)) << id;
    }
    for (int id : p.excitation)
        EXPECT_TRUE(ports.contains(id)) << id;

    EXPECT_GT(p.time, 0);
    if (p.sMatrix) {
        EXPECT_GE(p.sTMin, 0);
        EXPECT_LT(p.sTMin, p.sTMax);
        EXPECT_LE(p.sTMax, p.time);
    }
    if (p.pattern) {
        EXPECT_GE(p.patternTMin, 0);
        EXPECT_LT(p.patternTMin, p.patternTMax);
        EXPECT_LE(p.patternTMax, p.time);
    }
    // One ".s" file holds the points of one variant: its frequencies.
    EXPECT_GE(p.freqs.size(), 1);
    EXPECT_LE(p.freqs.size(), 99);
    for (double f : p.freqs)
        EXPECT_GT(f, 0);

    const quz::Diagnostics d = quz::validate(p);
    EXPECT_TRUE(d.errors.isEmpty()) << d.errors.join("\n").toStdString();
}

}  // namespace

TEST(FamilySweep, EverySampleAtDefaultsAndAtEachParameterLimitIsSound)
{
    for (bool english : {true, false}) {
        const Language lang(english);
        int builds = 0;
        for (const char* section : {"waveguide", "antenna"}) {
            const QList<const Sample*> samples = inSection(QString::fromLatin1(section));
            ASSERT_FALSE(samples.isEmpty()) << section;
            for (const Sample* s : samples) {
                expectSound(make(*s, {}), s->id.toStdString() + " defaults");
                ++builds;
                for (const Param& p : s->params) {
                    for (double v : {p.minimum, p.maximum}) {
                        const std::string where =
                            s->id.toStdString() + " " + p.key.toStdString() + "=" + std::to_string(v);
                        expectSound(make(*s, {{p.key, v}}), where);
                        ++builds;
                    }
                }
            }
        }
        EXPECT_GT(builds, 80);
    }
}
