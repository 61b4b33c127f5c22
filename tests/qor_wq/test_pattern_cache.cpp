// Big arrays, the pattern cache beside the emitter file and the result file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QFileInfo>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>

#include "emitter_array.h"
#include "fieldout_files.h"
#include "test_folders.h"

namespace {

const double kPi = 3.141592653589793;
const double kLambdaMm = 299792458.0 / 1e9 * 1000;  // at 1 GHz

// n in-phase isotropic emitters along x, lambda/20 apart.
std::string LineFile(int n) {
  std::ostringstream s;
  s.precision(17);
  s << "Frequence = 1 Ghz;\nN = " << n << ";\n1.\n";
  for (int i = 0; i < n; ++i)
    s << i + 1 << "   X = " << (i - (n - 1) / 2.0) * kLambdaMm / 20 << " mm; Y = 0 mm; Amplitude = 1; Faza = 0 degree;\n";
  return s.str();
}

bool Exists(const std::string& path) { return QFileInfo::exists(QString::fromStdString(path)); }

class PatternCache : public ::testing::Test {
 protected:
  qortest::TempDir dir;
  std::string file;
  void Make(int n) {
    file = dir.path().toStdString() + "/big.DAT";
    WriteBytes(file, LineFile(n));
  }
  void Compute(c2DArray& a) {
    std::string in = file, out = file + "~~tempDia";
    a.CalculateDiagrNapr(&in[0], &out[0]);
  }
};

TEST_F(PatternCache, BigArrayReportsTheEmittedPowerOnTheFullCircle) {
  const int n = 401;
  Make(n);
  {
    c2DArray a;
    Compute(a);
    ASSERT_FALSE(a.IsError()) << a.GetError();
    EXPECT_EQ(a.IsCalculateKip(), 1);
    ASSERT_EQ(a.GetnAngle(), 1000);
    EXPECT_NEAR(a.GetdAngle(0), -kPi, 1e-11);
    EXPECT_NEAR(a.GetdAngle(999), kPi, 1e-11);
    double top = 0;
    for (int i = 0; i < 1000; ++i) top = std::max(top, a.GetdAmplitudeDiagrNapr(i));
    EXPECT_EQ(top, 1.0);
    // The power over the circle, 2 pi times the sum over pairs of J0(k d |m - n|).
    double pairs = 0;
    for (int m = -(n - 1); m <= n - 1; ++m) pairs += (n - std::abs(m)) * std::cyl_bessel_j(0.0, 2 * kPi / 20 * std::abs(m));
    EXPECT_NEAR(a.GetKip() / (2 * kPi * pairs), 1.0, 1e-6);
    // Computed once: a new range changes nothing.
    const double first = a.GetdAngle(10);
    EXPECT_EQ(a.ResizeAngle(0, 1), 0);
    EXPECT_EQ(a.GetdAngle(10), first);

    const std::string result = ReadBytes(file + "~~tempDia1");
    EXPECT_NE(result.find("\nEmitted Power = "), std::string::npos);
    EXPECT_NE(result.find(";\n\nDiagrNapr\nAngleDegree\tAmplitue\tFazaDegree\n-180\t"), std::string::npos);
    EXPECT_EQ(result.find("Kip"), std::string::npos);
  }
  // The result file goes with the array; the cache stays.
  EXPECT_FALSE(Exists(file + "~~tempDia1"));
  EXPECT_TRUE(Exists(file + "_Temp1"));
  EXPECT_TRUE(Exists(file + "_Temp1.chk"));
}

TEST_F(PatternCache, SecondReadingTakesThePatternFromTheCache) {
  Make(401);
  std::vector<double> first;
  {
    c2DArray a;
    Compute(a);
    ASSERT_FALSE(a.IsError()) << a.GetError();
    for (int i = 0; i < a.GetnAngle(); ++i) first.push_back(a.GetdAmplitudeDiagrNapr(i));
  }
  {
    c2DArray b;
    ASSERT_TRUE(b.ReadData(&file[0]));
    EXPECT_EQ(b.IsDirectPatSaveInFile(), 1);
    Compute(b);
    ASSERT_FALSE(b.IsError()) << b.GetError();
    for (int i = 0; i < b.GetnAngle(); ++i) ASSERT_NEAR(b.GetdAmplitudeDiagrNapr(i), first[i], 1e-5) << i;
  }
  // Prove the source: a cache with a flat pattern shows a flat pattern.
  std::string flat;
  for (int i = 0; i < 1000; ++i) flat += std::to_string(-180 + i * 0.36) + "\t7\t1\t0\n";
  WriteBytes(file + "_Temp1", flat);
  {
    c2DArray c;
    Compute(c);
    ASSERT_FALSE(c.IsError()) << c.GetError();
    EXPECT_EQ(c.GetdAmplitudeDiagrNapr(0), 1.0);
    EXPECT_EQ(c.GetdAmplitudeDiagrNapr(500), 1.0);
  }
  // A damaged cache is dropped and the pattern computed again, without an error.
  WriteBytes(file + "_Temp1", "0\t1\t1\t0\n");
  {
    c2DArray d;
    ASSERT_TRUE(d.ReadData(&file[0]));
    EXPECT_EQ(d.IsDirectPatSaveInFile(), 1);
    Compute(d);
    ASSERT_FALSE(d.IsError()) << d.GetError();
    for (int i = 0; i < d.GetnAngle(); ++i) ASSERT_NEAR(d.GetdAmplitudeDiagrNapr(i), first[i], 1e-5) << i;
    EXPECT_EQ(d.IsDirectPatSaveInFile(), 1);  // written anew
  }
}

TEST_F(PatternCache, CheckLineDecidesValidity) {
  Make(401);
  { c2DArray a; Compute(a); ASSERT_FALSE(a.IsError()) << a.GetError(); }
  const std::string check = ReadBytes(file + "_Temp1.chk");
  ASSERT_EQ(check.rfind("QOR_WQ cache v1; size ", 0), 0u) << check;
  auto valid = [&] {
    c2DArray b;
    b.ReadData(&file[0]);
    return b.IsDirectPatSaveInFile();
  };
  WriteBytes(file + "_Temp1.chk", check.substr(0, check.size() - 1) + "\r\n");
  EXPECT_EQ(valid(), 1);
  std::string other = check;
  other.replace(other.find("N 401;"), 6, "N 402;");
  WriteBytes(file + "_Temp1.chk", other);
  EXPECT_EQ(valid(), 0);
  std::remove((file + "_Temp1.chk").c_str());
  EXPECT_EQ(valid(), 0);
  WriteBytes(file + "_Temp1.chk", check);
  EXPECT_EQ(valid(), 1);
  // Another size of the emitter file.
  WriteBytes(file, LineFile(401) + "after the last row\n");
  EXPECT_EQ(valid(), 0);
}

// Files left beside the emitter file, by size of the array and sector switch.
TEST_F(PatternCache, FilesLeftBehind) {
  const struct {
    int n, sector;
    bool cacheStays;
  } cases[] = {{399, 1, false}, {400, 1, true}, {400, 0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.n << " sector " << c.sector);
    Make(c.n);
    const std::string temp = file + "_Temp" + std::to_string(c.sector);
    const std::string result = file + "~~tempDia" + std::to_string(c.sector);
    {
      c2DArray a;
      a.nUseSector = c.sector;
      Compute(a);
      ASSERT_FALSE(a.IsError()) << a.GetError();
      EXPECT_EQ(a.IsCalculateKip(), 0);
      EXPECT_NEAR(a.GetKip(), 1.0, 1e-9);
      EXPECT_TRUE(Exists(temp));
      EXPECT_TRUE(Exists(result));
      EXPECT_EQ(Exists(temp + ".chk"), c.cacheStays);
    }
    EXPECT_FALSE(Exists(result));
    EXPECT_EQ(Exists(temp), c.cacheStays);
    EXPECT_EQ(Exists(temp + ".chk"), c.cacheStays);
    std::remove(temp.c_str());
    std::remove((temp + ".chk").c_str());
  }
  // Result and cache names taken by symbolic links are never written through: the pattern is
  // computed all the same, from the emitters, and the files the links lead to keep their bytes.
  Make(400);
  const std::string kept = dir.path().toStdString() + "/kept.txt";
  WriteBytes(kept, "kept\n");
  for (const std::string& name : {file + "~~tempDia1", file + "_Temp1", file + "_Temp1.chk"})
    ASSERT_EQ(0, ::symlink(kept.c_str(), name.c_str())) << name;
  for (int pass = 0; pass < 2; ++pass) {
    c2DArray a;
    a.nUseSector = 1;
    Compute(a);
    ASSERT_FALSE(a.IsError()) << a.GetError();
    EXPECT_GT(a.GetKnd(), 1.0);
  }
  EXPECT_EQ(ReadBytes(kept), "kept\n");
}

}  // namespace
