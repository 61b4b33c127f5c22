// Run-time binding of the OpenCL loader and the device listing, on scripted driver
// libraries and on the installed processor driver.
#include "qor_ocl.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Signature of the scenario switch that the scripted driver library exports; it is looked up by
// name in the bound module.
typedef void (*ScenarioFn)(int);

// Selects which canned answers the scripted driver gives to later queries. It needs a successful
// Load or LoadFrom first, because it resolves the symbol through ocl.module.
void setScenario(const QorOcl& ocl, int scenario) {
  auto fn = reinterpret_cast<ScenarioFn>(dlsym(ocl.module, "fakecl_set_scenario"));
  // A fatal assertion inside a helper returns only from the helper, so the calling test continues
  // after a failed lookup.
  ASSERT_NE(fn, nullptr);
  fn(scenario);
}

// Scopes the test-only library name list to one test. The destructor hands over an empty list even
// when the test fails, so scripted names never carry into the next test.
struct NamesGuard {
  explicit NamesGuard(const std::vector<std::string>& names) { QorOclSetLibraryNamesForTests(names); }
  ~NamesGuard() { QorOclSetLibraryNamesForTests({}); }
};

}  // namespace

TEST(OclLoader, MissingLibraryLeavesRecordEmpty) {
  NamesGuard guard({"libqor-no-such-opencl.so.1", "libqor-no-such-opencl.so"});
  QorOcl ocl;
  EXPECT_FALSE(ocl.Load());
  EXPECT_EQ(ocl.module, nullptr);
  EXPECT_FALSE(QorOclLibraryPresent());
  // Listing on an unbound record yields nothing rather than failing.
  EXPECT_TRUE(QorOclListGpus(ocl).empty());
}

// The old scripted library opens, so it counts as present, but lacking the last entry point it
// must not stay bound.
TEST(OclLoader, LibraryWithoutLastEntryPointIsRejectedAndReleased) {
  NamesGuard guard({QOR_FAKE_OPENCL_OLD});
  QorOcl ocl;
  EXPECT_FALSE(ocl.Load());
  EXPECT_EQ(ocl.module, nullptr);
  EXPECT_TRUE(QorOclLibraryPresent());
  // Released again: the library is no longer mapped in the process.
  EXPECT_EQ(dlopen(QOR_FAKE_OPENCL_OLD, RTLD_NOW | RTLD_NOLOAD), nullptr);
}

// Once bound, Load returns true without consulting the name list again, so pointing the names at a
// missing file changes nothing.
TEST(OclLoader, SecondLoadKeepsTheFirstBinding) {
  NamesGuard guard({QOR_FAKE_OPENCL});
  QorOcl ocl;
  ASSERT_TRUE(ocl.Load());
  void* first = ocl.module;
  QorOclSetLibraryNamesForTests({"libqor-no-such-opencl.so"});
  EXPECT_TRUE(ocl.Load());
  EXPECT_EQ(ocl.module, first);
}

TEST(OclLoader, ListingWithoutPlatforms) {
  QorOcl ocl;
  ASSERT_TRUE(ocl.LoadFrom(QOR_FAKE_OPENCL));
  // Scenarios 0 and 1 each give no usable platform; the scenario number is streamed so a failure
  // shows which one.
  for (int scenario : {0, 1}) {
    setScenario(ocl, scenario);
    EXPECT_TRUE(QorOclListGpus(ocl).empty()) << scenario;
  }
}

TEST(OclLoader, ListingTakesGpusOfAllPlatformsWithTheirFacts) {
  // Clears the variable first so the default filter (GPUs only) applies; the listing reads it at
  // each call.
  unsetenv("QOR_OPENCL_DEVICE_TYPES");
  QorOcl ocl;
  ASSERT_TRUE(ocl.LoadFrom(QOR_FAKE_OPENCL));
  setScenario(ocl, 2);
  const std::vector<QorOclDevice> list = QorOclListGpus(ocl);
  ASSERT_EQ(list.size(), 4u);  // the processor-only platform contributes nothing
  EXPECT_EQ(list[0].name, "Card One");
  EXPECT_EQ(list[0].platformName, "Fake GPU");
  EXPECT_EQ(list[0].vendor, "Fake Inc");
  EXPECT_EQ(list[0].driverVersion, "1.0");
  EXPECT_EQ(list[0].deviceVersion, "OpenCL 1.2 Fake");
  EXPECT_TRUE(list[0].doublePrecision);
  // 8 GiB of global memory and 2 GiB of largest allocation, as scripted.
  EXPECT_EQ(list[0].globalMem, 8589934592ull);
  EXPECT_EQ(list[0].maxAlloc, 2147483648ull);
  EXPECT_EQ(list[0].computeUnits, 7u);
  EXPECT_EQ(list[0].clockMHz, 1500u);
  EXPECT_EQ(list[1].name, "");  // blanks only
  EXPECT_TRUE(list[1].doublePrecision);  // by its double configuration alone
  EXPECT_EQ(list[2].name, "Card Three");
  EXPECT_FALSE(list[2].doublePrecision);
  EXPECT_EQ(list[3].name, "Card Four");
  EXPECT_EQ(list[3].platformName, "");  // name longer than the listing buffer
  // Devices keep their platform handle: cards one and three share a platform, card four sits on
  // another.
  EXPECT_EQ(list[0].platform, list[2].platform);
  EXPECT_NE(list[0].platform, list[3].platform);

  // "all" admits the processor platform too, giving 4 + 1 = 5 devices, with its processor listed
  // first.
  setenv("QOR_OPENCL_DEVICE_TYPES", "all", 1);
  const std::vector<QorOclDevice> all = QorOclListGpus(ocl);
  unsetenv("QOR_OPENCL_DEVICE_TYPES");
  ASSERT_EQ(all.size(), 5u);
  EXPECT_EQ(all[0].name, "Processor");
  EXPECT_EQ(all[0].platformName, "Fake CPU");
}

TEST(OclLoader, DeviceTextOfAFailingQueryIsEmpty) {
  QorOcl ocl;
  ASSERT_TRUE(ocl.LoadFrom(QOR_FAKE_OPENCL));
  setScenario(ocl, 2);
  setenv("QOR_OPENCL_DEVICE_TYPES", "all", 1);
  const std::vector<QorOclDevice> list = QorOclListGpus(ocl);
  unsetenv("QOR_OPENCL_DEVICE_TYPES");
  ASSERT_FALSE(list.empty());
  // The profile query fails on this device, and the helper then returns an empty string instead of
  // partial text.
  EXPECT_EQ(QorOclDevStr(ocl, list[0].device, CL_DEVICE_PROFILE), "");
  EXPECT_EQ(QorOclDevStr(ocl, list[0].device, CL_DEVICE_NAME), "Processor");
}

TEST(OclLoader, ErrorNames) {
  const struct {
    int code;
    const char* name;
  } table[] = {{0, "CL_SUCCESS"},
               {-1, "CL_DEVICE_NOT_FOUND"},
               {-4, "CL_MEM_OBJECT_ALLOCATION_FAILURE"},
               {-5, "CL_OUT_OF_RESOURCES"},
               {-6, "CL_OUT_OF_HOST_MEMORY"},
               {-11, "CL_BUILD_PROGRAM_FAILURE"},
               {-30, "CL_INVALID_VALUE"},
               {-36, "CL_INVALID_COMMAND_QUEUE"},
               {-38, "CL_INVALID_MEM_OBJECT"},
               {-52, "CL_INVALID_KERNEL_ARGS"},
               {-54, "CL_INVALID_WORK_GROUP_SIZE"},
               {-55, "CL_INVALID_WORK_ITEM_SIZE"},
               {-61, "CL_INVALID_BUFFER_SIZE"},
               {-63, "CL_INVALID_GLOBAL_WORK_SIZE"},
               {-2, "CL_ERROR"},
               {-1001, "CL_ERROR"},
               {1, "CL_ERROR"}};
  for (const auto& row : table) EXPECT_STREQ(QorOclErr(row.code), row.name) << row.code;
}

// The installed loader with the processor driver: listed only when every device type is asked for.
TEST(OclLoader, SystemLoaderListsProcessorDriverOnlyWhenAllTypesAreAsked) {
  QorOcl ocl;
  // This run depends on the machine, so it skips rather than fails when no loader or device
  // exists.
  if (!ocl.Load()) GTEST_SKIP() << "no OpenCL loader";
  setenv("QOR_OPENCL_DEVICE_TYPES", "all", 1);
  const std::vector<QorOclDevice> all = QorOclListGpus(ocl);
  if (all.empty()) GTEST_SKIP() << "no OpenCL device";
  for (const QorOclDevice& d : all) {
    EXPECT_FALSE(d.name.empty());
    EXPECT_GT(d.globalMem, 0u);
    EXPECT_GT(d.maxAlloc, 0u);
  }
  unsetenv("QOR_OPENCL_DEVICE_TYPES");
  // Without the variable only GPUs are kept, so the default listing can never be longer than the
  // full one.
  EXPECT_LE(QorOclListGpus(ocl).size(), all.size());
}
