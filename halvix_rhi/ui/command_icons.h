// Icons of the viewer's commands, looked up by command id: an image among the program's
// resources when there is one, else an icon painted here, so that every command has one.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

class QPainter;

namespace halvix {

QIcon commandIcon(const QString& id);
QIcon appIcon();

// One painted icon: int(20 * ratio) pixels square, at 32 % opacity when disabled.
QPixmap renderCommandIcon(const QString& id, double ratio, bool disabled);
// Draws the icon of id on a 24 x 24 unit canvas.
void paintCommandIcon(QPainter& p, const QString& id);

}  // namespace halvix
