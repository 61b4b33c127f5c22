// The field viewer's own look over the suite's shared one: Fusion style, the Inter interface
// font at 13 px, its palette and style sheet with the check and arrow pictures, and the two
// font helpers every painted text of the viewer uses.
#pragma once

#include <QFont>
#include <QString>

class QApplication;

namespace theme {

// The suite's shared set-up first (number locale, about box, tool tips), then the viewer's
// fonts, style, application font, palette and style sheet.
void apply(QApplication& app);
// Inter / JetBrains Mono with point size and weight unset, then the pixel size and the weight
// (400 normal, 600 semi-bold, 800 extra-bold).
QFont uiFont(int pixelSize, int weight);
QFont monoFont(int pixelSize, int weight);
QString halvixStyleSheet();

}  // namespace theme
