// Start-up: the backend options of the command line and the settings file's place.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QSettings>
#include <QStyle>

#include "halvix_theme.h"

#include "startup.h"
#include "win_app.h"

using namespace halvix;

namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "test_halvix_ui";
  static char* argv[] = {name, nullptr};
  static QApplication* a = QApplication::instance() ? nullptr : new QApplication(argc, argv);
  return a ? *a : *qApp;
}

TEST(Startup, BackendOptions) {
  App();
  const struct {
    const char* env;
    QList<QString> args;
    QList<QString> left;
    RhiApi api;
    const char* name;  // null: OpenGL, checked or not
  } cases[] = {
      {"", {"--rhi", "vulkan", "a.ex"}, {"a.ex"}, RhiApi::Vulkan, "Vulkan"},
      {"", {"--rhi=GL"}, {}, RhiApi::OpenGL, "OpenGL"},
      {"gl", {"--rhi=vulkan"}, {}, RhiApi::Vulkan, "Vulkan"},  // the command line wins
      {"vulkan", {"a.ex", "--rhi"}, {"a.ex", "--rhi"}, RhiApi::Vulkan, "Vulkan"},  // a trailing --rhi stays
      {"", {"--RHI=d3d12", "--warp", "b.ex"}, {"--RHI=d3d12", "b.ex"}, RhiApi::OpenGL, nullptr},
      // Direct3D is not on this platform: the chain ends with OpenGL and names it.
      {"", {"--rhi=D3D12"}, {}, RhiApi::OpenGL, nullptr},
      {"d3d11", {"--rhi="}, {}, RhiApi::OpenGL, nullptr},
      {"", {"--rhi", "null"}, {}, RhiApi::OpenGL, nullptr},  // no backend of that name: the chain
  };
  for (const auto& c : cases) {
    qputenv("HALVIX_RHI", c.env);
    QList<QString> args = c.args;
    s_api = RhiApi::Direct3D11;
    const QString name = chooseGraphicsApi(&args);
    EXPECT_EQ(args, c.left) << c.args.join(' ').toStdString();
    EXPECT_EQ(s_api, c.api) << c.args.join(' ').toStdString();
    if (c.name)
      EXPECT_EQ(name, c.name);
    else
      EXPECT_TRUE(name == "OpenGL" || name == "OpenGL (не проверен)") << name.toStdString();
  }
  qunsetenv("HALVIX_RHI");
}

TEST(Startup, NamesAndSettingsFile) {
  QApplication& app = App();
  setupApplication(app);
  EXPECT_EQ(QCoreApplication::applicationName(), "Halvix");
  EXPECT_EQ(QCoreApplication::applicationVersion(), "5.0");
  EXPECT_EQ(QGuiApplication::applicationDisplayName(), "Halvix");
  QSettings settings;
  EXPECT_EQ(settings.fileName(), QString::fromStdString(qorprofile::settingsFolder()) + "/Halvix.ini");
}

// The viewer's own look: Inter at 13 px, its font helpers, and the pictures its style
// sheet names, which must load (a check box shows its accent check, not an empty square).
TEST(Startup, OwnThemeFontsAndPictures) {
  QApplication& app = App();
  setupApplication(app);
  EXPECT_EQ(QApplication::font().pixelSize(), 13);
  EXPECT_EQ(QApplication::font().family(), "Inter");
  for (const auto& f : {theme::uiFont(12, 600), theme::monoFont(11, 400)}) EXPECT_EQ(f.pointSize(), -1);
  EXPECT_EQ(theme::uiFont(12, 600).pixelSize(), 12);
  EXPECT_EQ(theme::uiFont(12, 600).weight(), QFont::DemiBold);
  EXPECT_EQ(theme::monoFont(11, 800).family(), "JetBrains Mono");
  EXPECT_EQ(theme::monoFont(11, 800).weight(), QFont::ExtraBold);
  const struct {
    const char* path;
    QSize size;
  } pictures[] = {{":/ui/check.svg", {14, 14}}, {":/ui/arrow_down.svg", {9, 6}}, {":/ui/arrow_up.svg", {9, 6}}};
  for (const auto& p : pictures) EXPECT_EQ(QImage(p.path).size(), p.size) << p.path;

  QCheckBox box("x");
  box.setChecked(true);
  box.adjustSize();
  const QImage shot = box.grab().toImage();
  int accent = 0, mark = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) {
      const QColor c = shot.pixelColor(x, y);
      accent += c == QColor(0x34, 0xe3, 0xc4);
      mark += c.red() < 0x20 && c.green() > 0x18 && c.green() < 0x40 && c.blue() < 0x30;  // the check's #06231e
    }
  EXPECT_GT(accent, 40);
  EXPECT_GT(mark, 3);
}

}  // namespace
