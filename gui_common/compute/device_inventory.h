// The inventory step of the compute-device check: the OpenCL video cards of the computer,
// their card numbers and, when none can calculate, the reason with advice.
#pragma once

#include <QList>
#include <QString>

#include <cstdint>

struct QorOcl;

namespace qorcompute {

enum Diagnosis : int {
  Ok = 0,
  NoLibrary = 2,    // no OpenCL loader library
  OldLibrary = 3,   // a loader without all 28 OpenCL 1.2 entry points
  NoPlatforms = 4,  // the loader reports no platform
  NoGpu = 5,        // platforms, but no video card
  NoDoubleGpu = 6,  // video cards, none with double precision
};

struct DeviceInfo {
  int listIndex = 0;     // position among all listed devices
  int kernelIndex = -1;  // card number among the double-precision devices; -1 without
  QString platform;
  QString name;
  QString vendor;
  QString driver;
  QString version;
  std::uint64_t globalMem = 0;
  std::uint64_t maxAlloc = 0;
  std::uint32_t computeUnits = 0;
  std::uint32_t clockMHz = 0;
  bool fp64 = false;
};

struct Inventory {
  Diagnosis diagnosis = NoLibrary;
  int platformCount = 0;
  QList<DeviceInfo> devices;
  QString advice;  // HTML, empty for Ok

  int usableCount() const;
};

// Loads the check's own OpenCL binding once: 1 loaded, 2 no library, 3 library too old.
// Only success is kept; a failed load is tried again at the next call.
int loadOcl();
// The check's binding; usable once loadOcl() has returned 1.
const QorOcl& checkOcl();

// Never throws: every outcome is a diagnosis. "QOR_COMPUTE_SIMULATE" simulates failures.
Inventory enumerateDevices();

// "8.0 GB" from 1 GiB up, else "512 MB" (powers of 1024).
QString formatBytes(std::uint64_t bytes);

QString link(const QString& address, const QString& label);
QString driverAdvice();

// The test switch, exactly as set (empty when unset).
QString simulateSwitch();

namespace detail {
// Tests only: forget a loaded binding so that another library can be bound.
void resetLibraryForTests();
}  // namespace detail

}  // namespace qorcompute
