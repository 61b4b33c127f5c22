/*
 * Sets the application's names and settings storage, then picks the graphics backend for the 3-D
 * views by probing backends in a fixed order. setupApplication points the INI settings at the
 * folder above the suite's settings folder and, on Windows, copies older native settings into an
 * empty INI file. chooseGraphicsApi takes its own options out of the argument list and honours an
 * OpenGL or Vulkan request untested. Otherwise it tries Direct3D 12 (only when asked for),
 * Direct3D 11, the software Direct3D 11 renderer and finally OpenGL, writing the result into
 * s_api.
 */
#include "startup.h"

#include <QApplication>
#include <QFileInfo>
#include <QOffscreenSurface>
#include <QSettings>
#include <QSurfaceFormat>
#include <QtGui/private/qrhi_p.h>
#include <QtGui/private/qrhigles2_p.h>

#include <memory>

#include "screen_fit.h"
#include "theme.h"
#include "win_app.h"

namespace halvix {

// Default before chooseGraphicsApi runs; every path through that function overwrites it.
RhiApi s_api = RhiApi::Direct3D11;

namespace {

// Whether a QRhi of that backend can be created here; created and destroyed at once.
bool direct3DWorks(bool twelve, bool software) {
#if defined(Q_OS_WIN)
  QRhi::Flags flags = software ? QRhi::PreferSoftwareRenderer : QRhi::Flags();
  QRhiD3D11InitParams params;
  // A null QRhi means creation failed; a QRhi that was created is destroyed by the unique_ptr on
  // return.
  std::unique_ptr<QRhi> rhi(QRhi::create(twelve ? QRhi::D3D12 : QRhi::D3D11, &params, flags));
  return rhi != nullptr;
#else
  // No Direct3D off Windows: the choice moves on, as after a failed test.
  Q_UNUSED(twelve);
  Q_UNUSED(software);
  return false;
#endif
}

bool openGLWorks() {
  QRhiGles2InitParams params;
  // OpenGL needs a surface to make its context current; declared before the QRhi, the surface is
  // destroyed after it.
  std::unique_ptr<QOffscreenSurface> surface(QRhiGles2InitParams::newFallbackSurface(QSurfaceFormat::defaultFormat()));
  params.fallbackSurface = surface.get();
  std::unique_ptr<QRhi> rhi(QRhi::create(QRhi::OpenGLES2, &params));
  return rhi != nullptr;
}

}  // namespace

void setupApplication(QApplication& app) {
  QCoreApplication::setApplicationName(QStringLiteral("Halvix"));
  QCoreApplication::setOrganizationName(QStringLiteral("QOR_Suite_Qt"));
  QSettings::setDefaultFormat(QSettings::IniFormat);
  // The suite's settings folder is "QOR_Suite_Qt" under the user's application-data folder
  // ("APPDATA", or this platform's usual place): the INI path is the folder above it.
  const QString folder = QString::fromLocal8Bit(qorprofile::settingsFolder().c_str());
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QFileInfo(folder).path());
#if defined(Q_OS_WIN)
  {
    QSettings ini;
    // The import runs only while the INI file has no keys, so settings saved since are never
    // overwritten on later starts.
    if (ini.allKeys().isEmpty()) {
      QSettings old(QStringLiteral("HKEY_CURRENT_USER\\Software\\QOR Suite\\Halvix"), QSettings::NativeFormat);
      for (const QString& key : old.allKeys()) ini.setValue(key, old.value(key));
    }
  }
#endif
  QGuiApplication::setApplicationDisplayName(QStringLiteral("Halvix"));
  QCoreApplication::setApplicationVersion(QStringLiteral("5.0"));
  Q_UNUSED(app);
  theme::apply();
  qorui::keepWindowsOnScreen();
}

QString chooseGraphicsApi(QList<QString>* args) {
  QString name = qEnvironmentVariable("HALVIX_RHI").toLower();
  bool warp = false;
  // The index advances only when nothing was removed, because a removal shifts the next argument
  // down to i.
  for (int i = 0; i < args->size();) {
    const QString& a = args->at(i);
    // A trailing "--rhi" with no value is left in args and passed over by the final branch.
    if (a == QLatin1String("--rhi") && i + 1 < args->size()) {
      name = args->at(i + 1).toLower();
      args->remove(i, 2);
    } else if (a.startsWith(QLatin1String("--rhi="))) {
      name = a.mid(6).toLower();
      args->removeAt(i);
    } else if (a == QLatin1String("--warp")) {
      warp = true;
      args->removeAt(i);
    } else {
      ++i;
    }
  }
  if (name == QLatin1String("opengl") || name == QLatin1String("gl")) {
    s_api = RhiApi::OpenGL;
    return QStringLiteral("OpenGL");
  }
  if (name == QLatin1String("vulkan")) {
    s_api = RhiApi::Vulkan;
    return QStringLiteral("Vulkan");
  }
  // Direct3D 12 needs both the request and a successful test; otherwise the chain goes on to
  // Direct3D 11.
  if (name == QLatin1String("d3d12") && direct3DWorks(true, false)) {
    s_api = RhiApi::Direct3D12;
    return QStringLiteral("D3D12");
  }
  // "--warp" skips the hardware Direct3D 11 test, so the software renderer is chosen when it can
  // be created.
  if (!warp && direct3DWorks(false, false)) {
    s_api = RhiApi::Direct3D11;
    return QStringLiteral("D3D11");
  }
  if (direct3DWorks(false, true)) {
    // The environment variable makes Qt's own RHI setup prefer the software renderer as well.
    qputenv("QSG_RHI_PREFER_SOFTWARE_RENDERER", "1");
    s_api = RhiApi::Direct3D11;
    return QStringLiteral("D3D11 (WARP)");
  }
  s_api = RhiApi::OpenGL;
  // OpenGL is the last resort and is chosen even when its test fails; only the returned display
  // name differs.
  return openGLWorks() ? QStringLiteral("OpenGL") : QStringLiteral("OpenGL (не проверен)");
}

}  // namespace halvix
