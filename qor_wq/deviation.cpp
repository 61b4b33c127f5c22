// Deviation tools of the emitter array: random perturbation of an emitter file, the
// required-pattern (".opt") reader and the deviation (".dev") writer.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "emitter_array.h"
#include "user_file.h"

namespace {

// This truncated pi is also used by the emitter reader, so degrees converted here and there agree.
const double kPi = 3.141592653589;

// Lets a unique_ptr close the file on every early return.
struct FileCloser {
  void operator()(FILE* f) const {
    if (f) std::fclose(f);
  }
};
using File = std::unique_ptr<FILE, FileCloser>;

// A portable 15-bit linear congruential generator, so that the same start gives the same
// perturbations on every platform (the C library's rand differs in range and sequence).
unsigned long gRndState = 1;

// Multiply-add modulo 2^32, then bits 16 to 30 give a value in 0..32767. The mask keeps the state
// 32-bit where unsigned long is 64-bit. From seed 1 the state becomes 2745024, and 2745024 >> 16
// gives 41.
int NextRnd() {
  gRndState = (gRndState * 214013UL + 2531011UL) & 0xFFFFFFFFUL;
  return static_cast<int>((gRndState >> 16) & 0x7FFF);
}

// A point line begins with two numbers separated by white space; anything after them is ignored.
bool ReadPoint(FILE* f, double* angle, double* required) {
  // A line longer than the buffer arrives over several fgets calls, and each piece is parsed on
  // its own.
  char line[1000];
  while (std::fgets(line, sizeof line, f))
    if (std::sscanf(line, "%lg%lg", angle, required) == 2) return true;
  return false;
}

}  // namespace

// Maps 0..32767 onto a plus or minus b. With a=10, b=2 and a draw of 41, 2*41/32767-1 is about
// -0.9975, giving about 8.005.
double c2DArray::GetRnd(double a, double b) { return a + b * (2.0 * NextRnd() / 32767 - 1); }

// The generator state is one global shared by every c2DArray and every thread, so one seed fixes
// the sequence for all of them.
void c2DArray::SetRndSeed(unsigned seed) { gRndState = seed; }

// Each emitter takes four draws in a fixed order: amplitude, phase, x and y. Reordering them
// changes the output for the same seed. Millimetre spreads become metres and degrees become
// radians, matching how emitters are stored.
int c2DArray::MakeDeviation(char* source, char* dest, double dxMm, double dyMm, double amplitudePercent,
                            double phaseDeg) {
  ReadData(source);
  // On a failed read the reason stays in the array's error text.
  if (bError || !pIzl) return 0;
  for (int i = 0; i < nIzl; ++i) {
    cIzl& e = pIzl[i];
    const double a = e.GetdAmplituda();
    e.SetdAmplituda(GetRnd(a, a * amplitudePercent / 100));
    e.SetdFaza(GetRnd(e.GetdFaza(), kPi * phaseDeg / 180));
    e.SetdXcoordinata(GetRnd(e.GetdXcoordinata(), dxMm / 1000));
    e.SetdYcoordinata(GetRnd(e.GetdYcoordinata(), dyMm / 1000));
  }
  return SaveData(dest);
}

// Makes two passes over the file: the first counts points before anything is freed, the second
// reads them into the newly sized arrays.
int c2DArray::OptimizationInit(char* name, int n) {
  if (!name || !name[0]) {
    SetError("Error: File name for required directional pattern is bad {%s}", name ? name : "");
    return 0;
  }
  int count = 0;
  {
    std::string reason;
    QorFileRefusal refusal = kQorFileOpened;
    File f(QorOpenRegularStream(name, kMaxEmitterFileBytes, &reason, &refusal));
    if (!f) {
      if (refusal == kQorFileNotOpened)
        SetError("Error when open optimization file %.800s", name);
      else
        SetError("Error when open optimization file %.800s: %s", name, reason.c_str());
      return 0;
    }
    double angle = 0, required = 0;
    while (ReadPoint(f.get(), &angle, &required)) ++count;
    // A count taken from a read that stopped early is not the file's.
    if (std::ferror(f.get())) {
      SetError("Error when read optimization file %.800s: %s", name, QorUserFileReadError(f.get()).c_str());
      return 0;
    }
  }
  // Fewer than two points is refused here, which InitAngle would also require.
  if (count < 2) {
    SetError("Error in optimization file %.800s. Number Angles points  = %d < 2", name, count);
    return 0;
  }
  // DeleteData also clears bError and the error text, and DeleteAngle sets nAngle to 0, so both
  // resets must come before nAngle and nIzl are set.
  DeleteData();
  DeleteAngle();
  nAngle = count;
  nIzl = n;
  // InitAngle fills an even grid that the loop below overwrites with the file's angles.
  if (!bError) InitAngle();
  InitData();
  if (bError) return 0;
  // The file is opened again, and a second pass that finds fewer points than the first is reported
  // as a read error.
  File f(QorOpenRegularStream(name, kMaxEmitterFileBytes, nullptr));
  if (!f) {
    SetError("Error when open optimization file %.800s", name);
    return 0;
  }
  for (int i = 0; i < nAngle; ++i) {
    double angle = 0, required = 0;
    if (!ReadPoint(f.get(), &angle, &required)) {
      SetError("Error when read optimization file %.800s", name);
      return 0;
    }
    // The file gives degrees and the grid holds radians.
    pdAngle[i] = kPi * angle / 180;
    pdRequired[i] = required;
  }
  return 1;
}

// Recomputes the pattern over the required-pattern angles when phases exist and the array is not
// frozen. It then writes a header and one row per angle: degrees, required value and computed
// amplitude.
int c2DArray::SaveDeviationDirectionalPattern(char* name) {
  if (bError) return 0;
  if (nAngle > 1) {
    if (!pdAmplitude) {
      SetError("Output File name is NULL");
      return 0;
    }
    if (pdFaza && !IsFrozen()) {
      CalculateDiagrNapr();
      if (bError) return 0;
    }
  }
  if (!name || !name[0] || !pdAmplitude || !pdFaza || !pdRequired) {
    SetError("Output File name is NULL");
    return 0;
  }
  QorUserFileWriter writer;
  if (!OpenOutput(writer, name)) return 0;
  FILE* f = writer.Stream();
  if (std::fprintf(f, "!Degree\tAmplitudeDirectPatternRequired\tAmplitudeDirectPattern\n") < 0) {
    SetError("Error when write emitter N 0 to output data file %.800s", name);
    return 0;
  }
  for (int i = 0; i < nAngle; ++i) {
    // Radians go back to degrees with the same truncated pi used on reading.
    if (std::fprintf(f, "%lg\t%lg\t%lg\n", pdAngle[i] / kPi * 180, pdRequired[i], pdAmplitude[i]) < 0) {
      SetError("Error when write emitter N %d to output data file %.800s", i + 1, name);
      return 0;
    }
  }
  // The rows count as written only once Commit succeeds, which is also reported against the last
  // row number.
  if (!writer.Commit()) {
    SetError("Error when write emitter N %d to output data file %.800s", nAngle, name);
    return 0;
  }
  return 1;
}

// Builds a result array on the angles of opt with as many emitters as dat holds. Each emitter's
// position, amplitude, phase, sector and element pattern are copied over, along with the frequency
// and the common factor, and the deviation file is written. On failure, error receives the failing
// array's message.
int CalculatePatternDeviation(char* dat, char* opt, char* dev, CString& error) {
  c2DArray emitters, result;
  auto fail = [&error](c2DArray& a) {
    error = a.GetError();
    return 0;
  };
  emitters.ReadData(dat);
  if (emitters.IsError()) return fail(emitters);
  const int n = emitters.GetnIzl();
  result.OptimizationInit(opt, n);
  if (result.IsError()) return fail(result);
  char factor[1000];
  // The common factor is copied to a writable buffer, truncated to 999 characters, because
  // SetszOneExpression takes char*.
  std::snprintf(factor, sizeof factor, "%s", emitters.GetOneExpression());
  for (int i = 0; i < n; ++i) {
    double x = 0, y = 0, amplitude = 0, phase = 0;
    if (!emitters.GetIzl(i, &x, &y, &amplitude, &phase)) return fail(emitters);
    result.SetdFrequence(emitters.GetdFreqGHz());
    result.SetszOneExpression(factor);
    // GetIzl returns millimetres and degrees and SetIzl takes the same units, so values pass
    // through two conversions each way.
    result.SetIzl(i, x, y, amplitude, phase);
    // SetIzl does not carry sector or element pattern, so they are copied separately.
    result.CopyIzlSector(emitters, i);
    if (result.IsError()) return fail(result);
  }
  if (!result.SaveDeviationDirectionalPattern(dev)) return fail(result);
  return 1;
}
