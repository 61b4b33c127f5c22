// Run-time binding of the OpenCL ICD loader and the listing of the video cards.
//
// No program of the suite links an OpenCL library: whoever talks to a card first fills a
// QorOcl record, which opens the system's ICD loader with dlopen and resolves the 28
// OpenCL 1.2 entry points it needs. A missing library or entry point leaves the record
// empty and the caller calculates on the processor. The Khronos headers serve for the
// types and signatures only.
#pragma once

#ifndef CL_TARGET_OPENCL_VERSION
#define CL_TARGET_OPENCL_VERSION 120
#endif
#ifndef CL_USE_DEPRECATED_OPENCL_1_2_APIS
#define CL_USE_DEPRECATED_OPENCL_1_2_APIS
#endif
#include <CL/cl.h>

#include <cstdint>
#include <string>
#include <vector>

// The entry-point table of one binding. Records are independent: the device check and
// the card back end of the time loop each load their own.
struct QorOcl {
  decltype(&::clGetPlatformIDs) clGetPlatformIDs = nullptr;
  decltype(&::clGetPlatformInfo) clGetPlatformInfo = nullptr;
  decltype(&::clGetDeviceIDs) clGetDeviceIDs = nullptr;
  decltype(&::clGetDeviceInfo) clGetDeviceInfo = nullptr;
  decltype(&::clCreateContext) clCreateContext = nullptr;
  decltype(&::clReleaseContext) clReleaseContext = nullptr;
  decltype(&::clCreateCommandQueue) clCreateCommandQueue = nullptr;
  decltype(&::clReleaseCommandQueue) clReleaseCommandQueue = nullptr;
  decltype(&::clCreateBuffer) clCreateBuffer = nullptr;
  decltype(&::clReleaseMemObject) clReleaseMemObject = nullptr;
  decltype(&::clEnqueueReadBuffer) clEnqueueReadBuffer = nullptr;
  decltype(&::clEnqueueWriteBuffer) clEnqueueWriteBuffer = nullptr;
  decltype(&::clEnqueueReadBufferRect) clEnqueueReadBufferRect = nullptr;
  decltype(&::clEnqueueWriteBufferRect) clEnqueueWriteBufferRect = nullptr;
  decltype(&::clEnqueueFillBuffer) clEnqueueFillBuffer = nullptr;
  decltype(&::clCreateProgramWithSource) clCreateProgramWithSource = nullptr;
  decltype(&::clBuildProgram) clBuildProgram = nullptr;
  decltype(&::clGetProgramBuildInfo) clGetProgramBuildInfo = nullptr;
  decltype(&::clReleaseProgram) clReleaseProgram = nullptr;
  decltype(&::clCreateKernel) clCreateKernel = nullptr;
  decltype(&::clReleaseKernel) clReleaseKernel = nullptr;
  decltype(&::clSetKernelArg) clSetKernelArg = nullptr;
  decltype(&::clEnqueueNDRangeKernel) clEnqueueNDRangeKernel = nullptr;
  decltype(&::clFinish) clFinish = nullptr;
  decltype(&::clFlush) clFlush = nullptr;
  decltype(&::clWaitForEvents) clWaitForEvents = nullptr;
  decltype(&::clReleaseEvent) clReleaseEvent = nullptr;
  decltype(&::clGetEventProfilingInfo) clGetEventProfilingInfo = nullptr;
  // Set only when every one of the 28 entry points resolved; never unloaded.
  void* module = nullptr;

  // Opens "libOpenCL.so.1", else "libOpenCL.so", and resolves the table. True when usable;
  // a loaded record returns true at once. Not to be called on one record from two threads.
  bool Load();
  // The same from one named library file (tests bind scripted drivers this way).
  bool LoadFrom(const char* library);
  bool IsLoaded() const { return module != nullptr; }
};

// One listed OpenCL device. Platform and device ids are neither retained nor released.
struct QorOclDevice {
  cl_platform_id platform = nullptr;
  cl_device_id device = nullptr;
  std::string name;
  std::string vendor;
  std::string driverVersion;
  std::string deviceVersion;
  std::string platformName;
  std::uint64_t globalMem = 0;
  std::uint64_t maxAlloc = 0;
  std::uint32_t computeUnits = 0;
  std::uint32_t clockMHz = 0;
  bool doublePrecision = false;
};

// The library names Load() tries, in order.
std::vector<std::string> QorOclLibraryNames();
// Whether one of those libraries opens at all (tells a missing library from an old one).
bool QorOclLibraryPresent();
// Tests replace the library names of every later Load() (an empty list restores them).
void QorOclSetLibraryNamesForTests(const std::vector<std::string>& names);

// Every GPU device of every platform, in platform order and, within a platform, in the
// platform's order; with and without double precision. QOR_OPENCL_DEVICE_TYPES=all takes
// every device type, so that processor drivers serve the card paths in tests.
std::vector<QorOclDevice> QorOclListGpus(const QorOcl& ocl);

// One text property of a device without trailing NULs and blanks and without leading
// blanks; empty on any failure.
std::string QorOclDevStr(const QorOcl& ocl, cl_device_id device, cl_device_info param);

// The name of an OpenCL error code; "CL_ERROR" for every code without a name here.
const char* QorOclErr(int code);

// The device type the listing asks for: CL_DEVICE_TYPE_GPU, or CL_DEVICE_TYPE_ALL under
// QOR_OPENCL_DEVICE_TYPES=all.
cl_device_type QorOclListedDeviceType();

// The card number that "QOR_GPU" (the 1-based number) asks for, or -1 when it is unset or
// not a decimal number of at least 1. The time loop and the status text read it alike.
int QorGpuEnvCard();
