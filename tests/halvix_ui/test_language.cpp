// The viewer's windows in the English interface: every text a user can read there is English,
// and switching back to Russian brings the Russian texts back.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabBar>
#include <QTableWidget>
#include <QTimer>

#include "auto_color_dialog.h"
#include "field_pane.h"
#include "main_window.h"
#include "pane_hud.h"
#include "parameters_dialog.h"
#include "qori18n.h"
#include "startup.h"
#include "test_folders.h"

using namespace halvix;

namespace {

bool HasCyrillic(const QString& s) {
  for (const QChar c : s)
    if (c.unicode() >= 0x400 && c.unicode() <= 0x4ff) return true;
  return false;
}

void Check(QStringList* found, const QString& where, const QString& text) {
  if (HasCyrillic(text)) *found << where + ": " + text;
}

void CheckAction(QStringList* found, QAction* a) {
  if (a->property("qorNoTranslate").toBool()) return;
  Check(found, "action", a->text());
  Check(found, "tip", a->toolTip());
  Check(found, "status tip", a->statusTip());
  if (QMenu* m = a->menu()) {
    Check(found, "menu", m->title());
    for (QAction* sub : m->actions()) CheckAction(found, sub);
  }
}

// The Cyrillic texts left in a window and everything in it.
QStringList CyrillicTexts(QWidget* root) {
  QStringList found;
  QList<QWidget*> all = root->findChildren<QWidget*>();
  all.prepend(root);
  for (QWidget* w : all) {
    if (w->property("qorNoTranslate").toBool()) continue;
    if (w->isWindow() || qobject_cast<QDockWidget*>(w)) Check(&found, "title", w->windowTitle());
    Check(&found, "tooltip", w->toolTip());
    if (auto* l = qobject_cast<QLabel*>(w)) Check(&found, "label", l->text());
    if (auto* b = qobject_cast<QAbstractButton*>(w)) Check(&found, "button", b->text());
    if (auto* g = qobject_cast<QGroupBox*>(w)) Check(&found, "group", g->title());
    if (auto* e = qobject_cast<QLineEdit*>(w))
      if (e->isReadOnly()) Check(&found, "field", e->text());
    if (auto* c = qobject_cast<QComboBox*>(w))
      for (int i = 0; i < c->count(); ++i) Check(&found, "choice", c->itemText(i));
    if (auto* t = qobject_cast<QTabBar*>(w))
      for (int i = 0; i < t->count(); ++i) Check(&found, "tab", t->tabText(i));
    if (auto* t = qobject_cast<QTableWidget*>(w))
      for (int i = 0; i < t->columnCount(); ++i)
        if (t->horizontalHeaderItem(i)) Check(&found, "header", t->horizontalHeaderItem(i)->text());
    for (QAction* a : w->actions()) CheckAction(&found, a);
  }
  found.removeDuplicates();
  return found;
}

void ExpectNone(const QStringList& found) { EXPECT_TRUE(found.isEmpty()) << found.join('\n').toStdString(); }

QByteArray Frame(int nx, int ny) {
  QByteArray f = "#QOR_GraphicsOutputFieldFile FormVer2.0 2000 \r\n#QORGROFLD_nT 1\r\n#QORGROFLD_Time 0\r\n"
                 "#QORGROFLD_Delta 0.001\r\n#QORGROFLD_Xmin 0\r\n#QORGROFLD_Ymin 0\r\n#QORGROFLD_Accuracy 4\r\n"
                 "#QORGROFLD_LongUnit mm 0.001\r\n#QORGROFLD_TimeUnit ns 1e-09\r\n#QORGROFLD_nX " +
                 QByteArray::number(nx) + "\r\n#QORGROFLD_nY " + QByteArray::number(ny);
  for (int j = 0; j < ny; ++j) {
    f += "\r\n";
    for (int i = 0; i < nx; ++i) {
      const float v = float(i - j);
      f.append(reinterpret_cast<const char*>(&v), 4);
    }
  }
  return f;
}

TEST(Language, WindowsAndHudInEnglish) {
  if (!QApplication::instance()) {
    qputenv("QT_QPA_PLATFORM", "offscreen");  // texts only: no need to render the views
    static int argc = 1;
    static char name[] = "test_halvix_ui";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
  }
  setupApplication(*qApp);
  // The language setting goes to a scratch settings folder, not the user's.
  qortest::TempDir settingsDir;
  const bool hadAppData = qEnvironmentVariableIsSet("APPDATA");
  const QByteArray appData = qgetenv("APPDATA");
  qputenv("APPDATA", settingsDir.path().toUtf8());
  // The viewer reads its own lines of the dictionary, as the program does.
  qori18n::setProgram(QStringLiteral("halvix"));
  qori18n::install();
  qori18n::setSetting(qori18n::LangEnglish);

  qortest::TempDir dir;
  QFile f(dir.filePath("wave.ex"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(Frame(4, 3));
  f.close();
  {
    MainWindow window;
    window.show();
    FieldPane* pane = window.openFile(dir.filePath("wave.ex"));
    ASSERT_TRUE(pane);
    window.openFile(dir.filePath("none.ex"));  // a file not written yet
    window.actionsById.value("ID_FIELD_L")->trigger();
    QApplication::processEvents();
    ExpectNone(CyrillicTexts(&window));

    // The pane's texts: the information box, the card of the missing file, the status line.
    for (FieldPane* p : window.findChildren<FieldPane*>()) {
      const HudInfo info = hudInfo(p->model);
      QStringList found;
      Check(&found, "info", info.title);
      for (const QString& line : info.lines) Check(&found, "info", hudText(line));
      const HudCard card = hudCard(p->model);
      Check(&found, "card", hudText(card.title));
      Check(&found, "card", hudText(card.body));
      Check(&found, "status", qori18n::translate(p->statusText));
      ExpectNone(found);
    }

    // Windows the commands open: each is read and closed as soon as it shows.
    for (const char* id : {"ID_VIEW_PARAMETERS", "ID_EXPORT_ANIMATION", "ID_FILE_SAVE_IMAGE"}) {
      QStringList found;
      bool shown = false;
      QTimer::singleShot(0, [&] {
        if (QWidget* w = QApplication::activeModalWidget()) {
          shown = true;
          found = CyrillicTexts(w);
          w->close();
        }
      });
      window.actionsById.value(id)->trigger();
      EXPECT_TRUE(shown) << id;
      ExpectNone(found);
    }

    ParametersContext context;
    context.lengthUnit = "mm";
    context.timeUnit = "ns";
    context.epsReason = pane->epsUnavailableReason();
    ParametersDialog parameters(pane->model.settings, context, {}, &window);
    parameters.show();
    ExpectNone(CyrillicTexts(&parameters));
    // Its own words, not those of a graph viewer's form with the same Russian.
    QStringList labels;
    for (QLabel* l : parameters.findChildren<QLabel*>()) labels << l->text();
    EXPECT_EQ(labels.count(QStringLiteral("shift")), 2) << labels.join(" | ").toStdString();
    EXPECT_FALSE(labels.contains(QStringLiteral("trans")));
    context.hasPlasma = context.epsAvailable = true;
    ParametersDialog plasma(pane->model.settings, context, {}, &window);
    plasma.show();
    ExpectNone(CyrillicTexts(&plasma));
    AutoColorDialog colors(classicFieldColors(), classicFieldColors(), &window);
    colors.show();
    ExpectNone(CyrillicTexts(&colors));

    // Back in Russian, the same windows speak Russian again.
    qori18n::setSetting(qori18n::LangRussian);
    EXPECT_EQ(window.actionsById.value("ID_FILE_OPEN")->text(), "&Открыть…");
    EXPECT_EQ(parameters.windowTitle(), "Параметры вида");
  }
  qori18n::setSetting(qori18n::LangSystem);
  if (hadAppData)
    qputenv("APPDATA", appData);
  else
    qunsetenv("APPDATA");
}

}  // namespace
