// Helpers the two tabs of the auxiliary file maker share.
#pragma once

#include <QByteArray>
#include <QString>

class NumberBox;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace filemaker {

// A parentless spin box with its range, decimals, single step, suffix and value set in that order.
NumberBox* spin(double value, double min, double max, const QString& suffix, int decimals, double step);
QString sizeText(long long bytes);
QString mmText(double mm);
QLabel* wrapped(const QString& text, bool muted);
// Fills the tab with the scroll area (frameless, its widget resizable) and returns the column
// inside it, with margins of 12: on a short screen the tab scrolls instead of squeezing.
QVBoxLayout* scrolledColumn(QWidget* tab, QScrollArea* scroll);
// Writes the whole file or nothing: the old file stays until every byte is on disk, so a full disk
// or a failing flush is reported instead of leaving a cut file behind. The error is the file's own.
bool writeWhole(const QString& path, const QByteArray& bytes, QString* error);

}  // namespace filemaker
