// This computer's physical memory against what a run needs: the ring chart of the check page.
#pragma once

#include "diagnostics.h"
#include "project.h"

#include <QPainterPath>
#include <QWidget>

#include <functional>

namespace sysmem {

struct Info {
    bool known = false;
    double total = 0;      // bytes
    double available = 0;  // bytes, never more than total
};

Info query();
// The same from the text of /proc/meminfo (values in kB).
Info parseMeminfo(const QByteArray& text);
// Where query() takes the memory from instead of this computer (a test's machine); an empty
// function gives this computer back.
void setSource(std::function<Info()> source);

}  // namespace sysmem

// The run's need against this computer's memory: a warning that says by how much the need
// exceeds it, empty when it fits or the memory is unknown.
QString machineMemoryWarning(const quz::Project& project);
// The checks of the project with the warning above: what the wizard and the library tell.
// *fitsHere, when given, is false when that warning was added.
quz::Diagnostics checkOnThisMachine(const quz::Project& project, bool* fitsHere = nullptr);

class MemoryDonut : public QWidget {
    Q_OBJECT
public:
    struct Data {
        bool known = false;
        double total = 0;
        double usedBySystem = 0;
        double grid = 0;
        double pattern = 0;
        bool patternOn = false;
        bool contourMode = false;
        int tones = 1;
    };

    explicit MemoryDonut(QWidget* parent = nullptr);
    void setData(const Data& d);
    const Data& data() const { return d; }
    // Text of the pattern row of the legend.
    QString patternLabel() const;

    QSize sizeHint() const override { return QSize(520, 176); }
    QSize minimumSizeHint() const override { return QSize(360, 176); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Data d;
};

// A ring sector between the rectangle's ellipse and the one shrunk by the thickness.
QPainterPath ringSector(const QRectF& rect, double thickness, double start, double span);

struct MemoryVerdict {
    QString text;
    QString color;  // #rrggbb
};
// The status text under the chart for a run needing `need` bytes.
MemoryVerdict memoryVerdict(const sysmem::Info& s, double need);
