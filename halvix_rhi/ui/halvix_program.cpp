/*
 * Starts the viewer: sets up the application, theme and translations, and passes the arguments,
 * without the program name, to chooseGraphicsApi. It then shows the main window and opens each
 * argument not starting with "--", or the most recent file when none was given.
 */
#include "halvix_program.h"

#include <QApplication>

#include <memory>

#include "command_icons.h"
#include "main_window.h"
#include "qori18n.h"
#include "startup.h"
#include "theme.h"

namespace halvix {

int runProgram(int argc, char** argv) {
  QApplication app(argc, argv);
  setupApplication(app);
  theme::setProgram(QStringLiteral("halvix"));
  qori18n::install();
  QList<QString> args = QCoreApplication::arguments();
  if (!args.isEmpty()) args.removeFirst();
  chooseGraphicsApi(&args);
  QApplication::setWindowIcon(appIcon());
  int code = 0;
  {
    auto window = std::make_unique<MainWindow>();
    window->show();
    bool opened = false;
    for (const QString& a : args) {
      if (a.startsWith(QLatin1String("--"))) continue;
      window->openFile(a);
      opened = true;
    }
    if (!opened) window->openLastRecent();
    code = app.exec();
  }
  return code;
}

}  // namespace halvix
