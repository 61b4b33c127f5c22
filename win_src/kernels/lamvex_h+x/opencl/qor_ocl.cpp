/*
 * Binds the system's OpenCL loader at run time and describes its devices. Load or LoadFrom opens a
 * library with dlopen and fills the QorOcl table through bindAll; module is stored only after all
 * 28 names resolve, so IsLoaded is the one test of a usable table. Every query function returns
 * empty values at once when module is null, so it can be called with an unloaded record. The
 * library names, the listed device type and the chosen card come from a test override and the
 * environment variables QOR_OPENCL_DEVICE_TYPES and QOR_GPU.
 */
#include "qor_ocl.h"

#include <dlfcn.h>
#include <strings.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

// Guards g_testNames, which tests may replace while other threads read the name list.
std::mutex g_namesMutex;
std::vector<std::string> g_testNames;

// Looks up one symbol and stores it cast to the slot's function-pointer type; the slot is left as
// it was when the symbol is absent.
template <typename F>
bool bind(void* module, const char* name, F& slot) {
  void* entry = dlsym(module, name);
  if (!entry) return false;
  slot = reinterpret_cast<F>(entry);
  return true;
}

// Resolves the 28 names in table order; the first missing one fails the whole table.
bool bindAll(void* m, QorOcl& o) {
  // The && chain stops at the first missing name, so the later names are never looked up.
  return bind(m, "clGetPlatformIDs", o.clGetPlatformIDs) && bind(m, "clGetPlatformInfo", o.clGetPlatformInfo) &&
         bind(m, "clGetDeviceIDs", o.clGetDeviceIDs) && bind(m, "clGetDeviceInfo", o.clGetDeviceInfo) &&
         bind(m, "clCreateContext", o.clCreateContext) && bind(m, "clReleaseContext", o.clReleaseContext) &&
         bind(m, "clCreateCommandQueue", o.clCreateCommandQueue) &&
         bind(m, "clReleaseCommandQueue", o.clReleaseCommandQueue) && bind(m, "clCreateBuffer", o.clCreateBuffer) &&
         bind(m, "clReleaseMemObject", o.clReleaseMemObject) &&
         bind(m, "clEnqueueReadBuffer", o.clEnqueueReadBuffer) &&
         bind(m, "clEnqueueWriteBuffer", o.clEnqueueWriteBuffer) &&
         bind(m, "clEnqueueReadBufferRect", o.clEnqueueReadBufferRect) &&
         bind(m, "clEnqueueWriteBufferRect", o.clEnqueueWriteBufferRect) &&
         bind(m, "clEnqueueFillBuffer", o.clEnqueueFillBuffer) &&
         bind(m, "clCreateProgramWithSource", o.clCreateProgramWithSource) &&
         bind(m, "clBuildProgram", o.clBuildProgram) && bind(m, "clGetProgramBuildInfo", o.clGetProgramBuildInfo) &&
         bind(m, "clReleaseProgram", o.clReleaseProgram) && bind(m, "clCreateKernel", o.clCreateKernel) &&
         bind(m, "clReleaseKernel", o.clReleaseKernel) && bind(m, "clSetKernelArg", o.clSetKernelArg) &&
         bind(m, "clEnqueueNDRangeKernel", o.clEnqueueNDRangeKernel) && bind(m, "clFinish", o.clFinish) &&
         bind(m, "clFlush", o.clFlush) && bind(m, "clWaitForEvents", o.clWaitForEvents) &&
         bind(m, "clReleaseEvent", o.clReleaseEvent) &&
         bind(m, "clGetEventProfilingInfo", o.clGetEventProfilingInfo);
}

// Trailing NULs and blanks go, then leading blanks.
std::string cleanText(std::string text) {
  while (!text.empty() && (text.back() == '\0' || text.back() == ' ')) text.pop_back();
  // For example "  Intel\0 " becomes "Intel"; blanks inside the text are kept.
  std::size_t first = 0;
  while (first < text.size() && text[first] == ' ') ++first;
  return text.substr(first);
}

template <typename T>
T deviceNumber(const QorOcl& ocl, cl_device_id device, cl_device_info param) {
  // Fixed-size numeric query; a failed call gives 0, which callers read as unknown or absent.
  T value = 0;
  if (ocl.clGetDeviceInfo(device, param, sizeof(value), &value, nullptr) != CL_SUCCESS) return 0;
  return value;
}

}  // namespace

std::vector<std::string> QorOclLibraryNames() {
  // The lock is held while the list is copied out, so a caller never sees a half-replaced list.
  std::lock_guard<std::mutex> lock(g_namesMutex);
  if (!g_testNames.empty()) return g_testNames;
  return {"libOpenCL.so.1", "libOpenCL.so"};
}

// An empty list makes QorOclLibraryNames fall back to the two default names.
void QorOclSetLibraryNamesForTests(const std::vector<std::string>& names) {
  std::lock_guard<std::mutex> lock(g_namesMutex);
  g_testNames = names;
}

// A record that is already loaded returns true without opening the named file.
bool QorOcl::LoadFrom(const char* library) {
  if (module) return true;
  if (!library || !*library) return false;
  // RTLD_NOW resolves every symbol at open, so a broken library fails here rather than at a later
  // call; RTLD_LOCAL keeps its symbols out of the global namespace.
  void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
  if (!handle) return false;
  if (!bindAll(handle, *this)) {
    dlclose(handle);
    return false;
  }
  module = handle;
  return true;
}

// Unlike LoadFrom, the names come from QorOclLibraryNames, so a test override applies here.
bool QorOcl::Load() {
  if (module) return true;
  // The first library that opens decides: a loader without every entry point is too old,
  // and no other file is taken in its place.
  for (const std::string& name : QorOclLibraryNames()) {
    void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) continue;
    if (!bindAll(handle, *this)) {
      dlclose(handle);
      return false;
    }
    module = handle;
    return true;
  }
  return false;
}

// Only checks that a file opens and closes it again; the entry points are not looked up.
bool QorOclLibraryPresent() {
  for (const std::string& name : QorOclLibraryNames()) {
    if (void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL)) {
      dlclose(handle);
      return true;
    }
  }
  return false;
}

// The match is case-insensitive; an unset variable or any other value gives GPUs only.
cl_device_type QorOclListedDeviceType() {
  const char* types = std::getenv("QOR_OPENCL_DEVICE_TYPES");
  if (types && strcasecmp(types, "all") == 0) return CL_DEVICE_TYPE_ALL;
  return CL_DEVICE_TYPE_GPU;
}

// First call asks for the size, which counts the terminating NUL, and the second fills a buffer of
// exactly that size.
std::string QorOclDevStr(const QorOcl& ocl, cl_device_id device, cl_device_info param) {
  if (!ocl.module) return std::string();
  size_t size = 0;
  if (ocl.clGetDeviceInfo(device, param, 0, nullptr, &size) != CL_SUCCESS || size == 0) return std::string();
  std::string text(size, '\0');
  if (ocl.clGetDeviceInfo(device, param, size, &text[0], nullptr) != CL_SUCCESS) return std::string();
  return cleanText(text);
}

// Platforms are counted first and then fetched; a failure or a count of zero at either step gives
// an empty list.
std::vector<QorOclDevice> QorOclListGpus(const QorOcl& ocl) {
  std::vector<QorOclDevice> list;
  if (!ocl.module) return list;
  cl_uint platformCount = 0;
  if (ocl.clGetPlatformIDs(0, nullptr, &platformCount) != CL_SUCCESS || platformCount == 0) return list;
  std::vector<cl_platform_id> platforms(platformCount);
  if (ocl.clGetPlatformIDs(platformCount, platforms.data(), nullptr) != CL_SUCCESS) return list;
  const cl_device_type type = QorOclListedDeviceType();
  for (cl_platform_id platform : platforms) {
    // A name longer than the buffer is left out: its devices show an empty platform name.
    char platformName[256];
    // Zeroing first keeps the name terminated even when clGetPlatformInfo fails and writes
    // nothing.
    std::memset(platformName, 0, sizeof(platformName));
    (void)ocl.clGetPlatformInfo(platform, CL_PLATFORM_NAME, sizeof(platformName), platformName, nullptr);
    platformName[sizeof(platformName) - 1] = '\0';
    cl_uint deviceCount = 0;
    // A platform whose device query fails or finds none, as with CL_DEVICE_NOT_FOUND, adds nothing
    // and the loop goes on.
    if (ocl.clGetDeviceIDs(platform, type, 0, nullptr, &deviceCount) != CL_SUCCESS || deviceCount == 0) continue;
    std::vector<cl_device_id> devices(deviceCount);
    if (ocl.clGetDeviceIDs(platform, type, deviceCount, devices.data(), nullptr) != CL_SUCCESS) continue;
    for (cl_device_id device : devices) {
      QorOclDevice d;
      d.platform = platform;
      d.device = device;
      d.platformName = platformName;
      d.name = QorOclDevStr(ocl, device, CL_DEVICE_NAME);
      d.vendor = QorOclDevStr(ocl, device, CL_DEVICE_VENDOR);
      d.driverVersion = QorOclDevStr(ocl, device, CL_DRIVER_VERSION);
      d.deviceVersion = QorOclDevStr(ocl, device, CL_DEVICE_VERSION);
      const std::string extensions = QorOclDevStr(ocl, device, CL_DEVICE_EXTENSIONS);
      // Either the fp64 extension in the list or a nonzero double-precision configuration counts
      // as support.
      d.doublePrecision = extensions.find("cl_khr_fp64") != std::string::npos ||
                          deviceNumber<cl_ulong>(ocl, device, CL_DEVICE_DOUBLE_FP_CONFIG) != 0;
      d.globalMem = deviceNumber<cl_ulong>(ocl, device, CL_DEVICE_GLOBAL_MEM_SIZE);
      d.maxAlloc = deviceNumber<cl_ulong>(ocl, device, CL_DEVICE_MAX_MEM_ALLOC_SIZE);
      d.computeUnits = deviceNumber<cl_uint>(ocl, device, CL_DEVICE_MAX_COMPUTE_UNITS);
      d.clockMHz = deviceNumber<cl_uint>(ocl, device, CL_DEVICE_MAX_CLOCK_FREQUENCY);
      list.push_back(d);
    }
  }
  return list;
}

// Converts the 1-based QOR_GPU into a 0-based index: "1" gives 0, "3" gives 2, and "0", "-2", an
// empty text or a value above INT_MAX give -1.
int QorGpuEnvCard() {
  const char* text = std::getenv("QOR_GPU");
  if (!text) return -1;
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(text, &end, 10);  // digits after blanks and a sign
  // Text after the digits is not checked, so "2abc" still gives 1.
  if (end == text || errno == ERANGE || value < 1 || value > INT_MAX) return -1;
  return int(value - 1);
}

// Covers only the codes listed here; every other value, positive or negative, maps to "CL_ERROR".
const char* QorOclErr(int code) {
  switch (code) {
    case 0: return "CL_SUCCESS";
    case -1: return "CL_DEVICE_NOT_FOUND";
    case -4: return "CL_MEM_OBJECT_ALLOCATION_FAILURE";
    case -5: return "CL_OUT_OF_RESOURCES";
    case -6: return "CL_OUT_OF_HOST_MEMORY";
    case -11: return "CL_BUILD_PROGRAM_FAILURE";
    case -30: return "CL_INVALID_VALUE";
    case -36: return "CL_INVALID_COMMAND_QUEUE";
    case -38: return "CL_INVALID_MEM_OBJECT";
    case -52: return "CL_INVALID_KERNEL_ARGS";
    case -54: return "CL_INVALID_WORK_GROUP_SIZE";
    case -55: return "CL_INVALID_WORK_ITEM_SIZE";
    case -61: return "CL_INVALID_BUFFER_SIZE";
    case -63: return "CL_INVALID_GLOBAL_WORK_SIZE";
    default: return "CL_ERROR";
  }
}
