// Run-time binding of the transcendental functions to the system math library.
//
// Every program of the suite computes these functions with one implementation, the
// system's "libm.so.6", opened with dlopen and resolved name by name on first use. The
// qor_ forms below are what the suite's own code calls: unlike a call of sin() they are
// never folded at compile time by the compiler's own arithmetic, so a value is the same
// whether an argument is a constant or read from a task. Plain calls of sin() elsewhere
// in the program reach the very same library routines through the ordinary link.
//
// The standard names are deliberately not redefined here: a program that defined sin()
// itself would interpose it for Qt and every other shared library in the process and
// would depend on the link order of static libraries.
//
// When the library or one of its functions is missing, the program reports it and ends
// with exit code 99 instead of computing with anything else.
#pragma once

#include <atomic>

namespace qor_math_detail {
typedef double (*Unary)(double);
typedef double (*Binary)(double, double);

enum UnaryId { kSin, kCos, kTan, kAsin, kAcos, kAtan, kSinh, kCosh, kTanh, kExp, kLog, kLog10, kUnaryCount };
enum BinaryId { kAtan2, kPow, kFmod, kBinaryCount };

// Each slot first holds a resolver that binds the entry point once and then holds the
// library's routine itself, so that after the first call a function costs one indirect call.
extern std::atomic<Unary> unary[kUnaryCount];
extern std::atomic<Binary> binary[kBinaryCount];

template <UnaryId Id>
inline double call(double x) {
  return unary[Id].load(std::memory_order_acquire)(x);
}
template <BinaryId Id>
inline double call(double x, double y) {
  return binary[Id].load(std::memory_order_acquire)(x, y);
}
}  // namespace qor_math_detail

inline double qor_sin(double x) { return qor_math_detail::call<qor_math_detail::kSin>(x); }
inline double qor_cos(double x) { return qor_math_detail::call<qor_math_detail::kCos>(x); }
inline double qor_tan(double x) { return qor_math_detail::call<qor_math_detail::kTan>(x); }
inline double qor_asin(double x) { return qor_math_detail::call<qor_math_detail::kAsin>(x); }
inline double qor_acos(double x) { return qor_math_detail::call<qor_math_detail::kAcos>(x); }
inline double qor_atan(double x) { return qor_math_detail::call<qor_math_detail::kAtan>(x); }
inline double qor_sinh(double x) { return qor_math_detail::call<qor_math_detail::kSinh>(x); }
inline double qor_cosh(double x) { return qor_math_detail::call<qor_math_detail::kCosh>(x); }
inline double qor_tanh(double x) { return qor_math_detail::call<qor_math_detail::kTanh>(x); }
inline double qor_exp(double x) { return qor_math_detail::call<qor_math_detail::kExp>(x); }
inline double qor_log(double x) { return qor_math_detail::call<qor_math_detail::kLog>(x); }
inline double qor_log10(double x) { return qor_math_detail::call<qor_math_detail::kLog10>(x); }
inline double qor_atan2(double y, double x) { return qor_math_detail::call<qor_math_detail::kAtan2>(y, x); }
inline double qor_pow(double x, double y) { return qor_math_detail::call<qor_math_detail::kPow>(x, y); }
inline double qor_fmod(double x, double y) { return qor_math_detail::call<qor_math_detail::kFmod>(x, y); }

// Stores sin x in *s, then cos x in *c, through the bound sin and cos.
inline void qor_sincos(double x, double* s, double* c) {
  *s = qor_sin(x);
  *c = qor_cos(x);
}

// Binds the library and every function now. Programs call it at start-up, after their
// application object exists, so that a missing library is reported in a message box at
// once rather than at the first calculation; the functions bind themselves on first use
// either way.
void QorBindMathLibrary();

// The message shown before the program ends with exit code 99.
extern const char* const QOR_MATH_MISSING_TEXT;

// The environment variable that tests use to name another library in place of "libm.so.6".
// Only a library already loaded in the process is taken, so the switch can never bring new
// code into a program; any other name counts as a missing library.
extern const char* const QOR_MATH_LIBRARY_SWITCH;
