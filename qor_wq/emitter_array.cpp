/*
 * Reads an emitter-array file and computes its directional pattern. The file gives a frequency, an
 * emitter count, a common-factor expression and one row per emitter. ReadData fills the emitters.
 * CalculateDiagrNapr sums each emitter's contribution with its path phase at every angle of the
 * grid held in pdAngle; pdAmplitude, pdRequired and pdFaza run parallel to it. NormirovkaDiagrNapr
 * integrates the power over the full circle to get dKnd and dKip and scales the amplitudes. bError
 * is sticky: most methods return 0 at once while it is set, and only DeleteData or an explicit
 * reset clears it. Progress and cancellation go through nAngleDone, nIntegrationDone and the
 * static s_pCancel.
 */
#include "emitter_array.h"

#include <sys/stat.h>

#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "expr_eval.h"
#include "user_file.h"

namespace {

// The shortened constants of the pattern code; results depend on them in the last digits.
const double kPi = 3.141592653589;
// This shortened turn is used for the wave number and for the integration step.
const double kTurn = 6.283185307178;
// The speed of light in metres per second turns frequency and distance into path phase.
const double kLight = 299792458.0;
const double kUnset = 1.1754943508222875e-38;  // a figure never computed
// dMax must exceed the smallest normal double for normalisation to divide by it.
const double kNormalMin = 2.2250738585072014e-308;
// Matches the %.800s limits used in the messages and file names.
const int kNameMax = 800;
// Arrays above nIzlLimit are computed on this many angles.
const int kBigGrid = 1000;
// Integration work allowed, in emitter terms (about half a minute), and what one evaluation of
// an expression costs in them.
const double kIntegrationTermsMax = 5e8;
const double kExpressionTerms = 20;

// With eight conversions, %s takes only the first run of non-blank characters, so an element
// pattern containing spaces is cut at the first blank.
const char kRowLong[] =
    "%d   X = %lg mm; Y = %lg mm; Amplitude = %lg; Faza = %lg degree; FiMin = %lg degree; FiMax = %lg degree; %s";
// sscanf returns 5 even when the text after the fifth number does not match. Only %n storing a
// positive count shows the whole tail through "degree;" matched.
const char kRowShort[] = "%d   X = %lg mm; Y = %lg mm; Amplitude = %lg; Faza = %lg degree;%n";

struct FileCloser {
  void operator()(FILE* f) const {
    if (f) std::fclose(f);
  }
};
using File = std::unique_ptr<FILE, FileCloser>;

}  // namespace

// The constructor starts with a 400-point grid over 0..pi, allocated by InitAngle, and both
// figures unset.
c2DArray::c2DArray()
    : nUseSector(1),
      nAngleDone(0),
      bTempWritten(0),
      nMinIntegrationPoints(1000),
      dKnd(kUnset),
      dKip(kUnset),
      bIntegrated(0),
      dMax(-1),
      nIzlLimit(400),
      nAngle(400),
      pdAngle(nullptr),
      pdAmplitude(nullptr),
      pdRequired(nullptr),
      pdFaza(nullptr),
      dFrequence(0),
      bError(0),
      nIzl(0),
      pIzl(nullptr) {
  szOneExpression[0] = 0;
  szTempFileName[0] = 0;
  szInputFileName[0] = 0;
  szOutputFileName[0] = 0;
  std::strcpy(szError, "No Error");
  InitAngle();
  expr_set_angle(1);
}

// The temporary cache is removed only for arrays at or below nIzlLimit. The output file is removed
// whenever bFilesBeside is set.
c2DArray::~c2DArray() {
  if (bFilesBeside && nIzl < nIzlLimit && szTempFileName[0]) std::remove(szTempFileName);
  if (bFilesBeside && szOutputFileName[0]) std::remove(szOutputFileName);
  DeleteAngle();
  DeleteData();
}

// Messages longer than szError are truncated. Setting bError makes later calls return early until
// it is cleared.
void c2DArray::SetError(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(szError, sizeof szError, format, ap);
  va_end(ap);
  bError = 1;
}

// Either all four arrays exist or none do. nAngle changes only on success, and on failure it is 0,
// set by DeleteAngle.
bool c2DArray::AllocAngle(int n) {
  DeleteAngle();
  pdAngle = new (std::nothrow) double[n];
  pdAmplitude = new (std::nothrow) double[n];
  pdRequired = new (std::nothrow) double[n];
  pdFaza = new (std::nothrow) double[n];
  if (!pdAngle || !pdAmplitude || !pdRequired || !pdFaza) {
    DeleteAngle();
    return false;
  }
  nAngle = n;
  return true;
}

int c2DArray::InitAngle() {
  if (bError) return 0;
  if (nAngle < 2) {
    SetError("Error Number of angle = %d < 2 ", nAngle);
    return 0;
  }
  const int n = nAngle;
  if (!AllocAngle(n)) {
    nAngle = 0;
    SetError("Error Number of angle = %d < 2 ", nAngle);
    return 0;
  }
  // The grid runs from 0 to pi inclusive: with 400 points the step is pi/399, so the first entry
  // is 0 and the last is kPi.
  for (int i = 0; i < n; ++i) pdAngle[i] = i * kPi / (n - 1);
  return 1;
}

void c2DArray::DeleteAngle() {
  delete[] pdAngle;
  delete[] pdAmplitude;
  delete[] pdRequired;
  delete[] pdFaza;
  pdAngle = pdAmplitude = pdRequired = pdFaza = nullptr;
  nAngle = 0;
}

// Resets emitters, results, file names and the error state, but leaves the angle arrays and nAngle
// in place.
void c2DArray::DeleteData() {
  delete[] pIzl;
  pIzl = nullptr;
  nIzl = 0;
  dFrequence = 0;
  nAngleDone = 0;
  bIntegrated = 0;
  nMinIntegrationPoints = 1000;
  dMax = -1;
  std::strcpy(szError, "No Error");
  szInputFileName[0] = 0;
  szOutputFileName[0] = 0;
  szOneExpression[0] = 0;
  bError = 0;
  dKnd = kUnset;
  dKip = kUnset;
}

int c2DArray::InitData() {
  if (bError) return 0;
  if (nIzl < 1) {
    SetError("Error Number of emitter = %d < 1 ", nIzl);
    return 0;
  }
  delete[] pIzl;
  pIzl = new (std::nothrow) cIzl[nIzl];
  if (!pIzl) {
    SetError("Error when allocation memory for emitter array ");
    return 0;
  }
  // Amplitudes and phases are zeroed only when a grid exists.
  if (HasGrid())
    for (int i = 0; i < nAngle; ++i) pdAmplitude[i] = pdFaza[i] = 0;
  return 1;
}

int c2DArray::ReadData(char* name) {
  // A big array whose cache is already written keeps its current state and is not read again.
  if (nIzl > nIzlLimit && bTempWritten) return 1;
  DeleteData();
  const size_t length = name ? std::strlen(name) : 0;
  if (length > (size_t)kNameMax) {
    SetError("Input file name is too long (%d characters)", (int)length);
    return 0;
  }
  std::snprintf(szInputFileName, sizeof szInputFileName, "%s", name ? name : "");
  // The cache name is the input name plus _Temp and nUseSector: "a.dat" with nUseSector 1 gives
  // "a.dat_Temp1".
  std::snprintf(szTempFileName, sizeof szTempFileName, "%.800s_Temp%d", szInputFileName, nUseSector);
  if (length == 0) {
    SetError("Input File name is NULL");
    return 0;
  }
  return ReadFile();
}

int c2DArray::ReadData() {
  if (bError) return 0;
  if (!szInputFileName[0]) {
    SetError("Input File name is NULL");
    return 0;
  }
  return ReadFile();
}

int c2DArray::ReadFile() {
  const char* name = szInputFileName;
  // A pipe would hold the open and a device would never end: only a regular file is read.
  std::string reason;
  QorFileRefusal refusal = kQorFileOpened;
  File f(QorOpenRegularStream(name, kMaxEmitterFileBytes, &reason, &refusal));
  if (!f) {
    if (refusal == kQorFileNotOpened)
      SetError("Error when open input data file %s", name);
    else
      SetError("Error when open input data file %s: %s", name, reason.c_str());
    return 0;
  }
  // When ferror is clear, the message ReadRows set stands.
  if (!ReadRows(f.get())) {
    // A read that stopped early says why rather than which row it stopped in.
    if (std::ferror(f.get()))
      SetError("Error when read input data file %s: %s", name, QorUserFileReadError(f.get()).c_str());
    return 0;
  }
  return 1;
}

int c2DArray::ReadRows(FILE* f) {
  const char* name = szInputFileName;
  char line[1000];
  double ghz = 0;
  // The first line must match "Frequence = <number> Ghz;". The value is turned into hertz, so 2.5
  // becomes 2.5e9.
  if (!std::fgets(line, sizeof line, f) || std::sscanf(line, "Frequence = %lg Ghz;", &ghz) != 1) {
    SetError("Error when read Frequence from input data file %s", name);
    return 0;
  }
  if (!std::isfinite(ghz)) {
    SetError("Frequence in input data file %s is not a finite number", name);
    return 0;
  }
  dFrequence = ghz * 1e9;
  if (!std::fgets(line, sizeof line, f) || std::sscanf(line, "N = %d;", &nIzl) != 1) {
    SetError("Error when read Number of emitter from input data file %s", name);
    return 0;
  }
  if (nIzl > nIzlLimit) {
    // With the cache already written, the emitter rows are not read: only the frequency and count
    // are set.
    if (bTempWritten) return 1;
    // A big array is computed once, on a fixed grid over the full circle.
    if (!AllocAngle(kBigGrid)) {
      SetError("Error Number of angle = %d < 2 ", 0);
      return 0;
    }
    // The big grid covers a full turn from -kPi: the first point is -kPi and the 1000th is
    // kTurn-kPi.
    for (int i = 0; i < kBigGrid; ++i) pdAngle[i] = i * (kTurn / 999) - kPi;
  }
  if (!std::fgets(line, sizeof line, f)) {
    SetError("Error when read Number of emitter from input data file %s", name);
    return 0;
  }
  if (line[0] == 0) {
    SetError("Error when read Expression for Directional pattern of one emitter from input data file %s", name);
    return 0;
  }
  // The expression is stored with its line end; the first evaluation removes it.
  std::strcpy(szOneExpression, line);
  if (nIzl < 1) {
    SetError("Error when read Number of emitter = %d < 1 from input data file %s", nIzl, name);
    return 0;
  }
  // A row takes more than 32 bytes: a count the file cannot hold is refused before anything is
  // allocated for it (the bound holds where the size the system reports is 0, as in /proc).
  struct stat st;
  // If the file is 3200 bytes, stat allows at most 101 emitters, so N = 200 is refused before
  // InitData allocates anything.
  if (nIzl > kMaxEmitterFileBytes / 32 || (stat(name, &st) == 0 && nIzl > (double)st.st_size / 32 + 1)) {
    SetError("Number of emitter N = %d does not match the size of input data file %s", nIzl, name);
    return 0;
  }
  if (!InitData()) return 0;
  for (int n = 0; n < nIzl; ++n) {
    const int row = n + 1;
    int number = 0, matched = -1;
    // The short form relies on these defaults for sector and element pattern.
    double x = 0, y = 0, a = 0, p = 0, fiMin = -180, fiMax = 180;
    char kind[1000] = {0};
    bool ok = std::fgets(line, sizeof line, f) != nullptr;
    if (ok && std::sscanf(line, kRowLong, &number, &x, &y, &a, &p, &fiMin, &fiMax, kind) != 8) {
      // The short form: sector over the full circle, no element pattern.
      fiMin = -180;
      fiMax = 180;
      kind[0] = 0;
      ok = std::sscanf(line, kRowShort, &number, &x, &y, &a, &p, &matched) == 5 && matched > 0;
    }
    if (!ok) {
      SetError("Error when read emitter N %d from input data file %s", row, name);
      return 0;
    }
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(a) || !std::isfinite(p) || !std::isfinite(fiMin) ||
        !std::isfinite(fiMax)) {
      SetError("Emitter N %d in input data file %s: value is not a finite number", row, name);
      return 0;
    }
    cIzl& e = pIzl[n];
    e.SetdXcoordinata(x / 1000);
    e.SetdYcoordinata(y / 1000);
    e.SetdAmplituda(a);
    e.SetdFaza(p * kPi / 180);
    // With nUseSector 0, every sector is forced to -pi..pi whatever the row says.
    if (nUseSector) {
      e.SetdFimin(fiMin * kPi / 180);
      e.SetdFimax(fiMax * kPi / 180);
    } else {
      e.SetdFimin(-kPi);
      e.SetdFimax(kPi);
    }
    // An empty kind, as in the short form, classifies as no element pattern, so the emitter
    // contributes its plain amplitude.
    e.SetcsEmitterDirectPat(kind);
  }
  return 1;
}

// One part of the array field at phi: each emitter's value times cos or sin of its path phase.
// The reference field has unit amplitudes, zero phases, no element patterns and no sectors.
const std::atomic<int>* c2DArray::s_pCancel = nullptr;

// One pointer is shared by every array. The flag must outlive any calculation that can read it.
void c2DArray::SetCancelFlag(const std::atomic<int>* flag) { s_pCancel = flag; }

// Each emitter's polar position (r, theta) gives the path phase u = 2*pi*f*r*cos(phi-theta)/c. For
// f = 1e9 and r = 0.15 m along phi, u is about 3.14 rad.
double c2DArray::FieldSum(double phi, bool image, bool reference) {
  if (bError || nIzl <= 0 || !pIzl) return 0;
  // A set cancel flag makes the sum 0; the integrator reports cancellation itself.
  if (s_pCancel && s_pCancel->load(std::memory_order_relaxed)) return 0;
  double sum = 0;
  for (int n = 0; n < nIzl; ++n) {
    cIzl& e = pIzl[n];
    const double x = e.GetdXcoordinata(), y = e.GetdYcoordinata();
    const double r = std::sqrt(x * x + y * y), theta = std::atan2(y, x);
    double u = dFrequence * kTurn * r * std::cos(phi - theta) / kLight;
    if (!reference) u += e.GetdFaza();
    const double v = reference ? 1.0 : e.GetdAmplituda(phi);
    sum += v * (image ? std::sin(u) : std::cos(u));
  }
  return sum;
}

double c2DArray::CalculateRealWQ(double phi) { return FieldSum(phi, false, false); }
double c2DArray::CalculateImageWQ(double phi) { return FieldSum(phi, true, false); }
double c2DArray::CalculateRealWQ_ForKip(double phi) { return FieldSum(phi, false, true); }
double c2DArray::CalculateImageWQ_ForKip(double phi) { return FieldSum(phi, true, true); }

// Only the exact text "1." counts as no factor. Until the first evaluation strips the line end, a
// stored "1." followed by a newline still counts as a factor.
bool c2DArray::HasOneExpression() const { return std::strcmp(szOneExpression, "1.") != 0; }

// The common factor at phi. Its evaluation strips blanks and line ends from the stored text in
// place, so a kernel's "1." plus line end becomes exactly "1." after the first evaluation.
bool c2DArray::EvalOneExpression(double phi, double* g, bool assign) {
  // The lock spans both setting f and evaluating. With assign, f is set as text formatted by %lg
  // to six significant digits; otherwise it is set directly at full precision.
  CExprLock lock;
  int code = 0;
  if (assign) {
    char set[64];
    std::snprintf(set, sizeof set, "f=(%lg);", phi);
    code = i1nte_atof_1(set, g);
  } else {
    char f[] = "f";
    expr_set_per(f, 1, phi);
  }
  if (code == 0) code = i1nte_atof_1(szOneExpression, g);
  if (code != 0) {
    SetError("Error when calculate expression for one Directional Pattern {%s}", expr_get_error());
    return false;
  }
  return true;
}

// Takes the pattern from the cache when the cache reads back cleanly, otherwise computes it from
// the emitters. Either way it ends in normalisation. nAngleDone counts finished angles for
// progress readers.
int c2DArray::CalculateDiagrNapr() {
  if (bError || !HasGrid() || IsFrozen()) return 0;
  bool cached = false;
  if (IsDirectPatSaveInFile()) {
    // The grid is saved because a failed cache read may leave pdAngle overwritten.
    std::vector<double> angles(pdAngle, pdAngle + nAngle);
    if (ReadDataFromTempFile()) {
      cached = true;
    } else {
      // A damaged cache is dropped and the pattern computed from the emitters.
      bError = 0;
      std::strcpy(szError, "No Error");
      std::remove(szTempFileName);
      std::remove(CheckFileName());
      std::memcpy(pdAngle, angles.data(), angles.size() * sizeof(double));
    }
  }
  if (!cached) {
    nAngleDone = 0;
    const bool factor = HasOneExpression();
    for (int i = 0; i < nAngle; ++i) {
      double g = 1;
      if (factor && !EvalOneExpression(pdAngle[i], &g, true)) return 0;
      const double re = g * CalculateRealWQ(pdAngle[i]);
      const double im = g * CalculateImageWQ(pdAngle[i]);
      pdAmplitude[i] = std::sqrt(re * re + im * im);
      pdFaza[i] = std::atan2(im, re);
      nAngleDone = i + 1;
    }
  }
  // An error here leaves amplitudes computed but not normalised.
  return NormirovkaDiagrNapr();
}

int c2DArray::NormirovkaDiagrNapr() {
  if (bError || !HasGrid()) return 0;
  // After the first integration, a recomputed grid, as in ResizeAngle, is only divided by the dMax
  // found then.
  if (bIntegrated) {
    for (int i = 0; i < nAngle; ++i) pdAmplitude[i] /= dMax;
    return 1;
  }
  bIntegrated = 1;
  double rMax = 0;
  for (int n = 0; pIzl && n < nIzl; ++n) {
    const double x = pIzl[n].GetdXcoordinata(), y = pIzl[n].GetdYcoordinata();
    rMax = std::fmax(rMax, std::sqrt(x * x + y * y));
  }
  if (!std::isfinite(dFrequence) || !std::isfinite(rMax)) {
    SetError("Directional pattern is identically zero or not a finite number");
    return 0;
  }
  // About 64 points per radian of k*Rmax, so the finest lobes are resolved.
  const double v = 402.123859659392 * dFrequence * rMax / kLight + 1;
  int M;
  double h;
  if (v <= nMinIntegrationPoints) {
    M = nMinIntegrationPoints;
    if (M < 16) M = 16;
    h = kTurn / M;
  } else if (v > 4000000) {
    M = 4000000;
    h = 1.5707963267945e-6;
  } else {
    M = (int)v;
    if (M < 16) M = 16;
    h = kTurn / M;
  }
  const bool small = nIzl <= nIzlLimit;
  const bool factor = HasOneExpression();
  // When the calculation can be stopped, the work limit is skipped and the user is left to cancel.
  if (!bStoppable && !IntegrationWorkFits(M, small, factor, rMax)) return 0;
  dMax = 0;
  double S = 0, p0Max = 0, S0 = 0;
  nIntegrationDone = 0;
  nIntegrationPoints = M;
  // Resets nIntegrationPoints on every return, so readers see no integration under way once this
  // method leaves.
  struct Finished {
    c2DArray* a;
    ~Finished() { a->nIntegrationPoints = 0; }
  } finished{this};
  for (int j = 0; j < M; ++j) {
    // Progress is published and cancellation checked once every 1024 points.
    if ((j & 1023) == 0) {
      nIntegrationDone.store(j, std::memory_order_relaxed);
      // A stopped calculation ends here, in error, so nothing of it is written or cached.
      if (s_pCancel && s_pCancel->load(std::memory_order_relaxed)) {
        SetError("Calculation cancelled");
        return 0;
      }
    }
    const double phi = j * h;
    double g = 1;
    if (factor && !EvalOneExpression(phi, &g, false)) return 0;
    const double re = g * CalculateRealWQ(phi), im = g * CalculateImageWQ(phi);
    const double P = re * re + im * im;
    S += P * h;
    if (P > dMax) dMax = P;
    // Small arrays also integrate the reference field, which feeds dKip.
    if (small) {
      const double r0 = CalculateRealWQ_ForKip(phi), i0 = CalculateImageWQ_ForKip(phi);
      const double P0 = r0 * r0 + i0 * i0;
      p0Max = std::fmax(P0, p0Max);
      S0 += P0 * h;
    }
  }
  // Written as a negated conjunction so that NaN fails every test and is refused.
  if (!(dMax > kNormalMin && std::isfinite(dMax) && S > 0 && std::isfinite(S))) {
    SetError("Directional pattern is identically zero or not a finite number");
    return 0;
  }
  // A constant power P gives S = 2*pi*P, so knd = 1.
  const double knd = dMax * kTurn / S;  // peak power over mean power on the circle
  dKnd = knd;
  if (small) {
    // dKip is this pattern's ratio over the reference field's ratio. The factor 1.001 keeps the
    // normalised peak just under 1.
    dKip = (S0 > 0 && p0Max > 0) ? knd / (p0Max * kTurn / S0) : kUnset;
    dMax = std::sqrt(dMax) * 1.001;
  } else {
    // A big array is scaled by its largest grid amplitude, so its grid peak becomes exactly 1. A
    // non-finite amplitude sets dMax to -1 and fails the check below.
    dKip = S;  // the emitted power
    dMax = 0;
    for (int i = 0; i < nAngle; ++i) {
      if (!std::isfinite(pdAmplitude[i])) {
        dMax = -1;
        break;
      }
      if (pdAmplitude[i] > dMax) dMax = pdAmplitude[i];
    }
    if (!(dMax > kNormalMin)) {
      SetError("Directional pattern is identically zero or not a finite number");
      return 0;
    }
  }
  for (int i = 0; i < nAngle; ++i) pdAmplitude[i] /= dMax;
  return 1;
}

// The integration's cost in emitter terms (one term: the phase and the two trigonometric
// functions of one emitter at one angle). A damaged file, an emitter far out in particular,
// would otherwise ask for millions of points, each evaluating expressions for minutes.
bool c2DArray::IntegrationWorkFits(int points, bool small, bool factor, double rMax) {
  double perAngle = 0;
  for (int n = 0; pIzl && n < nIzl; ++n)
    perAngle += pIzl[n].GetnDirectPatType() == cIzl::PAT_EXPRESSION ? 1 + 2 * kExpressionTerms : 1;
  perAngle *= 2;  // real and imaginary part
  if (small) perAngle += 2.0 * nIzl;
  if (factor) perAngle += kExpressionTerms;
  const double work = perAngle * points;
  if (work <= kIntegrationTermsMax) return true;
  SetError("Input data file %.800s: the pattern needs %d integration points for %d emitters up to %lg mm from the "
           "centre, too much work",
           szInputFileName, points, nIzl, rMax * 1000);
  return false;
}

// Respaces the existing grid evenly from a to b inclusive, recomputes the pattern and rewrites the
// current output file.
int c2DArray::ResizeAngle(double a, double b) {
  if (bError || nAngle < 2 || !pdAngle || !pdAmplitude || !pdFaza || IsFrozen()) return 0;
  for (int i = 0; i < nAngle; ++i) pdAngle[i] = a + i * (b - a) / (nAngle - 1);
  CalculateDiagrNapr();
  if (bError) return 0;
  if (!szOutputFileName[0]) {
    SetError("Output File name is NULL");
    return 0;
  }
  return WriteData();
}

int c2DArray::CalculateDiagrNapr(char* input, char* outputBase) {
  ReadData(input);
  if (bError || IsFrozen()) return 0;
  if (HasGrid()) {
    CalculateDiagrNapr();
    if (IsFrozen() || bError) return 0;
  }
  const size_t length = outputBase ? std::strlen(outputBase) : 0;
  if (length > (size_t)kNameMax) {
    SetError("Output file name is too long (%d characters)", (int)length);
    return 0;
  }
  // The output name is the base plus nUseSector, so "out" becomes "out1".
  std::snprintf(szOutputFileName, sizeof szOutputFileName, "%s%d", outputBase ? outputBase : "", nUseSector);
  if (length == 0) {
    SetError("Output File name is NULL");
    return 0;
  }
  return WriteData();
}

// A bad index or a set error returns 0, indistinguishable from a real angle of 0.
double c2DArray::GetdAngle(int i) {
  if (bError || i < 0 || i >= nAngle || nAngle < 2 || !pdAngle || !pdAmplitude || !pdFaza) return 0;
  return pdAngle[i];
}

double c2DArray::GetdAmplitudeDiagrNapr(int i) {
  if (bError || i < 0 || i >= nAngle || nAngle < 2 || !pdAngle || !pdAmplitude || !pdFaza) return 0;
  return pdAmplitude[i];
}

double c2DArray::GetKnd() { return bError ? 0 : dKnd; }
// These are power ratios, so decibels are 10*log10.
double c2DArray::GetKnd_dB() { return bError ? 0 : 10 * std::log10(dKnd); }
double c2DArray::GetKip() { return bError ? 0 : dKip; }
double c2DArray::GetKip_dB() { return bError ? 0 : 10 * std::log10(dKip); }
int c2DArray::GetnIzl() { return bError ? 0 : nIzl; }

int c2DArray::SetszOneExpression(char* text) {
  if (bError) return 0;
  std::snprintf(szOneExpression, sizeof szOneExpression, "%s", text ? text : "");
  return 1;
}

// Millimetres become metres and degrees become radians; GetIzl reverses both, so 180 degrees reads
// back as 180.
int c2DArray::SetIzl(int i, double xmm, double ymm, double amplitude, double phaseDeg) {
  if (bError) return 0;
  if (i < 0 || i >= nIzl || !pIzl) {
    SetError("Error when set emitter %d", i);
    return 0;
  }
  pIzl[i].SetdXcoordinata(xmm / 1000);
  pIzl[i].SetdYcoordinata(ymm / 1000);
  pIzl[i].SetdAmplituda(amplitude);
  pIzl[i].SetdFaza(phaseDeg * kPi / 180);
  return 1;
}

int c2DArray::GetIzl(int i, double* xmm, double* ymm, double* amplitude, double* phaseDeg) {
  if (bError) return 0;
  if (i < 0 || i >= nIzl || !pIzl) {
    SetError("Error when get emitter %d", i);
    return 0;
  }
  if (xmm) *xmm = pIzl[i].GetdXcoordinata() * 1000;
  if (ymm) *ymm = pIzl[i].GetdYcoordinata() * 1000;
  if (amplitude) *amplitude = pIzl[i].GetdAmplituda();
  if (phaseDeg) *phaseDeg = pIzl[i].GetdFaza() * 180 / kPi;
  return 1;
}

int c2DArray::CopyIzlSector(c2DArray& from, int i) {
  if (bError) return 0;
  // The index must be valid in both arrays.
  if (i < 0 || i >= nIzl || i >= from.nIzl || !pIzl || !from.pIzl) {
    SetError("Error when copy emitter %d", i);
    return 0;
  }
  pIzl[i].SetdFimin(from.pIzl[i].GetdFimin());
  pIzl[i].SetdFimax(from.pIzl[i].GetdFimax());
  CString text = from.pIzl[i].GetcsEmitterDirectPat();
  pIzl[i].SetcsEmitterDirectPat(text);
  return 1;
}
