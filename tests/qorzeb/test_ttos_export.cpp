// The signal viewer's conversion of one port-signal file: a wideband file through the wideband
// builder, whatever the row's frequency. The dialog around it is tested with the windows.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "smatrix_fixture.h"
#include "test_folders.h"
#include "ttos_export.h"

namespace {
const double kF = 1e9, kDt = 1e-11;

double zero(double) { return 0; }

// A two-port run at 1 GHz: port 1 excited, S11 0.5 and S21 0.3 (in phase).
TFileLayout tone() {
  TFileLayout layout;
  layout.freq = kF;
  layout.dt = kDt;
  layout.rows = 400;
  layout.ports = {TPort{[](double t) { return std::sin(2 * M_PI * kF * t); },
                        [](double t) { return 0.5 * std::sin(2 * M_PI * kF * t); }},
                  TPort{zero, [](double t) { return 0.3 * std::sin(2 * M_PI * kF * t); }}};
  return layout;
}

class TtoSExport : public ::testing::Test {
 protected:
  std::string path(const char* name) { return dir.filePath(name).toStdString(); }
  qortest::TempDir dir;
};
}  // namespace

TEST_F(TtoSExport, WidebandFilesIgnoreTheRowFrequency) {
  TFileLayout layout = tone();
  layout.wideband = 1;
  layout.sigFreq = " 1e9";
  writeTFile(path("w.t"), layout);
  CString message;
  int lastError = -1;
  QorTtoSConvertOne(path("w.t").c_str(), path("w.s").c_str(), 0, 3.99e-9, 0.0, &message, &lastError);
  EXPECT_EQ(lastError, 0) << message.GetString();
  SFileContent c = readSFile(path("w.s"));
  ASSERT_EQ(c.result, 0);
  EXPECT_EQ(c.freqs, (std::vector<double>{1e9}));
  EXPECT_NEAR(std::hypot(c.matrices[0][0].x, c.matrices[0][0].y), 0.5, 1e-3);
}
