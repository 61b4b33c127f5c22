// Child process of the math binding tests: binds the math library in the way the first
// argument names and prints "ok" when every value came from the system library.
//   bind    bind everything at start-up, as a program does
//   worker  the first math call of the process happens on a worker thread
//   race    eight threads make their first calls of different functions at once
//   gui     bind at start-up with a widget application on the offscreen platform
#include "math_binding.h"

#include <dlfcn.h>

#include <QApplication>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

namespace {

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

int race() {
  std::atomic<int> ready{0};
  std::atomic<bool> go{false};
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int k = 0; k < 8; ++k) {
    threads.emplace_back([k, &ready, &go, &failures] {
      volatile double x = 0.3 + 0.1 * k;
      ready.fetch_add(1);
      while (!go.load()) {
      }
      double got = 0.0, want = 0.0;
      switch (k % 4) {
        case 0: got = qor_sin(x); want = std::sin(x); break;
        case 1: got = qor_cos(x); want = std::cos(x); break;
        case 2: got = qor_pow(x, 1.7); want = std::pow(x, 1.7); break;
        default: {
          double s = 0.0, c = 0.0;
          qor_sincos(x, &s, &c);
          got = s + c;
          want = std::sin(x) + std::cos(x);
        }
      }
      if (!sameBits(got, want)) failures.fetch_add(1);
    });
  }
  while (ready.load() < 8) {
  }
  go.store(true);
  for (auto& t : threads) t.join();
  // The bound routines are the ones the rest of the program links.
  if (reinterpret_cast<void*>(qor_math_detail::unary[qor_math_detail::kSin].load()) != dlsym(RTLD_DEFAULT, "sin") ||
      reinterpret_cast<void*>(qor_math_detail::unary[qor_math_detail::kCos].load()) != dlsym(RTLD_DEFAULT, "cos") ||
      reinterpret_cast<void*>(qor_math_detail::binary[qor_math_detail::kPow].load()) != dlsym(RTLD_DEFAULT, "pow")) {
    std::fprintf(stderr, "bound routines differ from the linked ones\n");
    return 1;
  }
  return failures.load() == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const char* mode = argc > 1 ? argv[1] : "bind";
  int rc = 1;
  if (std::strcmp(mode, "bind") == 0) {
    QorBindMathLibrary();
    rc = 0;
  } else if (std::strcmp(mode, "worker") == 0) {
    double value = 0.0;
    std::thread worker([&value] {
      volatile double x = 0.5;
      value = qor_cos(x);
    });
    worker.join();
    rc = sameBits(value, std::cos(0.5)) ? 0 : 1;
  } else if (std::strcmp(mode, "race") == 0) {
    rc = race();
  } else if (std::strcmp(mode, "gui") == 0) {
    QApplication app(argc, argv);
    QorBindMathLibrary();
    rc = 0;
  }
  if (rc == 0) std::printf("ok\n");
  return rc;
}
