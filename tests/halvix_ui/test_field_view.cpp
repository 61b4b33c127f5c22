// The 3-D view renders a real scene with the OpenGL backend (Mesa under Xvfb): the picture shows
// the field, not just the background. Needs a display; the offscreen platform has no OpenGL.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMenu>
#include <QMenuBar>
#include <QPrinter>

#include <algorithm>
#include <cmath>
#include <functional>

#include <sys/stat.h>
#include <iostream>

#if QT_CONFIG(vulkan)
#include <QVulkanFunctions>
#include <QVulkanInstance>
#endif

#include "field_pane.h"
#include "field_rhi_view.h"
#include "main_window.h"
#include "pane_hud.h"
#include "pane_model.h"
#include "qori18n.h"
#include "startup.h"
#include "test_folders.h"

using namespace halvix;

namespace {

// The application on the display (Xvfb) that rendering needs; false where there is none.
bool displayApp() {
  if (!QApplication::instance()) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) return false;
    qputenv("QT_QPA_PLATFORM", "xcb");
    static int argc = 1;
    static char name[] = "test_halvix_ui";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
  }
  return QGuiApplication::platformName() != "offscreen";  // the offscreen platform has no OpenGL
}

// A document of one frame of nx x ny nodes with the given values.
std::shared_ptr<FieldDocument> oneFrame(int nx, int ny, const std::function<float(int, int)>& value) {
  auto doc = std::make_shared<FieldDocument>();
  auto frame = std::make_shared<FieldFrame>();
  frame->nX = nx;
  frame->nY = ny;
  frame->Delta = 0.001;
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) frame->values.push_back(value(i, j));
  const auto [lo, hi] = std::minmax_element(frame->values.begin(), frame->values.end());
  frame->min = *lo;
  frame->max = *hi;
  frame->maxAbs = std::max(std::fabs(*lo), std::fabs(*hi));
  FieldDocument::Slot slot;
  static_cast<FieldHeader&>(slot) = *frame;
  slot.frame = frame;
  doc->frameSlots.push_back(slot);
  return doc;
}

TEST(FieldView, RendersTheFieldOverTheBackground) {
  if (!displayApp()) GTEST_SKIP() << "no display for OpenGL";

  auto doc = oneFrame(40, 30, [](int i, int j) { return float(std::sin(i * 0.3) * std::cos(j * 0.2)); });
  PaneModel pane;
  pane.doc = doc;
  pane.settings = ViewSettings::defaults();
  pane.settings.axes = true;
  pane.rebuildScene();

  FieldRhiView view;
  QSignalSpy backend(&view, &FieldRhiView::backendChanged);
  view.resize(320, 240);
  view.setScene(&pane.scene);
  const QImage image = view.grabFramebuffer();
  if (image.isNull()) GTEST_SKIP() << "OpenGL could not be started";
  EXPECT_EQ(backend.count(), 1);
  EXPECT_FALSE(view.backendName.isEmpty());
  ASSERT_EQ(image.size(), QSize(320, 240) * view.devicePixelRatioF());
  const QRgb background = qRgb(0x0a, 0x0e, 0x16);
  int drawn = 0;
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < rgb.height(); ++y)
    for (int x = 0; x < rgb.width(); ++x) drawn += rgb.pixel(x, y) != background;
  EXPECT_GT(drawn, rgb.width() * rgb.height() / 10);

  // The HUD is drawn by the view itself, over the field: a point of the field colour bar's strip
  // shows the bar image's own colour there, blended over the field.
  PaneSprites sprites;
  paintHud(&sprites, pane, false, 320, 240, view.devicePixelRatioF());
  Sprite& bar = sprites[FieldScaleSprite];
  ASSERT_TRUE(bar.visible);
  view.setSprites(&sprites);
  const qreal dpr = view.devicePixelRatioF();
  QImage hud;
  auto expectBarAt = [&](double fraction) {
    hud = view.grabFramebuffer();
    ASSERT_FALSE(hud.isNull());
    const QPointF inBar(bar.w - 17, bar.h * fraction);  // in the 14-pixel strip, 24 from the right
    const QPoint at = ((QPointF(bar.x, bar.y) + inBar) * dpr).toPoint();
    const QColor strip = bar.image.pixelColor((inBar * dpr).toPoint());
    const QColor under = image.pixelColor(at), onScreen = hud.pixelColor(at);
    EXPECT_GT(strip.alpha(), 200);
    // Premultiplied blending: strip + (1 - its alpha) x what lies under it.
    auto over = [&](int s, int u) { return (s * strip.alpha() + u * (255 - strip.alpha())) / 255; };
    EXPECT_NEAR(onScreen.red(), over(strip.red(), under.red()), 8) << fraction;
    EXPECT_NEAR(onScreen.green(), over(strip.green(), under.green()), 8) << fraction;
    EXPECT_NEAR(onScreen.blue(), over(strip.blue(), under.blue()), 8) << fraction;
    EXPECT_NE(under, onScreen);
  };
  expectBarAt(0.35);
  // A new image of the same size is uploaded again: the bar turned upside down shows there too.
  bar.image = bar.image.mirrored(false, true);
  ++bar.version;
  expectBarAt(0.35);
  const QString folder = qEnvironmentVariable("QOR_RENDER_DIR");
  if (!folder.isEmpty()) {
    image.save(folder + "/field_view.png");
    hud.save(folder + "/field_view_hud.png");
  }
}

// Whether this machine has a Vulkan device (a driver such as Mesa's software one) for this display.
bool vulkanDevicePresent() {
#if QT_CONFIG(vulkan)
  QVulkanInstance instance;
  if (!instance.create()) return false;
  VkPhysicalDevice devices[8];
  uint32_t count = 8;
  return instance.functions()->vkEnumeratePhysicalDevices(instance.vkInstance(), &count, devices) >= 0 && count > 0;
#else
  return false;
#endif
}

// The view draws through the backend chosen at start-up and names it; a backend that cannot start
// gives way to the next one, and the name is the one in use.
TEST(FieldView, DrawsThroughTheChosenBackendOrTheOneItFellBackTo) {
  if (!displayApp()) GTEST_SKIP() << "no display for OpenGL";
  auto doc = oneFrame(30, 20, [](int i, int j) { return float(std::sin(i * 0.3) * std::cos(j * 0.3)); });
  PaneModel pane;
  pane.doc = doc;
  pane.settings = ViewSettings::defaults();
  pane.rebuildScene();
  const bool vulkan = vulkanDevicePresent();
  const struct {
    RhiApi api;
    const char* brokenDriver;  // a Vulkan driver list naming no driver: Vulkan cannot start
    const char* name;
  } cases[] = {
      {RhiApi::Vulkan, nullptr, "Vulkan"},
      {RhiApi::OpenGL, nullptr, "OpenGL"},
      {RhiApi::Vulkan, "/nonexistent/none_icd.json", "OpenGL"},
      {RhiApi::Direct3D11, nullptr, "OpenGL"},
  };
  const RhiApi chosen = s_api;
  for (const auto& c : cases) {
    if (c.api == RhiApi::Vulkan && !c.brokenDriver && !vulkan) {
      std::cout << "no Vulkan device here: the Vulkan case is skipped\n";
      continue;
    }
    if (c.brokenDriver) {
      qputenv("VK_ICD_FILENAMES", c.brokenDriver);
      qputenv("VK_DRIVER_FILES", c.brokenDriver);
    }
    s_api = c.api;
    FieldRhiView view;
    s_api = chosen;
    QSignalSpy backend(&view, &FieldRhiView::backendChanged);
    view.resize(200, 150);
    view.setScene(&pane.scene);
    const QImage image = view.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    qunsetenv("VK_ICD_FILENAMES");
    qunsetenv("VK_DRIVER_FILES");
    EXPECT_EQ(view.backendName, c.name) << int(c.api);
    ASSERT_EQ(backend.count(), 1);
    EXPECT_EQ(backend.at(0).at(0).toString(), c.name);
    ASSERT_FALSE(image.isNull());
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) drawn += image.pixel(x, y) != qRgb(0x0a, 0x0e, 0x16);
    EXPECT_GT(drawn, image.width() * image.height() / 10) << c.name;
    // A frame at another size keeps the backend, says nothing new and still draws.
    view.resize(260, 170);
    const QImage resized = view.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(backend.count(), 1);
    ASSERT_EQ(resized.size(), QSize(260, 170) * view.devicePixelRatioF());
    EXPECT_NE(resized.pixel(resized.width() / 2, resized.height() / 2), qRgb(0x0a, 0x0e, 0x16)) << c.name;
  }
}

// Where no graphics device starts (the offscreen platform without OpenGL) the view still works on
// the Null backend: it names it and shows the empty background.
TEST(FieldView, WithoutAGraphicsDeviceTheNullBackendKeepsTheViewWorking) {
  if (!QApplication::instance()) {
    qunsetenv("DISPLAY");  // the offscreen platform would reach OpenGL through a display
    static int argc = 1;
    static char name[] = "test_halvix_ui";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
  }
  if (QGuiApplication::platformName() != "offscreen") GTEST_SKIP() << "a real display starts OpenGL";
  const RhiApi chosen = s_api;
  s_api = RhiApi::Vulkan;
  FieldRhiView view;
  s_api = chosen;
  QSignalSpy backend(&view, &FieldRhiView::backendChanged);
  view.resize(120, 80);
  const QImage image = view.grabFramebuffer();
  ASSERT_EQ(backend.count(), 1);
  if (view.backendName != "Null") GTEST_SKIP() << "this offscreen platform starts " << view.backendName.toStdString();
  ASSERT_EQ(image.size(), QSize(120, 80) * view.devicePixelRatioF());
  EXPECT_EQ(image.pixelColor(60, 40), QColor(0x0a, 0x0e, 0x16));
}

// Block outlines drawn over their fills follow every camera change: after Top View and after a
// drag the picture shows each outline where the view's own matrix puts it.
TEST(FieldView, OutlinesFollowTheCamera) {
  if (!displayApp()) GTEST_SKIP() << "no display for OpenGL";

  auto doc = oneFrame(40, 30, [](int, int) { return 0.5f; });
  doc->topologyLoaded = true;
  doc->topology.nX = 40;
  doc->topology.nY = 30;
  doc->topology.Delta = 0.001;
  // A dielectric slab and a wall across it, as a waveguide task has them.
  const struct {
    int kind;
    double x0, y0, x1, y1;
  } blocks[] = {{kTopDielectric, 0.005, 0.004, 0.030, 0.020}, {kTopMetal, 0.018, 0.000, 0.020, 0.012}};
  for (const auto& b : blocks) {
    BlockBoundary boundary;
    boundary.kind = b.kind;
    TopQuad q;
    q.kind = b.kind;
    const double xs[4] = {b.x0, b.x1, b.x1, b.x0}, ys[4] = {b.y0, b.y0, b.y1, b.y1};
    for (int k = 0; k < 4; ++k) q.x[k] = xs[k], q.y[k] = ys[k];
    boundary.quads.push_back(q);
    doc->boundaries.push_back(boundary);
  }
  ViewSettings settings = ViewSettings::defaults();
  settings.fieldLayer.surface = settings.fieldLayer.lines = false;  // nothing in front of the outlines
  settings.topoRelief = false;
  FieldPane pane(doc, settings);
  pane.resize(360, 270);
  pane.show();
  QApplication::processEvents();
  FieldRhiView& view = *pane.view;
  ASSERT_FALSE(pane.model.scene.triangleVertices.empty());  // fills are drawn before the outlines

  // Every outline segment's middle, projected with the view's matrix, lies on a light pixel.
  auto expectOutlinesOnPicture = [&](const char* when) {
    const QImage image = view.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(image.isNull()) << when;
    const std::vector<float>& v = pane.model.scene.lineVertices;
    const qreal dpr = view.devicePixelRatioF();
    int segments = 0, onPicture = 0;
    for (size_t k = 0; k + 14 <= v.size(); k += 14) {
      QPointF a, b;
      if (!view.project(QVector3D(v[k], v[k + 1], v[k + 2]), &a) ||
          !view.project(QVector3D(v[k + 7], v[k + 8], v[k + 9]), &b))
        continue;
      const QPoint mid = ((a + b) / 2 * dpr).toPoint();
      if (!image.rect().adjusted(2, 2, -2, -2).contains(mid)) continue;
      ++segments;
      int light = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const QRgb c = image.pixel(mid + QPoint(dx, dy));
          light = std::max(light, std::min({qRed(c), qGreen(c), qBlue(c)}));
        }
      onPicture += light >= 100;
    }
    EXPECT_GE(segments, 8) << when;
    EXPECT_EQ(onPicture, segments) << when;
  };
  expectOutlinesOnPicture("at the start");

  ViewSettings top = pane.model.settings;  // what Top View (Ctrl+T) does
  top.rotX = top.rotY = top.rotZ = 0;
  pane.applySettings(top);
  expectOutlinesOnPicture("after Top View");

  QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(100, 100));
  QTest::mouseMove(&view, QPoint(160, 70));
  QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(160, 70));
  ASSERT_NE(pane.model.settings.rotZ, 0);
  expectOutlinesOnPicture("after a drag");
}

}  // namespace

namespace {

// With QOR_RENDER_DIR set and a display, the main window on a real frame file is saved there.
TEST(MainWindowPicture, RenderedWhenAsked) {
  const QString folder = qEnvironmentVariable("QOR_RENDER_DIR");
  if (folder.isEmpty() || qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "QOR_RENDER_DIR or DISPLAY not set";
  if (!QApplication::instance()) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    static int argc = 1;
    static char name[] = "test_halvix_ui";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
  }
  setupApplication(*qApp);
  QList<QString> options;  // the backend as HALVIX_RHI names it, as at start-up
  chooseGraphicsApi(&options);
  // A frame as the kernels write it: a standing wave over 60 x 40 nodes of 1 mm.
  QByteArray frame = "#QOR_GraphicsOutputFieldFile FormVer2.0 2000 \r\n#QORGROFLD_nT 120\r\n#QORGROFLD_Time 2.4e-10\r\n"
                     "#QORGROFLD_Delta 0.001\r\n#QORGROFLD_Xmin 0\r\n#QORGROFLD_Ymin 0\r\n#QORGROFLD_Accuracy 8\r\n"
                     "#QORGROFLD_LongUnit mm 0.001\r\n#QORGROFLD_TimeUnit ns 1e-09\r\n#QORGROFLD_nX 60\r\n#QORGROFLD_nY 40";
  for (int j = 0; j < 40; ++j) {
    frame += "\r\n";
    for (int i = 0; i < 60; ++i) {
      const double v = std::sin(i * 0.21) * std::sin(j * 0.16) * (1 + 0.01 * i);
      frame.append(reinterpret_cast<const char*>(&v), 8);
    }
  }
  qortest::TempDir dir;
  QFile f(dir.filePath("wave.ex"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(frame);
  f.close();
  qori18n::install();
  for (const auto lang : {qori18n::LangRussian, qori18n::LangEnglish}) {
    qori18n::setSetting(lang);
    MainWindow window;
    window.resize(1366, 740);  // a laptop screen less the task bar
    window.show();
    FieldPane* pane = window.openFile(dir.filePath("wave.ex"));
    ASSERT_TRUE(pane);
    EXPECT_EQ(pane->frameCount(), 1);
    window.actionsById.value("ID_FIELD_L")->trigger();  // the levels dock beside the view
    for (int k = 0; k < 5; ++k) QApplication::processEvents();
    EXPECT_TRUE(pane->sprites[InfoSprite].visible);
    EXPECT_TRUE(pane->sprites[FieldScaleSprite].visible);
    const QString name = lang == qori18n::LangRussian ? "/main_window_ru.png" : "/main_window_en.png";
    EXPECT_TRUE(window.grab().save(folder + name));
    // The menu with the most check marks, open as the user sees it.
    QMenu* checks = nullptr;
    int most = 0;
    for (QMenu* menu : window.menuBar()->findChildren<QMenu*>()) {
      int n = 0;
      for (QAction* a : menu->actions()) n += a->isCheckable() && a->icon().isNull();
      if (n > most) most = n, checks = menu;
    }
    ASSERT_TRUE(checks);
    checks->popup(window.mapToGlobal(QPoint(40, 40)));
    for (int k = 0; k < 3; ++k) QApplication::processEvents();
    EXPECT_TRUE(checks->grab().save(folder + name.chopped(4) + "_menu.png"));
    checks->hide();
  }
  // A file the kernel has not written yet: the card says so over the empty view.
  qori18n::setSetting(qori18n::LangRussian);
  MainWindow window;
  window.resize(1366, 740);
  window.show();
  FieldPane* waiting = window.openFile(dir.filePath("run.ex"));
  ASSERT_TRUE(waiting);
  for (int k = 0; k < 5; ++k) QApplication::processEvents();
  EXPECT_TRUE(waiting->sprites[CardSprite].visible);
  EXPECT_FALSE(waiting->sprites[InfoSprite].visible);
  EXPECT_TRUE(window.grab().save(folder + "/main_window_card.png"));
  // Files that give no frame: a pipe and a picture are called what they are, an empty file waits.
  ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("pipe.ex")).constData(), 0600), 0);
  QFile picture(dir.filePath("picture.ex"));
  ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
  picture.write("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
  picture.close();
  QFile empty(dir.filePath("empty.ex"));
  ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
  empty.close();
  for (const auto lang : {qori18n::LangRussian, qori18n::LangEnglish}) {
    qori18n::setSetting(lang);
    for (const char* name : {"pipe.ex", "picture.ex", "empty.ex"}) {
      MainWindow other;
      other.resize(1366, 740);
      other.show();
      FieldPane* pane = other.openFile(dir.filePath(name));
      ASSERT_TRUE(pane);
      for (int k = 0; k < 5; ++k) QApplication::processEvents();
      EXPECT_TRUE(pane->sprites[CardSprite].visible) << name;
      EXPECT_TRUE(other.grab().save(folder + "/card_" + QString(name).section('.', 0, 0) +
                                    (lang == qori18n::LangRussian ? "_ru.png" : "_en.png")));
    }
  }
  qori18n::setSetting(qori18n::LangSystem);
}

// Frames of a series exported through the pane's real pictures: a GIF that Qt reads back frame by
// frame, and numbered PNG files by position in the list.
TEST(FieldExport, GifAndPngFromRenderedFrames) {
  if (!displayApp()) GTEST_SKIP() << "no display for OpenGL";
  qortest::TempDir dir;
  QByteArray series;
  for (int k = 0; k < 4; ++k) {
    series += "#QOR_GraphicsOutputFieldFile FormVer2.0 2000 \r\n#QORGROFLD_nT " + QByteArray::number(k) +
              "\r\n#QORGROFLD_Time 0\r\n#QORGROFLD_Delta 0.001\r\n#QORGROFLD_Xmin 0\r\n#QORGROFLD_Ymin 0\r\n"
              "#QORGROFLD_Accuracy 4\r\n#QORGROFLD_LongUnit mm 0.001\r\n#QORGROFLD_TimeUnit ns 1e-09\r\n"
              "#QORGROFLD_nX 20\r\n#QORGROFLD_nY 10";
    for (int j = 0; j < 10; ++j) {
      series += "\r\n";
      for (int i = 0; i < 20; ++i) {
        const float v = float(std::sin(i * 0.3 + k) * std::cos(j * 0.3));
        series.append(reinterpret_cast<const char*>(&v), 4);
      }
    }
  }
  QFile f(dir.filePath("s.ex.frames"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(series);
  f.close();
  auto doc = std::make_shared<FieldDocument>();
  ASSERT_TRUE(doc->open(f.fileName()));
  FieldPane pane(doc, ViewSettings::defaults());
  pane.resize(300, 200);
  pane.show();
  QApplication::processEvents();
  pane.setFrame(1);
  QString error;
  const QString gif = dir.filePath("a.gif");
  ASSERT_TRUE(MainWindow::exportFrames(&pane, {0, 2, 3}, gif, true, 5, 240, &error, nullptr)) << error.toStdString();
  EXPECT_EQ(pane.model.frameIndex, 1);  // back at the frame shown before
  QImageReader reader(gif, "gif");
  EXPECT_EQ(reader.imageCount(), 3);
  QImage first;
  ASSERT_TRUE(reader.read(&first));
  EXPECT_EQ(first.width(), 240);
  EXPECT_EQ(first.height(), 160);
  ASSERT_TRUE(MainWindow::exportFrames(&pane, {2, 3}, dir.path(), false, 5, 200, &error, nullptr));
  EXPECT_TRUE(QFile::exists(dir.filePath("s.ex_0001.png")));
  EXPECT_TRUE(QFile::exists(dir.filePath("s.ex_0002.png")));
  EXPECT_FALSE(QFile::exists(dir.filePath("s.ex_0003.png")));
  // One printed page: a PDF with the picture under the header band.
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(dir.filePath("page.pdf"));
  error = "old";
  ASSERT_TRUE(MainWindow::printPane(&printer, &pane, &error));
  EXPECT_EQ(error, "");
  EXPECT_GT(QFileInfo(dir.filePath("page.pdf")).size(), 1000);
  // A folder that cannot be written names the file that failed and why.
  EXPECT_FALSE(MainWindow::exportFrames(&pane, {0}, dir.filePath("none"), false, 5, 200, &error, nullptr));
  EXPECT_TRUE(error.startsWith(QDir(dir.filePath("none")).filePath("s.ex_0001.png") + ": ")) << error.toStdString();
  // Names that are symbolic links are refused with the reason; what they lead to stays as it was.
  QFile::remove(dir.filePath("s.ex_0001.png"));
  ASSERT_TRUE(QFile::link(dir.filePath("page.pdf"), dir.filePath("s.ex_0001.png")));
  ASSERT_TRUE(QFile::link(dir.filePath("page.pdf"), dir.filePath("link.gif")));
  const qint64 pdf = QFileInfo(dir.filePath("page.pdf")).size();
  const QString refused = "a symbolic link to " + dir.filePath("page.pdf") + ": a file is never written through a link";
  EXPECT_FALSE(MainWindow::exportFrames(&pane, {0}, dir.path(), false, 5, 200, &error, nullptr));
  EXPECT_EQ(error, dir.filePath("s.ex_0001.png") + ": " + refused);
  EXPECT_FALSE(MainWindow::exportFrames(&pane, {0}, dir.filePath("link.gif"), true, 5, 200, &error, nullptr));
  EXPECT_EQ(error, refused);
  EXPECT_EQ(QFileInfo(dir.filePath("page.pdf")).size(), pdf);
}

}  // namespace
