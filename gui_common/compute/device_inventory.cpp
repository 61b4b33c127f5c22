/*
 * Loads the OpenCL library once per process and turns its list of GPUs into an Inventory with a
 * diagnosis and HTML advice for the user. enumerateDevices checks the library load, the platform
 * count, the device list and double-precision support in that order. It returns at the first
 * failure with the matching diagnosis. The variable "QOR_COMPUTE_SIMULATE" can force each failure.
 * The library state lives in file-scope globals guarded by a mutex, and resetLibraryForTests
 * returns them to the unloaded state.
 */
#include "device_inventory.h"

#include "qor_ocl.h"

#include <cstdlib>
#include <mutex>

namespace qorcompute {

namespace {

QorOcl g_ocl;
// 0 not tried yet, 1 loaded, 2 library absent, 3 library present but refused.
int g_libState = 0;
std::mutex g_libMutex;

const char* const kNvidiaDrivers = "https://www.nvidia.com/Download/index.aspx";
const char* const kAmdDrivers = "https://www.amd.com/en/support";

}  // namespace

// Only double-precision cards count, since only they receive a kernel index.
int Inventory::usableCount() const {
  int count = 0;
  for (const DeviceInfo& d : devices)
    if (d.fp64) ++count;
  return count;
}

int loadOcl() {
  std::lock_guard<std::mutex> lock(g_libMutex);
  // Only success is cached; after a failure each call tries to load again, so a driver installed
  // later can be found by a repeated check.
  if (g_libState == 1) return 1;
  int state;
  if (g_ocl.Load())
    state = 1;
  else
    state = QorOclLibraryPresent() ? 3 : 2;  // present but refused: an entry point is missing
  g_libState = state;
  return state;
}

// Returns the shared loader without loading it; enumerateDevices uses it only after loadOcl
// returned 1.
const QorOcl& checkOcl() { return g_ocl; }

void detail::resetLibraryForTests() {
  std::lock_guard<std::mutex> lock(g_libMutex);
  // Replaces the loaded object with a fresh one, so the next loadOcl loads again.
  g_ocl = QorOcl();
  g_libState = 0;
}

// Empty when the variable is unset, which matches no simulation name.
QString simulateSwitch() { return QString::fromLocal8Bit(qgetenv("QOR_COMPUTE_SIMULATE")); }

// The address and label are inserted as given, without HTML escaping.
QString link(const QString& address, const QString& label) {
  return QStringLiteral("<a href=\"%1\">%2</a>").arg(address, label);
}

QString driverAdvice() {
  return QStringLiteral("Install the latest graphics driver from the video card maker: ") +
         link(QLatin1String(kNvidiaDrivers), QStringLiteral("NVIDIA drivers")) + QStringLiteral(" or ") +
         link(QLatin1String(kAmdDrivers), QStringLiteral("AMD drivers")) +
         QStringLiteral(". The driver already contains OpenCL; CUDA or other toolkits are not needed. Restart the "
                        "computer after installation and press <b>Check again</b>.");
}

Inventory enumerateDevices() {
  Inventory inv;
  inv.diagnosis = NoLibrary;
  const QString simulate = simulateSwitch();
  const int lib = loadOcl();
  // The simulated NoLibrary case applies even when the library did load.
  if (simulate == QLatin1String("NoLibrary") || lib == 2) {
    inv.diagnosis = NoLibrary;
    inv.advice = QStringLiteral("OpenCL is not installed on this computer (OpenCL.dll was not found). ") + driverAdvice();
    return inv;
  }
  if (lib == 3) {
    inv.diagnosis = OldLibrary;
    inv.advice = QStringLiteral("OpenCL.dll is too old: OpenCL 1.2 is required. ") + driverAdvice();
    return inv;
  }
  const QorOcl& ocl = checkOcl();
  cl_uint platforms = 0;
  // Asks only for the platform count; the platform list itself is not needed here.
  const cl_int rc = ocl.clGetPlatformIDs(0, nullptr, &platforms);
  // A call error, a simulation or zero platforms all lead to the same NoPlatforms diagnosis.
  if (rc != CL_SUCCESS || simulate == QLatin1String("NoPlatforms") || platforms == 0) {
    inv.platformCount = 0;
    inv.diagnosis = NoPlatforms;
    inv.advice = QStringLiteral("OpenCL.dll is present, but no OpenCL driver is registered. ") + driverAdvice() +
                 QStringLiteral(" In a Remote Desktop session the video card may be hidden from programs; run the "
                                "check at the computer itself.");
    return inv;
  }
  inv.platformCount = static_cast<int>(platforms);
  std::vector<QorOclDevice> list = QorOclListGpus(ocl);
  if (simulate == QLatin1String("NoGpu")) list.clear();
  if (simulate == QLatin1String("NoDoubleGpu"))
    for (QorOclDevice& d : list) d.doublePrecision = false;
  int usable = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const QorOclDevice& d = list[i];
    DeviceInfo info;
    info.listIndex = static_cast<int>(i);
    // Kernel indices count only double-precision cards in list order: a list [fp64, no fp64, fp64]
    // gets 0, -1, 1.
    info.kernelIndex = d.doublePrecision ? usable++ : -1;
    info.platform = QString::fromLocal8Bit(d.platformName.c_str());
    info.name = QString::fromLocal8Bit(d.name.c_str());
    info.vendor = QString::fromLocal8Bit(d.vendor.c_str());
    info.driver = QString::fromLocal8Bit(d.driverVersion.c_str());
    info.version = QString::fromLocal8Bit(d.deviceVersion.c_str());
    info.globalMem = d.globalMem;
    info.maxAlloc = d.maxAlloc;
    info.computeUnits = d.computeUnits;
    info.clockMHz = d.clockMHz;
    info.fp64 = d.doublePrecision;
    inv.devices.append(info);
  }
  // No GPU at all is reported before the double-precision test, so NoGpu wins over NoDoubleGpu.
  if (inv.devices.isEmpty()) {
    inv.diagnosis = NoGpu;
    inv.advice = QStringLiteral("OpenCL works, but no video card was found among its devices. If the computer has an "
                                "NVIDIA or AMD video card, its driver is missing or damaged. ") +
                 driverAdvice();
    return inv;
  }
  if (usable == 0) {
    inv.diagnosis = NoDoubleGpu;
    inv.advice =
        QStringLiteral("Video cards were found, but none of them supports double precision (cl_khr_fp64), which the "
                       "calculation needs. Integrated graphics usually lack it; a discrete NVIDIA or AMD card is "
                       "required. If such a card is installed, update its driver: ") +
        link(QLatin1String(kNvidiaDrivers), QStringLiteral("NVIDIA drivers")) + QStringLiteral(", ") +
        link(QLatin1String(kAmdDrivers), QStringLiteral("AMD drivers")) + QStringLiteral(".");
    return inv;
  }
  inv.diagnosis = Ok;
  // A successful inventory carries no advice text.
  inv.advice.clear();
  return inv;
}

QString formatBytes(std::uint64_t bytes) {
  const double gib = static_cast<double>(bytes) / 1073741824.0;
  // Switches units at 1 GiB: 1610612736 bytes gives "1.5 GB", and 536870912 bytes gives "512 MB".
  if (gib >= 1.0) return QString::number(gib, 'f', 1) + QStringLiteral(" GB");
  return QString::number(static_cast<double>(bytes) / 1048576.0, 'f', 0) + QStringLiteral(" MB");
}

}  // namespace qorcompute
