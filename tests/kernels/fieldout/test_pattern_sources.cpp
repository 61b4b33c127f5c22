#include <gtest/gtest.h>

#include <QDir>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "fieldout_files.h"
#include "integrator_run.h"
#include "test_folders.h"

namespace {

const double kPi = IntegratorRun::kPi;

struct EmitterRow {
  int number = 0;
  double x = 0, y = 0, amplitude = 0, faza = 0, fiMin = 0, fiMax = 0;
  std::string kind;
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t pos = 0, end;
  while ((end = text.find("\r\n", pos)) != std::string::npos) {
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 2;
  }
  if (pos < text.size()) lines.push_back(text.substr(pos));
  return lines;
}

bool ParseRow(const std::string& line, EmitterRow& r) {
  char kind[32] = {0};
  int n = std::sscanf(line.c_str(),
                      "%d   X = %lg mm; Y = %lg mm; Amplitude = %lg; Faza = %lg degree; FiMin = %lg degree; FiMax = %lg "
                      "degree; %31s",
                      &r.number, &r.x, &r.y, &r.amplitude, &r.faza, &r.fiMin, &r.fiMax, kind);
  r.kind = kind;
  return n == 8;
}

// A plane wave travelling in +x over the default box of a 100 x 100 grid: the emitters on the
// side it enters through are dropped, those on the side it leaves through carry its phase.
TEST(PatternSources, PlaneWaveOverTheDefaultBox) {
  qortest::TempDir dir;
  const std::string base = dir.path().toStdString() + "/wave";
  IntegratorRun r;
  r.nX = r.nY = 100;
  r.freq = 1e10;
  r.dT = 1 / (64 * r.freq);
  r.Configure(base, true, 0, 1);
  const double k = 2 * kPi / 0.035;  // wavelength 35 nodes
  ASSERT_EQ(r.Levels(0, 70, [&](int i, int, double t) { return std::cos(2 * kPi * r.freq * t - k * i * r.delta); }), -1)
      << r.fi.GetError()->GetErrorMessage();

  const std::vector<std::string> lines = Lines(ReadBytes(base + ".DAT"));
  ASSERT_EQ(lines.size(), 3u + 960u);
  EXPECT_EQ(lines[0], "Frequence = 10 Ghz;");
  EXPECT_EQ(lines[1], "N = 960;");
  EXPECT_EQ(lines[2], "1.");
  std::vector<EmitterRow> rows(960);
  for (int n = 0; n < 960; ++n) ASSERT_TRUE(ParseRow(lines[3 + n], rows[n])) << lines[3 + n];
  EXPECT_EQ(lines[3].substr(0, 32), "1   X = 10 mm; Y = 10.5 mm; Ampl");

  const char* kinds[3] = {"1.", "cos(f)", "sin(f)"};
  const double fiMin[4] = {90.001, -90.001, 180.001, 0.001}, fiMax[4] = {269.999, 89.999, 359.999, 179.999};
  for (int n = 0; n < 960; ++n) {
    const EmitterRow& e = rows[n];
    const int side = n / 240, emitter = (n % 240) / 3, term = n % 3;
    EXPECT_EQ(e.number, n + 1);
    EXPECT_EQ(e.kind, kinds[term]);
    EXPECT_EQ(e.fiMin, fiMin[side]);
    EXPECT_EQ(e.fiMax, fiMax[side]);
    const double along = 10 + emitter + 0.5;
    EXPECT_NEAR(side < 2 ? e.y : e.x, along, 1e-9);
    EXPECT_NEAR(side < 2 ? e.x : e.y, side % 2 ? 90 : 10, 1e-9);
    // The difference term that does not belong to the side is zero.
    if ((side < 2 && term == 2) || (side >= 2 && term == 1)) {
      EXPECT_EQ(e.amplitude, 0.0);
      EXPECT_EQ(e.faza, 0.0);
    }
    if (side == 0 && term < 2) {
      EXPECT_EQ(e.amplitude, 0.0) << "entering side, row " << n + 1;
    }
    if (side == 1 && term < 2) {
      EXPECT_GT(e.amplitude, 0.0);
      EXPECT_NEAR(e.amplitude, rows[240 + term].amplitude, 1e-6 * rows[240 + term].amplitude);
    }
    if (side == 1 && term == 0) {
      // Written phase: minus the wave's phase k x at the side, in degrees.
      const double expected = -k * 0.09 * 180 / kPi;
      EXPECT_NEAR(std::remainder(e.faza - expected, 360.0), 0.0, 1.0);
    }
  }
}

TEST(PatternSources, BoxChecks) {
  qortest::TempDir dir;
  auto make = [&](int nX, int nY, double delta, double freq) {
    CFieldIntegrated fi;
    fi.SetFile(CString((dir.path().toStdString() + "/box").c_str()));
    fi.SetFreq(freq);
    fi.dDelta = delta;
    fi.nX = nX;
    fi.nY = nY;
    fi.SetDirectionalPatternParamDefault();
    fi.MakeDirectionalPatternFile();
    return fi;
  };
  const std::string dat = dir.path().toStdString() + "/box.DAT";
  CFieldIntegrated fi = make(20, 40, 0.5, 1e9);
  EXPECT_STREQ(fi.GetError()->GetErrorMessage(),
               "Error when write output data file for directional pattern N of emitters along X axies < 1");
  fi = make(21, 40, 0.5, 1e9);
  EXPECT_EQ(Lines(ReadBytes(dat))[1], "N = 126;");  // one emitter along x, 20 along y
  std::remove(dat.c_str());
  fi = make(100, 100, 0.001, 0);
  EXPECT_STREQ(fi.GetError()->GetErrorMessage(),
               "Isn't correct data for make directional pattern data file: Frequency (0) < 1.17549e-38");
  EXPECT_TRUE(ReadBytes(dat).empty());

  // The counts are truncated quotients of differences of doubles.
  CFieldIntegrated g;
  g.dDelta = 0.001;
  g.dXmin = -0.05;
  g.nX = g.nY = 100;
  g.SetDirectionalPatternParamDefault();
  EXPECT_EQ(g.GetNumberOfEmittersAlongX(), 79);
  EXPECT_EQ(g.GetNumberOfEmittersAlongY(), 80);
}

// One file per frequency of a multi-frequency excitation, each with a name of its own.
TEST(PatternSources, OneFilePerFrequency) {
  const struct {
    const char* list;
    double factor;
    std::vector<std::string> names;
  } cases[] = {
      {"1 1.5 2", 1e9, {"f_1000MHz.DAT", "f_1500MHz.DAT", "f_2000MHz.DAT"}},
      {"1000.1 1000.2", 1e6, {"f_1000.1MHz.DAT", "f_1000.2MHz.DAT"}},
      // Equal frequencies give one file, not two writes of one name.
      {"1000 1000", 1e6, {"f_1000MHz.DAT"}},
      // Frequencies that six decimals do not tell apart still get names of their own.
      {"1000.0000001 1000.0000002", 1e6, {"f_1000.0000001MHz.DAT", "f_1000.0000002MHz.DAT"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    qortest::TempDir dir;
    IntegratorRun r;
    r.nX = r.nY = 40;
    r.Configure(dir.path().toStdString() + "/f", true, 0, 1);
    r.fi.SetFreqList(c.list, c.factor);
    r.fi.InitArrayForIntegrate();
    ASSERT_TRUE(r.fi.IsBorderMode());
    ASSERT_EQ(r.Levels(0, 70, [&](int i, int, double t) { return std::cos(2 * kPi * 1e9 * t - i * 0.1); }), -1)
        << r.fi.GetError()->GetErrorMessage();
    QStringList written = QDir(dir.path()).entryList({"*.DAT"}, QDir::Files, QDir::Name);
    std::vector<std::string> names;
    for (const QString& n : written) names.push_back(n.toStdString());
    EXPECT_EQ(names, c.names);
    EXPECT_EQ(std::string(r.fi.GetcsDirectPatternFile()), dir.path().toStdString() + "/f.DAT");
    EXPECT_EQ(r.fi.GetFreq(), 1e9);
    if (c.factor == 1e9) {
      EXPECT_EQ(Lines(ReadBytes(dir.path().toStdString() + "/f_1500MHz.DAT"))[0], "Frequence = 1.5 Ghz;");
    }
  }
}

}  // namespace
