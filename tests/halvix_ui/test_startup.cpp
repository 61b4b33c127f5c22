// Start-up: the backend options of the command line and the settings file's place.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>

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

}  // namespace
