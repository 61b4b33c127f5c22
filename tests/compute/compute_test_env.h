// Shared set-up of the compute tests: the processor driver stands in for a video card.
#pragma once

#include "device_inventory.h"
#include "qor_ocl.h"

#include <cstdlib>
#include <string>
#include <vector>

// Lists every OpenCL device and binds the system loader afresh; restores both on exit.
struct AllDevices {
  AllDevices() {
    setenv("QOR_OPENCL_DEVICE_TYPES", "all", 1);
    unsetenv("QOR_COMPUTE_SIMULATE");
    QorOclSetLibraryNamesForTests({});
    qorcompute::detail::resetLibraryForTests();
  }
  ~AllDevices() {
    unsetenv("QOR_OPENCL_DEVICE_TYPES");
    unsetenv("QOR_COMPUTE_SIMULATE");
    QorOclSetLibraryNamesForTests({});
    qorcompute::detail::resetLibraryForTests();
  }
};

// Binds the check to one named library (a scripted driver or a missing one).
struct CheckLibrary {
  explicit CheckLibrary(const std::vector<std::string>& names) {
    QorOclSetLibraryNamesForTests(names);
    qorcompute::detail::resetLibraryForTests();
  }
  ~CheckLibrary() {
    QorOclSetLibraryNamesForTests({});
    qorcompute::detail::resetLibraryForTests();
  }
};
