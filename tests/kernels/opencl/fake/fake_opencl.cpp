// A scripted OpenCL driver library for the tests of the run-time binding: it exports the
// entry points the suite resolves and answers the listing queries from a device table
// that the test chooses with fakecl_set_scenario. Everything else fails politely.
#define CL_TARGET_OPENCL_VERSION 120
#define CL_USE_DEPRECATED_OPENCL_1_2_APIS
#include <CL/cl.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A platform handle is a pointer to one of these; only its name is ever asked for.
struct FakePlatform {
  std::string name;
};
// A device handle is a pointer to one of these. The platform field is an index into g_platforms.
struct FakeDevice {
  int platform;
  cl_device_type type;
  std::string name;  // as the driver reports it, NULs included
  std::string extensions;
  // Answered as the double-precision config. A nonzero value here is what the second GPU of
  // scenario 2 uses in place of the fp64 extension.
  cl_ulong fpConfig;
  cl_ulong globalMem;
  cl_ulong maxAlloc;
};

// Both tables are rebuilt by each fakecl_set_scenario call. Handles handed out earlier point into
// the old vectors and must not be used after the next call.
std::vector<FakePlatform> g_platforms;
std::vector<FakeDevice> g_devices;
// When set, clGetPlatformIDs fails before it reports any count.
bool g_platformsFail = false;

FakePlatform* platformId(int i) { return &g_platforms[i]; }

// Device names keep their terminating NUL inside the string, so CL_DEVICE_NAME can report
// name.size() as the full length.
std::string withNul(const char* text) { return std::string(text) + std::string(1, '\0'); }

// Follows the OpenCL query rule. The needed size always goes to ret, and a null value is a pure
// size query. A buffer smaller than the data is refused with CL_INVALID_VALUE and nothing is
// copied. For example, the 300-character platform name needs 301 bytes, so a 256-byte buffer fails
// with ret still set to 301.
cl_int answer(const void* data, size_t size, size_t wanted, void* value, size_t* ret) {
  if (ret) *ret = size;
  if (value) {
    if (wanted < size) return CL_INVALID_VALUE;
    std::memcpy(value, data, size);
  }
  return CL_SUCCESS;
}

}  // namespace

extern "C" {

// 0: no platform; 1: clGetPlatformIDs fails; 2: a processor-only platform, then a platform
// with three GPUs (blank-padded name with fp64 extension; blank name with a double config
// only; neither) and a fourth with a platform name too long for the listing buffer;
// 3: two double-precision GPUs at the memory limits. Contexts are never created.
__attribute__((visibility("default"))) void fakecl_set_scenario(int scenario) {
  // Scenario 0 and any unknown number end here with both tables empty.
  g_platforms.clear();
  g_devices.clear();
  g_platformsFail = scenario == 1;
  if (scenario == 3) {
    // Memory edges of the card back end: 0.92 of this global memory is 2208 MiB exactly,
    // and a card whose single buffers are small beside its memory.
    g_platforms = {{"Fake GPU"}};
    // Both cards have a zero fp config and offer double precision only through the "cl_khr_fp64"
    // extension.
    g_devices = {{0, CL_DEVICE_TYPE_GPU, withNul("Edge Card"), "cl_khr_fp64", 0, 2516582400ull, 1073741824ull},
                 {0, CL_DEVICE_TYPE_GPU, withNul("Narrow Card"), "cl_khr_fp64", 0, 68719476736ull, 67108864ull}};
    return;
  }
  if (scenario != 2) return;
  // The third platform's name of 300 "L"s does not fit a 256-byte listing buffer.
  g_platforms = {{"Fake CPU"}, {"Fake GPU"}, {std::string(300, 'L')}};
  g_devices = {
      {0, CL_DEVICE_TYPE_CPU, withNul("Processor"), "cl_khr_fp64", 1, 1, 1},
      {1, CL_DEVICE_TYPE_GPU, withNul("  Card One  "), "cl_khr_icd cl_khr_fp64 ", 0, 8589934592ull, 2147483648ull},
      {1, CL_DEVICE_TYPE_GPU, withNul("   "), "cl_khr_icd", 63, 1073741824ull, 268435456ull},
      {1, CL_DEVICE_TYPE_GPU, withNul("Card Three"), "", 0, 536870912ull, 134217728ull},
      {2, CL_DEVICE_TYPE_GPU, withNul("Card Four"), "cl_khr_fp64", 0, 4294967296ull, 1073741824ull},
  };
}

// A count larger than n is reported in full, while ids gets at most n handles.
CL_API_ENTRY cl_int CL_API_CALL clGetPlatformIDs(cl_uint n, cl_platform_id* ids, cl_uint* count) {
  if (g_platformsFail) return -1001;
  if (count) *count = static_cast<cl_uint>(g_platforms.size());
  for (cl_uint i = 0; ids && i < n && i < g_platforms.size(); ++i)
    ids[i] = reinterpret_cast<cl_platform_id>(platformId(static_cast<int>(i)));
  return CL_SUCCESS;
}

// Only the name query is answered, and its size includes the NUL.
CL_API_ENTRY cl_int CL_API_CALL clGetPlatformInfo(cl_platform_id p, cl_platform_info param, size_t size, void* value,
                                                  size_t* ret) {
  const FakePlatform* platform = reinterpret_cast<const FakePlatform*>(p);
  if (param != CL_PLATFORM_NAME) return CL_INVALID_VALUE;
  return answer(platform->name.c_str(), platform->name.size() + 1, size, value, ret);
}

// Devices are matched to the platform by handle identity, and the type is tested as a bit mask, so
// CL_DEVICE_TYPE_ALL matches every device of the platform.
CL_API_ENTRY cl_int CL_API_CALL clGetDeviceIDs(cl_platform_id p, cl_device_type type, cl_uint n, cl_device_id* ids,
                                               cl_uint* count) {
  cl_uint found = 0;
  for (size_t i = 0; i < g_devices.size(); ++i) {
    if (reinterpret_cast<FakePlatform*>(p) != platformId(g_devices[i].platform)) continue;
    if (!(g_devices[i].type & type)) continue;
    if (ids && found < n) ids[found] = reinterpret_cast<cl_device_id>(&g_devices[i]);
    ++found;
  }
  // The count covers all matches even when more than n were found. No match gives
  // CL_DEVICE_NOT_FOUND with a count of 0.
  if (count) *count = found;
  return found ? CL_SUCCESS : CL_DEVICE_NOT_FOUND;
}

CL_API_ENTRY cl_int CL_API_CALL clGetDeviceInfo(cl_device_id d, cl_device_info param, size_t size, void* value,
                                                size_t* ret) {
  const FakeDevice* device = reinterpret_cast<const FakeDevice*>(d);
  // Every device reports the same 7 compute units and a clock of 1500.
  const cl_uint units = 7, clock = 1500;
  switch (param) {
    // String sizes include their NUL: "Fake Inc" is 8 characters plus 1, giving 9, and "1.0 " is 4
    // plus 1, giving 5. The 64-bit fields are answered with 8 bytes and the cl_uint fields with 4.
    case CL_DEVICE_NAME: return answer(device->name.data(), device->name.size(), size, value, ret);
    case CL_DEVICE_VENDOR: return answer("Fake Inc", 9, size, value, ret);
    case CL_DRIVER_VERSION: return answer("1.0 ", 5, size, value, ret);
    case CL_DEVICE_VERSION: return answer("OpenCL 1.2 Fake", 16, size, value, ret);
    case CL_DEVICE_EXTENSIONS:
      return answer(device->extensions.c_str(), device->extensions.size() + 1, size, value, ret);
    case CL_DEVICE_DOUBLE_FP_CONFIG: return answer(&device->fpConfig, 8, size, value, ret);
    case CL_DEVICE_GLOBAL_MEM_SIZE: return answer(&device->globalMem, 8, size, value, ret);
    case CL_DEVICE_MAX_MEM_ALLOC_SIZE: return answer(&device->maxAlloc, 8, size, value, ret);
    case CL_DEVICE_MAX_COMPUTE_UNITS: return answer(&units, 4, size, value, ret);
    case CL_DEVICE_MAX_CLOCK_FREQUENCY: return answer(&clock, 4, size, value, ret);
    // Any other query fails, so a caller that needs more fields gets CL_INVALID_VALUE.
    default: return CL_INVALID_VALUE;
  }
}

// Context creation always fails with CL_DEVICE_NOT_FOUND. The memory test expects that name in its
// start-failure text, and no later call gets a real object.
CL_API_ENTRY cl_context CL_API_CALL clCreateContext(const cl_context_properties*, cl_uint, const cl_device_id*,
                                                    void(CL_CALLBACK*)(const char*, const void*, size_t, void*),
                                                    void*, cl_int* err) {
  if (err) *err = CL_DEVICE_NOT_FOUND;
  return nullptr;
}
// Release calls succeed on any handle. Every creating or enqueuing call below fails with
// CL_INVALID_VALUE and returns no object.
CL_API_ENTRY cl_int CL_API_CALL clReleaseContext(cl_context) { return CL_SUCCESS; }
CL_API_ENTRY cl_command_queue CL_API_CALL clCreateCommandQueue(cl_context, cl_device_id, cl_command_queue_properties,
                                                               cl_int* err) {
  if (err) *err = CL_INVALID_VALUE;
  return nullptr;
}
CL_API_ENTRY cl_int CL_API_CALL clReleaseCommandQueue(cl_command_queue) { return CL_SUCCESS; }
CL_API_ENTRY cl_mem CL_API_CALL clCreateBuffer(cl_context, cl_mem_flags, size_t, void*, cl_int* err) {
  if (err) *err = CL_INVALID_VALUE;
  return nullptr;
}
CL_API_ENTRY cl_int CL_API_CALL clReleaseMemObject(cl_mem) { return CL_SUCCESS; }
CL_API_ENTRY cl_int CL_API_CALL clEnqueueReadBuffer(cl_command_queue, cl_mem, cl_bool, size_t, size_t, void*, cl_uint,
                                                    const cl_event*, cl_event*) {
  return CL_INVALID_VALUE;
}
CL_API_ENTRY cl_int CL_API_CALL clEnqueueWriteBuffer(cl_command_queue, cl_mem, cl_bool, size_t, size_t, const void*,
                                                     cl_uint, const cl_event*, cl_event*) {
  return CL_INVALID_VALUE;
}
CL_API_ENTRY cl_int CL_API_CALL clEnqueueReadBufferRect(cl_command_queue, cl_mem, cl_bool, const size_t*,
                                                        const size_t*, const size_t*, size_t, size_t, size_t, size_t,
                                                        void*, cl_uint, const cl_event*, cl_event*) {
  return CL_INVALID_VALUE;
}
CL_API_ENTRY cl_int CL_API_CALL clEnqueueWriteBufferRect(cl_command_queue, cl_mem, cl_bool, const size_t*,
                                                         const size_t*, const size_t*, size_t, size_t, size_t, size_t,
                                                         const void*, cl_uint, const cl_event*, cl_event*) {
  return CL_INVALID_VALUE;
}
CL_API_ENTRY cl_int CL_API_CALL clEnqueueFillBuffer(cl_command_queue, cl_mem, const void*, size_t, size_t, size_t,
                                                    cl_uint, const cl_event*, cl_event*) {
  return CL_INVALID_VALUE;
}
CL_API_ENTRY cl_program CL_API_CALL clCreateProgramWithSource(cl_context, cl_uint, const char**, const size_t*,
                                                              cl_int* err) {
  if (err) *err = CL_INVALID_VALUE;
  return nullptr;
}
CL_API_ENTRY cl_int CL_API_CALL clBuildProgram(cl_program, cl_uint, const cl_device_id*, const char*,
                                               void(CL_CALLBACK*)(cl_program, void*), void*) {
  return CL_INVALID_VALUE;
}
CL_API_ENTRY cl_int CL_API_CALL clGetProgramBuildInfo(cl_program, cl_device_id, cl_program_build_info, size_t, void*,
                                                      size_t*) {
  return CL_INVALID_VALUE;
}
CL_API_ENTRY cl_int CL_API_CALL clReleaseProgram(cl_program) { return CL_SUCCESS; }
CL_API_ENTRY cl_kernel CL_API_CALL clCreateKernel(cl_program, const char*, cl_int* err) {
  if (err) *err = CL_INVALID_VALUE;
  return nullptr;
}
CL_API_ENTRY cl_int CL_API_CALL clReleaseKernel(cl_kernel) { return CL_SUCCESS; }
CL_API_ENTRY cl_int CL_API_CALL clSetKernelArg(cl_kernel, cl_uint, size_t, const void*) { return CL_INVALID_VALUE; }
CL_API_ENTRY cl_int CL_API_CALL clEnqueueNDRangeKernel(cl_command_queue, cl_kernel, cl_uint, const size_t*,
                                                       const size_t*, const size_t*, cl_uint, const cl_event*,
                                                       cl_event*) {
  return CL_INVALID_VALUE;
}
// Finishing, flushing and waiting succeed immediately because nothing is ever queued.
CL_API_ENTRY cl_int CL_API_CALL clFinish(cl_command_queue) { return CL_SUCCESS; }
CL_API_ENTRY cl_int CL_API_CALL clFlush(cl_command_queue) { return CL_SUCCESS; }
CL_API_ENTRY cl_int CL_API_CALL clWaitForEvents(cl_uint, const cl_event*) { return CL_SUCCESS; }
CL_API_ENTRY cl_int CL_API_CALL clReleaseEvent(cl_event) { return CL_SUCCESS; }
#ifndef FAKECL_WITHOUT_PROFILING
// This entry point is exported only when FAKECL_WITHOUT_PROFILING is not defined, so a library
// built with that macro lacks the symbol.
CL_API_ENTRY cl_int CL_API_CALL clGetEventProfilingInfo(cl_event, cl_profiling_info, size_t, void*, size_t*) {
  return CL_INVALID_VALUE;
}
#endif

}  // extern "C"
