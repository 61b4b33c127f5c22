// Every windowed program started as a user starts it, with the window probe: its main window and
// the dialogs its commands open lie inside a laptop's screen.
#include <gtest/gtest.h>

#include <QRect>

#include "probe_run.h"

namespace {

// Commands that would leave the program's own windows: printers, other programs, the end.
const QStringList kSkip = {"Print...", "Print…", "Print Setup...", "Page Setup…", "New task (QUZ Designer)...", "Exit"};

struct Program {
  const char* name;
  QStringList open;  // dialog commands whose texts do not end with "..."
};

const QList<Program>& programs() {
  static const QStringList kernel = {"Statistics", "Output signal", "BackGround", "OutputDataFile", "Melody", "Setup"};
  static const QStringList viewer = {"Characteristics", "Add characteristics", "Editor", "Viewport", "Background",
                                     "Grid", "Axies", "Point", "Graphics", "Font"};
  static const QList<Program> list = {
      {"QuzDesigner", {}},  {"halvix", {}}, {"lamvex_x", kernel}, {"lamvex_h", kernel},
      {"qor_wq", viewer},   {"qorzeb", viewer + QStringList{"To S-matrix"}}, {"qormarvo", viewer},
  };
  return list;
}

QRect rectAt(const QStringList& row, int column) {
  const QStringList n = row.value(column).split(QLatin1Char(' '));
  return n.size() == 4 ? QRect(n[0].toInt(), n[1].toInt(), n[2].toInt(), n[3].toInt()) : QRect();
}

}  // namespace

TEST(ProgramWindows, EveryMainWindowAndDialogOpensInsideALaptopScreen) {
  struct Screen {
    int width, height;
    const char* language;
  };
  for (const Screen& screen : {Screen{1366, 768, "en"}, Screen{1366, 768, "ru"}, Screen{1280, 720, "en"}}) {
    for (const Program& program : programs()) {
      SCOPED_TRACE(QStringLiteral("%1 on %2 x %3, %4")
                       .arg(QLatin1String(program.name))
                       .arg(screen.width)
                       .arg(screen.height)
                       .arg(QLatin1String(screen.language))
                       .toStdString());
      // Any non-empty list switches the dialogs on; "..." commands are opened anyway.
      const ProbeReport report = runProbe(QLatin1String(program.name), QLatin1String(screen.language), screen.width,
                                          screen.height, program.open + QStringList{QStringLiteral("...")}, kSkip);
      ASSERT_TRUE(report.finished) << report.output.toStdString();
      EXPECT_EQ(report.exitCode, 0) << report.output.toStdString();
      int windows = 0, dialogs = 0;
      for (const QStringList& row : report.rows) {
        const bool window = row.value(0) == QLatin1String("window"), dialog = row.value(0) == QLatin1String("dialog");
        if (!window && !dialog) continue;
        (window ? windows : dialogs)++;
        const int at = window ? 3 : 4;  // a dialog line names its command first
        const QRect frame = rectAt(row, at), area = rectAt(row, at + 1);
        EXPECT_TRUE(area.contains(frame)) << row.join(QLatin1String(" | ")).toStdString();
        EXPECT_EQ(area, QRect(0, 0, screen.width, screen.height)) << row.join(QLatin1String(" | ")).toStdString();
      }
      EXPECT_GE(windows, 1);
      // At least the about box and a file or settings dialog.
      EXPECT_GE(dialogs, 2);
    }
  }
}

