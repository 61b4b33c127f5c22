#include "math_binding.h"

#include <dlfcn.h>

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QString>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <mutex>

const char* const QOR_MATH_MISSING_TEXT =
    "libm.so.6 (C math library) not found.\nInstall the system's C library (Debian package libc6).";
const char* const QOR_MATH_LIBRARY_SWITCH = "QOR_TEST_MATH_LIBRARY";

namespace {

const char* const kUnaryNames[qor_math_detail::kUnaryCount] = {"sin",  "cos",  "tan", "asin", "acos", "atan",
                                                               "sinh", "cosh", "tanh", "exp", "log",  "log10"};
const char* const kBinaryNames[qor_math_detail::kBinaryCount] = {"atan2", "pow", "fmod"};

// A message box only where a person can answer it: on the GUI thread of a widget
// application with a real display. Everywhere else (worker threads, consoles, the
// offscreen platform of tests) the text on the error output is the report.
void showMissingAndExit() {
  std::fprintf(stderr, "%s\n", QOR_MATH_MISSING_TEXT);
  std::fflush(stderr);
  QCoreApplication* app = QCoreApplication::instance();
  if (app && qobject_cast<QApplication*>(app) && QThread::currentThread() == app->thread()) {
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal")) {
      QMessageBox::critical(nullptr, QStringLiteral("QOR Suite"), QString::fromUtf8(QOR_MATH_MISSING_TEXT));
    }
  }
  // At once: other threads may be computing, so no static destructors run.
  std::_Exit(99);
}

void* openLibrary() {
  const char* other = std::getenv(QOR_MATH_LIBRARY_SWITCH);
  if (other && *other) return dlopen(other, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  return dlopen("libm.so.6", RTLD_NOW | RTLD_LOCAL);
}

// Loaded once per process; a failed load is not tried again (it ends the process).
void* libraryHandle() {
  static std::once_flag once;
  static void* handle = nullptr;
  std::call_once(once, [] {
    handle = openLibrary();
    if (!handle) showMissingAndExit();
  });
  return handle;
}

void* resolve(const char* name) {
  void* entry = dlsym(libraryHandle(), name);
  if (!entry) showMissingAndExit();
  return entry;
}

std::once_flag g_unaryOnce[qor_math_detail::kUnaryCount];
std::once_flag g_binaryOnce[qor_math_detail::kBinaryCount];

qor_math_detail::Unary bindUnary(int id) {
  std::call_once(g_unaryOnce[id], [id] {
    qor_math_detail::unary[id].store(reinterpret_cast<qor_math_detail::Unary>(resolve(kUnaryNames[id])),
                                     std::memory_order_release);
  });
  return qor_math_detail::unary[id].load(std::memory_order_acquire);
}

qor_math_detail::Binary bindBinary(int id) {
  std::call_once(g_binaryOnce[id], [id] {
    qor_math_detail::binary[id].store(reinterpret_cast<qor_math_detail::Binary>(resolve(kBinaryNames[id])),
                                      std::memory_order_release);
  });
  return qor_math_detail::binary[id].load(std::memory_order_acquire);
}

template <int Id>
double firstUnary(double x) {
  return bindUnary(Id)(x);
}

template <int Id>
double firstBinary(double x, double y) {
  return bindBinary(Id)(x, y);
}

}  // namespace

namespace qor_math_detail {
// Constant-initialised: the slots are valid before any static constructor runs.
std::atomic<Unary> unary[kUnaryCount] = {&firstUnary<kSin>,  &firstUnary<kCos>,  &firstUnary<kTan>,
                                         &firstUnary<kAsin>, &firstUnary<kAcos>, &firstUnary<kAtan>,
                                         &firstUnary<kSinh>, &firstUnary<kCosh>, &firstUnary<kTanh>,
                                         &firstUnary<kExp>,  &firstUnary<kLog>,  &firstUnary<kLog10>};
std::atomic<Binary> binary[kBinaryCount] = {&firstBinary<kAtan2>, &firstBinary<kPow>, &firstBinary<kFmod>};
}  // namespace qor_math_detail

void QorBindMathLibrary() {
  for (int i = 0; i < qor_math_detail::kUnaryCount; ++i) bindUnary(i);
  for (int i = 0; i < qor_math_detail::kBinaryCount; ++i) bindBinary(i);
}
