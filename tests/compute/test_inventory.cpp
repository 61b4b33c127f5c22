// Device inventory: diagnosis codes, card numbers, advice and the failure switch.
#include "compute_test_env.h"
#include "device_inventory.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

using namespace qorcompute;

namespace {

// Looks up a function of the scripted driver inside the library that is already loaded; ASSERT_NE
// needs a function returning void, which this is.
void fakeScenario(int scenario) {
  auto fn = reinterpret_cast<void (*)(int)>(dlsym(checkOcl().module, "fakecl_set_scenario"));
  ASSERT_NE(fn, nullptr);
  fn(scenario);
}

}  // namespace

TEST(Inventory, DefaultIsNoLibrary) {
  Inventory inv;
  // An Inventory built without a check reports no library and holds no platforms, devices or
  // advice.
  EXPECT_EQ(inv.diagnosis, NoLibrary);
  EXPECT_EQ(inv.platformCount, 0);
  EXPECT_TRUE(inv.devices.isEmpty());
  EXPECT_TRUE(inv.advice.isEmpty());
}

TEST(Inventory, MissingAndOldLibrary) {
  {
    CheckLibrary lib({"libqor-no-such-opencl.so.1"});
    const Inventory inv = enumerateDevices();
    EXPECT_EQ(inv.diagnosis, NoLibrary);
    EXPECT_EQ(inv.platformCount, 0);
    EXPECT_TRUE(inv.devices.isEmpty());
    EXPECT_TRUE(inv.advice.startsWith("OpenCL is not installed on this computer (OpenCL.dll was not found). "
                                      "Install the latest graphics driver from the video card maker: <a href=\""));
    EXPECT_TRUE(inv.advice.endsWith("Restart the computer after installation and press <b>Check again</b>."));
    // loadOcl returns 2 when the library cannot be loaded and 1 when it loads.
    EXPECT_EQ(loadOcl(), 2);
  }
  {
    CheckLibrary lib({QOR_FAKE_OPENCL_OLD});
    const Inventory inv = enumerateDevices();
    EXPECT_EQ(inv.diagnosis, OldLibrary);
    EXPECT_TRUE(inv.advice.startsWith("OpenCL.dll is too old: OpenCL 1.2 is required. Install the latest"));
    // Not final: a driver installed later is found by the next check.
    QorOclSetLibraryNamesForTests({QOR_FAKE_OPENCL});
    // The old-library result is not kept: after the library names change, the next load finds the
    // scripted driver without a reset.
    EXPECT_EQ(loadOcl(), 1);
  }
}

TEST(Inventory, ScriptedDriversGiveCardNumbersAndCodes) {
  CheckLibrary lib({QOR_FAKE_OPENCL});
  ASSERT_EQ(loadOcl(), 1);
  void* module = checkOcl().module;

  fakeScenario(0);
  Inventory inv = enumerateDevices();
  EXPECT_EQ(inv.diagnosis, NoPlatforms);
  EXPECT_TRUE(inv.advice.endsWith(" In a Remote Desktop session the video card may be hidden from programs; run the "
                                  "check at the computer itself."));
  fakeScenario(1);
  EXPECT_EQ(enumerateDevices().diagnosis, NoPlatforms);

  fakeScenario(2);
  inv = enumerateDevices();
  EXPECT_EQ(inv.diagnosis, Ok);
  EXPECT_TRUE(inv.advice.isEmpty());
  EXPECT_EQ(inv.platformCount, 3);
  ASSERT_EQ(inv.devices.size(), 4);
  // Kernel numbers count only usable cards: the third listed device gets -1, and the devices after
  // it are numbered on without a gap.
  const int expected[] = {0, 1, -1, 2};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(inv.devices[i].listIndex, i);
    EXPECT_EQ(inv.devices[i].kernelIndex, expected[i]) << i;
  }
  EXPECT_EQ(inv.devices[0].name, "Card One");
  EXPECT_EQ(inv.devices[0].platform, "Fake GPU");
  EXPECT_EQ(inv.devices[0].driver, "1.0");
  EXPECT_EQ(inv.devices[0].version, "OpenCL 1.2 Fake");
  EXPECT_EQ(inv.devices[0].globalMem, 8589934592ull);
  EXPECT_EQ(inv.usableCount(), 3);
  // The loaded library is kept: a second inventory binds nothing new.
  EXPECT_EQ(checkOcl().module, module);

  // The simulated NoDoubleGpu diagnosis keeps the device list but removes every kernel number, so
  // no card is usable.
  setenv("QOR_COMPUTE_SIMULATE", "NoDoubleGpu", 1);
  inv = enumerateDevices();
  unsetenv("QOR_COMPUTE_SIMULATE");
  EXPECT_EQ(inv.diagnosis, NoDoubleGpu);
  EXPECT_EQ(inv.devices.size(), 4);
  EXPECT_EQ(inv.usableCount(), 0);
  for (const DeviceInfo& d : inv.devices) EXPECT_EQ(d.kernelIndex, -1);
  EXPECT_TRUE(inv.advice.startsWith("Video cards were found, but none of them supports double precision"));
  EXPECT_TRUE(inv.advice.contains("\">NVIDIA drivers</a>, <a href=\""));
  EXPECT_TRUE(inv.advice.endsWith("\">AMD drivers</a>."));
}

TEST(Inventory, SimulatedFailuresOnAWorkingDriver) {
  AllDevices all;
  if (loadOcl() != 1 || enumerateDevices().diagnosis != Ok) GTEST_SKIP() << "no OpenCL device";
  const struct {
    const char* value;
    Diagnosis diagnosis;
  } table[] = {{"NoLibrary", NoLibrary}, {"NoPlatforms", NoPlatforms}, {"NoGpu", NoGpu},
               {"NoDoubleGpu", NoDoubleGpu}, {"nogpu", Ok},           {"FailTest", Ok}};
  for (const auto& row : table) {
    setenv("QOR_COMPUTE_SIMULATE", row.value, 1);
    const Inventory inv = enumerateDevices();
    EXPECT_EQ(inv.diagnosis, row.diagnosis) << row.value;
    if (row.diagnosis == NoGpu) {
      EXPECT_TRUE(inv.devices.isEmpty());
      EXPECT_GT(inv.platformCount, 0);
      EXPECT_TRUE(inv.advice.startsWith("OpenCL works, but no video card was found among its devices."));
    }
    // Diagnoses about the library or the platforms report zero platforms, while NoGpu still
    // reports the real platform count.
    if (row.diagnosis == NoLibrary || row.diagnosis == NoPlatforms) {
      EXPECT_EQ(inv.platformCount, 0) << row.value;
    }
  }
}

TEST(Inventory, FormatBytes) {
  const struct {
    std::uint64_t bytes;
    const char* text;
  } table[] = {{8589934592ull, "8.0 GB"}, {536870912ull, "512 MB"}, {1073741823ull, "1024 MB"},
               {1073741824ull, "1.0 GB"}, {1610612736ull, "1.5 GB"}, {0, "0 MB"}};
  for (const auto& row : table) EXPECT_EQ(formatBytes(row.bytes), row.text) << row.bytes;
}
