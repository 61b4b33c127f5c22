// The texts a window shows, for the window probe: a test compares them between the two
// interface languages.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace qorui {
// One line per text of the window and every widget in it, in widget order:
//   text <TAB> opener <TAB> kind <TAB> text (line ends as "\n")
// kind is title, tip, label, button, group, choice, tab, placeholder or header. Texts of widgets
// marked qorNoTranslate and of tool bars (their commands) are left out.
QStringList probeTextLines(QWidget* window, const QString& opener);
}  // namespace qorui
