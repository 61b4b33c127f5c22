// Small builders of hand-written task texts for the reader tests.
#pragma once

#include "project.h"

#include <QFile>
#include <QPointF>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace readertest {

// The "#PARM" section as the designer writes it, with a chosen frequency.
inline QString parm(double freq, const QString& extra = QString())
{
    return QStringLiteral("#PARM\n ANGLE_UNIT radian;\n FREQ_UNIT  GHz;\n LONG_UNIT  mm;\n TIME_UNIT  ns;\n"
                          " DELTA  1.0;\n TIME   0.; 115.0;\n X_MIN  0.0;\n X_MAX  240.0;\n Y_MIN  0.0;\n"
                          " Y_MAX  80.0;\n FREQ   %1;\n%2#END_PARM\n")
        .arg(QString::number(freq, 'g', 17), extra);
}

inline QString step(double freq, const QString& blocks, const QString& links, const QString& output)
{
    return QStringLiteral("#STEP\n") + parm(freq) + QStringLiteral("#TOPOLOGY\n") + blocks
           + QStringLiteral("#END_TOPOLOGY\n#LINK_LIST\n") + links + QStringLiteral("#END_LINK_LIST\n#OUTPUT\n")
           + output + QStringLiteral("#END_OUTPUT\n#END_STEP\n");
}

inline QString task(const QString& steps, const QString& head = QString())
{
    return head + QStringLiteral("#QOR_KV_H\n") + steps + QStringLiteral("#EOF\n");
}

inline QString rect(int n, const QString& material, double x1, double x2, double y1, double y2)
{
    return QStringLiteral(" BLOCK %1;\n RECT_STAT %2; %3; %4; %5; %6;\n END_B\n")
        .arg(n)
        .arg(material)
        .arg(x1)
        .arg(x2)
        .arg(y1)
        .arg(y2);
}

// A port on the left wall, aperture 0..80 mm, window 0..115 ns.
inline QString leftPort(int n, const QString& amp = QStringLiteral("1.0"), const QString& w = QString())
{
    return QStringLiteral(" BLOCK %1;\n INPUT_X ; 0.0; 80.0; 0.; 115.0; %2; 0.0;%3\n END_B\n")
        .arg(n)
        .arg(amp)
        .arg(w.isEmpty() ? QString() : QStringLiteral(" %1;").arg(w));
}

// One side of a wall rectangle as the writer puts it: a polygon block from a to b, commented with
// the rectangle's label, the side and its material ("frame -- bottom, metal").
inline QString wallSide(int n, const char* comment, const char* material, QPointF a, QPointF b)
{
    const QPointF m = (a + b) / 2;
    return QStringLiteral(" BLOCK %1;   ! %2\n  POLYGON_STAT %3;\n   L %4; %5;\n   L %6; %7;\n   L %8; %9;\n END_B\n")
        .arg(n)
        .arg(QString::fromUtf8(comment), QString::fromUtf8(material))
        .arg(a.x())
        .arg(a.y())
        .arg(m.x())
        .arg(m.y())
        .arg(b.x())
        .arg(b.y());
}

inline QString link(int n, double x = 0, double y = 0)
{
    return QStringLiteral(" T %1; %2; %3;\n").arg(n).arg(x).arg(y);
}

inline QString out(const QString& file, const QString& more = QString())
{
    return QStringLiteral(" FILE %1;\n TOPOLOGY;\n SMATRIX %1_s; 1; 100.0; 110.0;\n%2").arg(file, more);
}

// A file with `bytes` in a folder of its own, and `link` pointing at it: a side file whose name
// lies in the task folder while the file itself does not.
inline void linkOutside(const QTemporaryDir& elsewhere, const QString& name, const QByteArray& bytes,
                        const QString& link)
{
    QFile target(elsewhere.filePath(name));
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    target.write(bytes);
    target.close();
    ASSERT_TRUE(QFile::link(target.fileName(), link));
}

class English : public ::testing::Test {
protected:
    void SetUp() override { quz::setEnglish(true); }
    void TearDown() override { quz::setEnglish(false); }
};

}  // namespace readertest
