/*
 * Tests the qor_ math wrappers in three ways: known values within a tight relative bound, domain
 * errors passed through unchanged, and checks that QorBindMathLibrary stores the very functions
 * the dynamic linker gives every other caller. A helper then runs a child program in several modes
 * with the library switch set or removed in its environment. The child must either print "ok" and
 * exit 0, or exit 99 with the missing-library message on stderr and nothing on stdout.
 */
#include "math_binding.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include <cmath>
#include <cstring>
#include <string>

namespace {

const double kPi = 3.14159265358979323846;

// Comparing bytes tells -0.0 from 0.0 and treats a NaN as equal to itself, which == does not.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(MathBinding, KnownValuesAndIdentities) {
  struct Case {
    const char* what;
    double got;
    double want;
  } cases[] = {
      {"sin(pi/6)", qor_sin(kPi / 6), 0.5},
      {"cos(pi/3)", qor_cos(kPi / 3), 0.5},
      {"tan(pi/4)", qor_tan(kPi / 4), 1.0},
      {"asin(1)", qor_asin(1.0), kPi / 2},
      {"acos(-1)", qor_acos(-1.0), kPi},
      {"atan(1)", qor_atan(1.0), kPi / 4},
      {"sinh(1)", qor_sinh(1.0), (std::exp(1.0) - std::exp(-1.0)) / 2},
      {"cosh(1)", qor_cosh(1.0), (std::exp(1.0) + std::exp(-1.0)) / 2},
      {"tanh(0.5)", qor_tanh(0.5), (std::exp(1.0) - 1) / (std::exp(1.0) + 1)},
      {"exp(ln 10)", qor_exp(qor_log(10.0)), 10.0},
      {"log10(1e-7)", qor_log10(1e-7), -7.0},
      {"atan2(1,-1)", qor_atan2(1.0, -1.0), 3 * kPi / 4},
      {"pow(2,0.5)^2", qor_pow(qor_pow(2.0, 0.5), 2.0), 2.0},
      {"fmod(5.5,2)", qor_fmod(5.5, 2.0), 1.5},
      {"fmod(-5.5,2)", qor_fmod(-5.5, 2.0), -1.5},
  };
  // The bound is relative; for want 0.5 it is about 2e-15. The 1e-300 term keeps it above zero if
  // a wanted value were 0.
  for (const Case& c : cases) EXPECT_NEAR(c.got, c.want, 4e-15 * std::fabs(c.want) + 1e-300) << c.what;
  // The library's own answers outside the domain pass through unchanged.
  EXPECT_TRUE(std::isnan(qor_log(-1.0)));
  EXPECT_TRUE(std::isnan(qor_asin(2.0)));
  EXPECT_TRUE(std::isinf(qor_pow(0.0, -1.0)));
  // HUGE_VAL is +infinity for double, so the log of zero must be exactly minus infinity.
  EXPECT_EQ(qor_log(0.0), -HUGE_VAL);
}

// One implementation in the whole program: the bound routines are the ones the ordinary
// link gives every other caller, bit for bit.
TEST(MathBinding, SameRoutinesAsTheRestOfTheProgram) {
  // Binding must happen before the tables are read; each entry is an atomic read with load().
  QorBindMathLibrary();
  // The order of these names must match the index order of qor_math_detail::unary.
  const char* unaryNames[] = {"sin", "cos", "tan", "asin", "acos", "atan", "sinh", "cosh", "tanh", "exp", "log", "log10"};
  // RTLD_DEFAULT looks the name up in the global symbol scope, the same one ordinary calls are
  // linked against.
  for (int i = 0; i < qor_math_detail::kUnaryCount; ++i)
    EXPECT_EQ(reinterpret_cast<void*>(qor_math_detail::unary[i].load()), dlsym(RTLD_DEFAULT, unaryNames[i]))
        << unaryNames[i];
  const char* binaryNames[] = {"atan2", "pow", "fmod"};
  for (int i = 0; i < qor_math_detail::kBinaryCount; ++i)
    EXPECT_EQ(reinterpret_cast<void*>(qor_math_detail::binary[i].load()), dlsym(RTLD_DEFAULT, binaryNames[i]))
        << binaryNames[i];

  // volatile stops the compiler from folding std::sin and the others at compile time, so both
  // sides are real calls at run time.
  volatile double xs[] = {-1e6, -3.7, -0.25, 0.0, 1e-9, 0.7, 1.0, 2.5, 123.456};
  for (double x : xs) {
    double s = 0.0, c = 0.0;
    // sincos must give the same bits as separate sin and cos calls.
    qor_sincos(x, &s, &c);
    EXPECT_TRUE(sameBits(s, qor_sin(x)) && sameBits(c, qor_cos(x))) << x;
    EXPECT_TRUE(sameBits(qor_sin(x), std::sin(x))) << x;
    EXPECT_TRUE(sameBits(qor_exp(x / 100), std::exp(x / 100))) << x;
    EXPECT_TRUE(sameBits(qor_atan2(x, 0.3), std::atan2(x, 0.3))) << x;
  }
}

struct ChildResult {
  int exitCode;
  std::string out;
  std::string err;
};

// The inherited switch is removed first so only the case decides. An empty string is still
// inserted, which the "" case relies on. The offscreen platform lets the gui mode run without a
// display.
ChildResult runChild(const char* mode, const char* library) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove(QOR_MATH_LIBRARY_SWITCH);
  if (library) env.insert(QOR_MATH_LIBRARY_SWITCH, library);
  env.insert("QT_QPA_PLATFORM", "offscreen");
  QProcess p;
  p.setProcessEnvironment(env);
  p.start(QStringLiteral(QOR_TEST_BIN_DIR "/qor_math_binding_child"), {QString::fromLatin1(mode)});
  EXPECT_TRUE(p.waitForFinished(60000)) << mode;
  // A normal exit separates the deliberate code 99 from a crash.
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << mode;
  return {p.exitCode(), p.readAllStandardOutput().toStdString(), p.readAllStandardError().toStdString()};
}

TEST(MathBinding, ChildProcessBindsOrEndsWith99) {
  // The message must arrive whole, followed by its newline.
  const std::string message = std::string(QOR_MATH_MISSING_TEXT) + "\n";
  struct Case {
    const char* mode;
    const char* library;  // value of the switch, null for none
    int exitCode;
  } cases[] = {
      {"bind", nullptr, 0},
      {"race", nullptr, 0},
      {"worker", "libm.so.6", 0},
      {"bind", "", 0},  // an empty switch is no switch
      {"bind", "/nonexistent/libqor_nomath.so.1", 99},
      {"worker", "/nonexistent/libqor_nomath.so.1", 99},
      {"gui", "/nonexistent/libqor_nomath.so.1", 99},
      // Present and loaded, but without the functions: one missing name is enough.
      {"bind", "libc.so.6", 99},
      {"worker", "libc.so.6", 99},
  };
  for (const Case& c : cases) {
    const std::string label = std::string(c.mode) + " with " + (c.library ? c.library : "(no switch)");
    ChildResult r = runChild(c.mode, c.library);
    EXPECT_EQ(r.exitCode, c.exitCode) << label << "\nstderr: " << r.err;
    // On failure nothing may reach stdout, while other stderr text is allowed around the message.
    if (c.exitCode == 99) {
      // The widget application may add its own platform notes; the message must be there whole.
      EXPECT_NE(r.err.find(message), std::string::npos) << label << "\nstderr: " << r.err;
      EXPECT_EQ(r.out, "") << label;
    } else {
      EXPECT_EQ(r.out, "ok\n") << label;
    }
  }
}

}  // namespace
