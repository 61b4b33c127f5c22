/*
 * Converts a ".t" file marked as wideband into S-matrix columns at many frequencies, one saved row
 * per frequency. Process runs five steps in order: ReadHeader takes the mark, any given signal
 * frequencies and the per-port lattice data. ReadSignals reads Up and Uo per port into row-major
 * arrays, and ApplyWindow compacts them to Tmin..Tmax and decides between a continuous signal and
 * a pulse. FindFrequencies uses the given list or picks spectrum peaks, and MakeAndSave divides
 * outgoing by incident phasors, corrects port mismatch and writes each frequency. Each step
 * returns while bError is set, except that MakeAndSave clears per-frequency failures and writes
 * zeros there.
 */
#include "qor_wideband.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tline.h"
#include "user_file.h"

namespace {

const double kTwoPi = 6.283185307179586;
const double kPi = 3.141592653589793;
const double kPiSqrt2 = 4.442882938158366;
// Speed of light in m/s, used with the lattice step in PortGamma.
const double kC0 = 299792458.0;
const double kExcited = 1e-12;

using FilePtr = QorTFilePtr;

// Opens the ".t" file of a conversion; failing that, sets its error.
FilePtr openSignals(CQorWideband& wb) {
  std::string reason;
  FilePtr f = QorOpenTFile(wb.TFileName, &reason);
  if (!f && reason.empty()) wb.PutErrorMessage("Wideband: can not open signal file");
  if (!f && !reason.empty()) wb.PutErrorMessage(CString("Wideband: can not open signal file: ") + reason.c_str());
  return f;
}

// A pass that stopped early (the bound reached, a read error) read only part of the file.
bool readStopped(CQorWideband& wb, FILE* f) {
  if (!std::ferror(f)) return false;
  wb.PutErrorMessage(CString("Wideband: error when read the signal file: ") + QorUserFileReadError(f).c_str());
  return true;
}

// A line feed is not a blank here, unlike in countWords.
bool isWordBlank(char c) { return c == ' ' || c == '\t'; }

// Word count of a row; blanks are tab, line feed and space.
int countWords(const std::string& row) {
  int words = 0;
  bool inWord = false;
  for (char c : row) {
    bool blank = c == ' ' || c == '\t' || c == '\n';
    if (!blank && !inWord) ++words;
    inWord = !blank;
  }
  return words;
}

// Offset of word number w (from 0) of a row, or the row's length when it has fewer words.
size_t wordOffset(const std::string& row, int w) {
  size_t i = 0;
  for (int n = 0;; ++n) {
    while (i < row.size() && isWordBlank(row[i])) ++i;
    if (n == w || i >= row.size()) return i;
    while (i < row.size() && !isWordBlank(row[i])) ++i;
  }
}

// Computes a * conj(b) / |b|^2. Callers test the divisor's size before calling.
_complex divide(_complex a, _complex b) {
  double d = b.x * b.x + b.y * b.y;
  return _complex{(a.x * b.x + a.y * b.y) / d, (a.y * b.x - a.x * b.y) / d};
}

}  // namespace

// The pointers are nulled before DeleteData because DeleteData deletes them.
CQorWideband::CQorWideband() : pdTime(nullptr), pdUp(nullptr), pdUo(nullptr) { DeleteData(); }

CQorWideband::~CQorWideband() { DeleteData(); }

void CQorWideband::DeleteData() {
  delete[] pdTime;
  delete[] pdUp;
  delete[] pdUo;
  pdTime = pdUp = pdUo = nullptr;
  TFileName = "";
  sFileName = "";
  errorMessage = "No error";
  warningMessage = "";
  dMaxPower = dMaxPowerFreq = 0;
  nMaxPowerColumn = 0;
  bError = bMarked = bContinuous = 0;
  nPoint = nPort = 0;
  Tmin = Tmax = dFitStart = 0;
  nSigFreq = nFrequency = nPortInfo = 0;
  for (int i = 0; i < kMaxFrequencies; ++i) {
    dFrequency[i] = dGridStep[i] = dAperture[i] = dRefFreq[i] = 0;
    nPortNumber[i] = 0;
  }
}

void CQorWideband::PutErrorMessage(CString text) {
  if (bError) return;
  bError = 1;
  errorMessage = text;
}

// Only header lines before the first data row are examined. The 20 skipped characters are the
// length of the tag.
bool CQorWideband::IsWidebandFile(CString tFileName) {
  FilePtr f = QorOpenTFile(tFileName, nullptr);
  if (!f) return false;
  std::string line;
  while (QorReadTLine(f.get(), line) && !QorIsTDataRow(line)) {
    if (QorTLineHas(line, "#QOR_GROTS_Wideband ")) return std::atoi(line.c_str() + 20) != 0;
  }
  return false;
}

void CQorWideband::Process(CString tFileName, CString sFile, double tmin, double tmax) {
  DeleteData();
  TFileName = tFileName;
  sFileName = sFile;
  Tmin = tmin;
  Tmax = tmax;
  ReadHeader();
  ReadSignals();
  ApplyWindow();
  FindFrequencies();
  MakeAndSave();
}

void CQorWideband::ReadHeader() {
  if (bError) return;
  FilePtr f = openSignals(*this);
  if (!f) return;
  std::string line;
  while (QorReadTLine(f.get(), line) && !QorIsTDataRow(line)) {
    if (QorTLineHas(line, "#QOR_GROTS_Wideband ")) {
      bMarked = std::atoi(line.c_str() + 20) != 0;
    } else if (QorTLineHas(line, "#QOR_GROTS_SigFreq ")) {
      // Every number after the tag is read until strtod stops advancing. Only positive values are
      // kept, up to kMaxFrequencies, and a repeated tag replaces the earlier list.
      nSigFreq = 0;
      const char* p = line.c_str() + 19;
      char* end;
      for (double v = std::strtod(p, &end); end != p; p = end, v = std::strtod(p, &end)) {
        if (v > 0 && nSigFreq < kMaxFrequencies) dFrequency[nSigFreq++] = v;
      }
    } else if (QorTLineHas(line, "#QOR_GROTS_Port ") && nPortInfo < kMaxFrequencies) {
      int number, flag;
      double step, aperture, f0;
      // Lines without all five fields are ignored. The entries are stored by order of appearance,
      // and PortGamma looks them up by that position.
      if (std::sscanf(line.c_str() + 16, "%d %lg %lg %lg %d", &number, &step, &aperture, &f0, &flag) == 5) {
        nPortNumber[nPortInfo] = number;
        dGridStep[nPortInfo] = step;
        dAperture[nPortInfo] = aperture;
        dRefFreq[nPortInfo] = f0;
        ++nPortInfo;
      }
    }
  }
  if (readStopped(*this, f.get())) return;
  if (!bMarked) PutErrorMessage("Wideband: file is not marked as wideband");
}

void CQorWideband::ReadSignals() {
  if (bError) return;
  FilePtr f = openSignals(*this);
  if (!f) return;
  std::string line;
  int rows = 0;
  nPort = 0;
  while (QorReadTLine(f.get(), line)) {
    if (!QorIsTDataRow(line)) continue;
    // The port count comes from the first data row whose word count fits 2 + 3 * ports with at
    // least one port. For example 8 words give 2. Data rows before it are not counted.
    if (nPort == 0) {
      int w = countWords(line);
      if (w > 4 && (w - 2) % 3 == 0) nPort = (w - 2) / 3;
      else continue;
    }
    ++rows;
  }
  if (readStopped(*this, f.get())) return;
  // Each port is a column of the S-matrix, which holds at most kMaxSInputs: more is refused
  // before the signal arrays are sized by it.
  if (nPort > kMaxSInputs) {
    CString s;
    s.Format("Wideband: %d ports in the signal file, more than %d", nPort, kMaxSInputs);
    PutErrorMessage(s);
    return;
  }
  if (rows < 8 || nPort == 0) {
    PutErrorMessage("Wideband: not enough data in the signal file");
    return;
  }
  // The nothrow form returns null instead of throwing, which the test below turns into an error.
  pdTime = new (std::nothrow) double[(size_t)rows];
  pdUp = new (std::nothrow) double[(size_t)rows * nPort];
  pdUo = new (std::nothrow) double[(size_t)rows * nPort];
  if (!pdTime || !pdUp || !pdUo) {
    PutErrorMessage("Wideband: not enough memory for the signals");
    return;
  }
  // rewind also clears the stream's error and end-of-file flags, so the second pass starts clean.
  std::rewind(f.get());
  int stored = 0;
  while (stored < rows && QorReadTLine(f.get(), line)) {
    if (!QorIsTDataRow(line)) continue;
    int step;
    double t;
    // Rows with an unreadable step or time are skipped, so stored can end below rows. The count is
    // rechecked at the end.
    if (std::sscanf(line.c_str(), "%d%lg", &step, &t) != 2) continue;
    pdTime[stored] = t;
    for (int p = 0; p < nPort; ++p) {
      double block, up, uo;
      size_t at = wordOffset(line, 2 + 3 * p);
      bool ok = std::sscanf(line.c_str() + at, "%lg%lg%lg", &block, &up, &uo) == 3;
      // A port whose three words cannot be read is stored as zero instead of failing the row.
      pdUp[(size_t)stored * nPort + p] = ok ? up : 0;
      pdUo[(size_t)stored * nPort + p] = ok ? uo : 0;
    }
    ++stored;
  }
  if (readStopped(*this, f.get())) return;
  nPoint = stored;
  if (nPoint < 8) PutErrorMessage("Wideband: not enough data in the signal file");
}

// A continuous signal still has an Up sample above 1% of the peak after the first three quarters
// of the rows. For example, with nPoint = 100, rows 76 to 99 are checked.
int CQorWideband::ContinuityTest() const {
  double peak = 0, late = 0;
  const int tail = 3 * nPoint / 4;
  for (int r = 0; r < nPoint; ++r) {
    for (int p = 0; p < nPort; ++p) {
      double v = std::fabs(pdUp[(size_t)r * nPort + p]);
      if (v > peak) peak = v;
      if (r > tail && v > late) late = v;
    }
  }
  return peak > 0 && late > 0.01 * peak ? 1 : 0;
}

void CQorWideband::DetectSignalKind() { bContinuous = ContinuityTest(); }

void CQorWideband::ApplyWindow() {
  if (bError) return;
  bool lateStart = false;
  // Without a valid window every read row is kept.
  if (Tmax > Tmin) {
    lateStart = nPoint > 0 && Tmin > pdTime[0];
    int kept = 0;
    // Rows are moved down in place; kept never passes r, so no row is overwritten before it is
    // read.
    for (int r = 0; r < nPoint; ++r) {
      if (pdTime[r] < Tmin || pdTime[r] > Tmax) continue;
      pdTime[kept] = pdTime[r];
      for (int p = 0; p < nPort; ++p) {
        pdUp[(size_t)kept * nPort + p] = pdUp[(size_t)r * nPort + p];
        pdUo[(size_t)kept * nPort + p] = pdUo[(size_t)r * nPort + p];
      }
      ++kept;
    }
    nPoint = kept;
    if (kept < 8) {
      CString s;
      s.Format("Wideband: only %d points of the .t in the window Tmin=%lg; Tmax=%lg s", kept, Tmin, Tmax);
      PutErrorMessage(s);
      return;
    }
  } else if (nPoint == 0) {
    bContinuous = 0;
    return;
  }
  bContinuous = ContinuityTest();
  if (bContinuous) return;

  // A pulse must have died away inside the window, or its spectrum is cut.
  const int m = nPoint < 20 ? 1 : nPoint / 20;
  double big = 0, end = 0, start = 0;
  for (int r = 0; r < nPoint; ++r) {
    for (int p = 0; p < nPort; ++p) {
      double v = std::fmax(std::fabs(pdUp[(size_t)r * nPort + p]), std::fabs(pdUo[(size_t)r * nPort + p]));
      if (v > big) big = v;
      if (r >= nPoint - m && v > end) end = v;
      if (r < m && v > start) start = v;
    }
  }
  if (big <= 0) return;
  if (end > 0.01 * big) {
    warningMessage.Format(
        "Wideband: the response has not died away by the end of the window (t = %lg s): %.1f%% of its peak - the "
        "spectrum is distorted; make TIME (or Tmax of SMATRIX) longer",
        pdTime[nPoint - 1], 100 * end / big);
  }
  // A start above 1% is reported only when the window cuts into the file, because a file that
  // begins while the pulse is running has no earlier data to add.
  if (lateStart && start > 0.01 * big) {
    CString w;
    w.Format(
        "Wideband: the window starts while the pulse is running (t = %lg s): %.1f%% of its peak - the spectrum is "
        "distorted; make Tmin of SMATRIX smaller",
        pdTime[0], 100 * start / big);
    if (!warningMessage.IsEmpty()) warningMessage += " ";
    warningMessage += w;
  }
}

// A rectangle sum of x * e^(-i*w*t) over [t0, t1], doubled and divided by the span covered. For x
// = A*cos(w*t) over whole periods this gives about (A, 0), the tone's amplitude.
void CQorWideband::Project(const double* x, double f, double t0, double t1, double* re, double* im) const {
  const double w = kTwoPi * f;
  double sr = 0, si = 0, span = 0;
  for (int i = 1; i < nPoint; ++i) {
    const double t = pdTime[i];
    if (t < t0 || t > t1) continue;
    const double dt = t - pdTime[i - 1];
    sr += x[i] * std::cos(w * t) * dt;
    si -= x[i] * std::sin(w * t) * dt;
    span += dt;
  }
  *re = span > 0 ? 2 * sr / span : 0;
  *im = span > 0 ? 2 * si / span : 0;
}

// Same sum over all rows without normalising, an approximate Fourier transform that suits a pulse
// that has died away.
void CQorWideband::Integrate(const double* x, double f, double* re, double* im) const {
  const double w = kTwoPi * f;
  double sr = 0, si = 0;
  for (int i = 1; i < nPoint; ++i) {
    const double t = pdTime[i];
    const double dt = t - pdTime[i - 1];
    sr += x[i] * std::cos(w * t) * dt;
    si -= x[i] * std::sin(w * t) * dt;
  }
  *re = sr;
  *im = si;
}

// Gaussian elimination with partial pivoting, done in place; b is replaced by the solution. It
// returns 0 when a pivot falls below 1e-300 or below 1e-6 times the largest original diagonal
// entry, for example when two tones are too close to separate in the span.
int CQorWideband::SolveLinear(double* a, double* b, int n) {
  if (n <= 0) return 1;
  double scale = 0;
  for (int j = 0; j < n; ++j) scale = std::fmax(scale, std::fabs(a[j * n + j]));
  for (int j = 0; j < n; ++j) {
    int pivot = j;
    for (int r = j + 1; r < n; ++r) {
      if (std::fabs(a[r * n + j]) > std::fabs(a[pivot * n + j])) pivot = r;
    }
    const double pv = std::fabs(a[pivot * n + j]);
    if (pv < 1e-300 || pv < scale * 1e-6) return 0;
    if (pivot != j) {
      for (int c = 0; c < n; ++c) std::swap(a[j * n + c], a[pivot * n + c]);
      std::swap(b[j], b[pivot]);
    }
    for (int l = j + 1; l < n; ++l) {
      const double h = a[l * n + j] / a[j * n + j];
      if (h == 0) continue;
      for (int c = j; c < n; ++c) a[l * n + c] -= h * a[j * n + c];
      b[l] -= h * b[j];
    }
  }
  for (int j = n - 1; j >= 0; --j) {
    double s = b[j];
    for (int c = j + 1; c < n; ++c) s -= a[j * n + c] * b[c];
    b[j] = s / a[j * n + j];
  }
  return 1;
}

// A least-squares fit of x over [t0, t1] to cos and -sin at every frequency together, through the
// normal equations. Coefficients (c, d) mean x is about Re((c + i*d) * e^(i*w*t)), which separates
// tones a single projection would mix.
int CQorWideband::FitTones(const double* x, double t0, double t1, _complex* out) const {
  const int n = 2 * nFrequency;
  std::vector<double> a((size_t)n * n, 0.0), b((size_t)n, 0.0), phi((size_t)n);
  for (int i = 0; i < nPoint; ++i) {
    const double t = pdTime[i];
    if (t < t0 || t > t1) continue;
    for (int k = 0; k < nFrequency; ++k) {
      const double w = kTwoPi * dFrequency[k];
      phi[2 * k] = std::cos(w * t);
      phi[2 * k + 1] = -std::sin(w * t);
    }
    for (int r = 0; r < n; ++r) {
      for (int c = 0; c < n; ++c) a[(size_t)r * n + c] += phi[r] * phi[c];
      b[r] += phi[r] * x[i];
    }
  }
  if (!SolveLinear(a.data(), b.data(), n)) return 0;
  for (int k = 0; k < nFrequency; ++k) out[k] = _complex{b[2 * k], b[2 * k + 1]};
  return 1;
}

// The lowest-indexed port with any Up sample above kExcited wins, even when others are excited
// too.
int CQorWideband::ExcitedPort() const {
  for (int p = 0; p < nPort; ++p) {
    for (int r = 0; r < nPoint; ++r) {
      if (std::fabs(pdUp[(size_t)r * nPort + p]) > kExcited) return p;
    }
  }
  return -1;
}

// Fills magnitudes at k * df for k = 1..kBins into an array of kBins + 1. Bin 0 is set to zero and
// never used.
void CQorWideband::Spectrum(const double* x, double df, double t0, double t1, bool project, double* spectrum) const {
  spectrum[0] = 0;
  for (int k = 1; k <= kBins; ++k) {
    double re, im;
    if (project) Project(x, k * df, t0, t1, &re, &im);
    else Integrate(x, k * df, &re, &im);
    spectrum[k] = std::hypot(re, im);
  }
}

void CQorWideband::PickPeaks(const double* a, double df, double span) {
  double peak = 0;
  for (int k = 1; k <= kBins; ++k) peak = std::fmax(peak, a[k]);
  if (peak <= 0) return;
  // w is the spectral resolution of the span in bins, at least 3. For example df = 1e6 and span =
  // 1e-7 give 10.
  const int w = std::max(3, (int)std::floor(1.0 / (df * span) + 0.5));
  for (int k = 2; k <= kBins - 1 && nFrequency < kMaxFrequencies; ++k) {
    if (!(a[k] > 0.1 * peak && a[k] >= a[k - 1] && a[k] > a[k + 1])) continue;
    bool highest = true;
    // A candidate must also be the largest value within w bins on either side, so side lobes of a
    // strong peak are not taken as tones.
    for (int q = std::max(1, k - w); q <= std::min(kBins, k + w) && highest; ++q) highest = q == k || a[q] <= a[k];
    if (!highest) continue;
    double delta = 0;
    const double den = a[k - 1] - 2 * a[k] + a[k + 1];
    if (std::fabs(den) > 1e-300) {
      // A parabola through the three bins places the vertex. An offset outside [-1, 1] is dropped
      // and the bin centre is used instead.
      const double d = 0.5 * (a[k - 1] - a[k + 1]) / den;
      if (d >= -1 && d <= 1) delta = d;
    }
    // Appends to dFrequency; callers reset nFrequency before calling.
    dFrequency[nFrequency++] = (k + delta) * df;
  }
}

void CQorWideband::FindFrequencies() {
  if (bError) return;
  const double tFirst = pdTime[0], tLast = pdTime[nPoint - 1];
  if (nSigFreq > 0) {
    nFrequency = nSigFreq;
    if (bContinuous) {
      // A continuous signal is fitted over its second half, where it is expected to be steadiest.
      const double whole = tLast - tFirst;
      double start = tLast - whole / 2;
      if (nFrequency >= 2) {
        const double sigma = (dFrequency[nFrequency - 1] - dFrequency[0]) / (nFrequency - 1);
        if (sigma > 0) {
          // A span of whole periods of the tone spacing keeps the tones apart.
          const double d = std::floor((tLast - start) * sigma + 0.5) / sigma;
          if (d > 0 && d <= whole) start = tLast - d;
        }
      }
      dFitStart = start;
    }
    return;
  }

  const int j = ExcitedPort();
  if (j < 0) {
    PutErrorMessage("Wideband: no excited port in the signal file");
    return;
  }
  if (!(tFirst < tLast)) {
    PutErrorMessage("Wideband: bad time column in the signal file");
    return;
  }
  // (nPoint - 1) / (tLast - tFirst) is the sample rate, so fMax is a quarter of it. For example
  // 1001 points over 1e-8 s give 2.5e10 Hz, capped at three times the first port's reference
  // frequency when one is given.
  double fMax = 0.25 * (nPoint - 1) / (tLast - tFirst);
  if (nPortInfo > 0 && dRefFreq[0] > 0) fMax = std::fmin(3 * dRefFreq[0], fMax);
  const double df = fMax / kBins;
  double t0 = tFirst, t1 = tLast;
  if (bContinuous) t0 = t1 - (t1 - t0) / 2;
  dFitStart = t0;

  std::vector<double> up((size_t)nPoint), spectrum(kBins + 1);
  for (int r = 0; r < nPoint; ++r) up[(size_t)r] = pdUp[(size_t)r * nPort + j];
  Spectrum(up.data(), df, t0, t1, bContinuous != 0, spectrum.data());
  double peak = 0;
  for (int k = 1; k <= kBins; ++k) peak = std::fmax(peak, spectrum[(size_t)k]);
  if (peak <= 0) {
    PutErrorMessage("Wideband: no frequency carries energy in this file");
    return;
  }
  nFrequency = 0;
  PickPeaks(spectrum.data(), df, t1 - t0);
  // The band replaces any peaks found. For example lo = 10, hi = 30 and df = 1e8 give 21
  // frequencies from 1e9 to 3e9 in steps of 1e8. With hi <= lo none are set.
  if (nFrequency <= 2) {
    // One or two peaks: the signal is a band; sample it evenly.
    int lo = 0, hi = 0;
    for (int k = 1; k <= kBins; ++k) {
      if (spectrum[(size_t)k] > 0.1 * peak) {
        if (!lo) lo = k;
        hi = k;
      }
    }
    nFrequency = 0;
    if (lo && hi > lo) {
      for (int i = 0; i <= 20; ++i) dFrequency[nFrequency++] = (lo + (hi - lo) * i / 20.0) * df;
    }
  }
  if (bContinuous && nFrequency >= 2) {
    const double sigma = (dFrequency[nFrequency - 1] - dFrequency[0]) / (nFrequency - 1);
    if (sigma > 0) {
      const double d = std::floor((t1 - t0) * sigma + 0.5) / sigma;
      // The 1.0001 factor accepts a rounded span slightly longer than the half record. The
      // spectrum and the peaks are then redone over that span.
      if (d > 0 && d <= 1.0001 * (t1 - t0)) {
        dFitStart = t1 - d;
        Spectrum(up.data(), df, t1 - d, t1, true, spectrum.data());
        nFrequency = 0;
        PickPeaks(spectrum.data(), df, d);
      }
    }
  }
  if (nFrequency == 0) PutErrorMessage("Wideband: no frequency carries energy in this file");
}

// Compares the port's lattice admittance at f with that at its reference frequency f0 and returns
// (yf - y0) / (yf + y0). A wave propagates when g = 2*cos(kappa*f/c) - cos(pi*delta/a) lies in
// [-1, 1]. It returns 0, meaning no correction, when the port has no data or a denominator
// vanishes.
double CQorWideband::PortGamma(double f, int p) {
  if (p < 0 || p >= nPortInfo) return 0;
  const double delta = dGridStep[p], a = dAperture[p], f0 = dRefFreq[p];
  if (!(delta > 0 && a > 0 && f0 > 0)) return 0;
  const double kappa = kPiSqrt2 * delta;
  const double wall = std::cos(kPi * delta / a);
  // Wave admittance of the lattice port at a frequency; negative where the port carries no wave.
  auto admittance = [&](double freq, double* y) {
    const double s = std::sin(kappa * freq / kC0);
    if (std::fabs(s) < 1e-30) return 0;
    const double g = 2 * std::cos(kappa * freq / kC0) - wall;
    if (g < -1) return -2;  // above the band the grid carries
    if (g > 1) return -1;
    *y = std::sin(std::acos(g)) / s;
    return 1;
  };
  double yf = 0, y0 = 0;
  const int rf = admittance(f, &yf);
  if (rf < 0) {
    CString s;
    s.Format(rf == -2 ? "Wideband: frequency %lg Hz is above the band the grid carries at port %d (aperture %lg m)"
                      : "Wideband: frequency %lg Hz is below the cutoff of port %d (aperture %lg m)",
             f, p + 1, a);
    PutErrorMessage(s);
    return 0;
  }
  if (rf == 0) return 0;
  // A reference frequency below cutoff gives no admittance; the column then turns out
  // not a number and the frequency is reported as failed.
  const double s0 = std::sin(kappa * f0 / kC0);
  if (std::fabs(s0) < 1e-30) return 0;
  y0 = std::sin(std::acos(2 * std::cos(kappa * f0 / kC0) - wall)) / s0;
  if (yf + y0 == 0) return 0;
  return (yf - y0) / (yf + y0);
}

// u -> (u + g) / (1 + g*u) re-references a reflection to the port's own admittance. For two ports
// the map is applied to the even (e + o) and odd (e - o) sums, which are then split back.
void CQorWideband::FixMismatch(_complex* column, int p, double f) {
  const double g = PortGamma(f, p);
  if (bError || g == 0) return;
  auto t = [g](_complex u) {
    _complex den{1 + g * u.x, g * u.y};
    if (den.x * den.x + den.y * den.y < 1e-300) return u;
    return divide(_complex{u.x + g, u.y}, den);
  };
  if (nPort != 2) {
    column[p] = t(column[p]);
    return;
  }
  const int q = 1 - p;
  const _complex e = column[p], o = column[q];
  const _complex plus = t(_complex{e.x + o.x, e.y + o.y});
  const _complex minus = t(_complex{e.x - o.x, e.y - o.y});
  column[p] = _complex{(plus.x + minus.x) / 2, (plus.y + minus.y) / 2};
  column[q] = _complex{(plus.x - minus.x) / 2, (plus.y - minus.y) / 2};
}

void CQorWideband::MakeAndSave() {
  if (bError) return;
  const int j = nPort > 0 && nPoint > 0 ? ExcitedPort() : -1;
  if (j < 0) {
    PutErrorMessage("Wideband: no excited port");
    return;
  }
  const double tLast = pdTime[nPoint - 1];
  // A pulse is taken from the first row; a continuous signal only from the fit start chosen by
  // FindFrequencies.
  const double tStart = bContinuous ? dFitStart : pdTime[0];
  auto wave = [&](const double* data, int p) {
    std::vector<double> v((size_t)nPoint);
    for (int r = 0; r < nPoint; ++r) v[(size_t)r] = data[(size_t)r * nPort + p];
    return v;
  };
  const std::vector<double> up = wave(pdUp, j);
  std::vector<_complex> incident((size_t)nFrequency);
  if (bContinuous) {
    if (!FitTones(up.data(), tStart, tLast, incident.data())) {
      PutErrorMessage("Wideband: can not resolve the tones of the incident wave");
      return;
    }
  } else {
    for (int k = 0; k < nFrequency; ++k) Integrate(up.data(), dFrequency[k], &incident[(size_t)k].x, &incident[(size_t)k].y);
  }
  double iMax = 0;
  // iMax is the largest incident power over the frequencies. It sets the relative floor of 1e-12
  // below which a frequency is treated as unexcited.
  for (const _complex& v : incident) iMax = std::fmax(iMax, v.x * v.x + v.y * v.y);

  // The outgoing waves do not depend on the frequency being filed: fit each port once.
  std::vector<std::vector<double>> outgoing((size_t)nPort);
  std::vector<std::vector<_complex>> fitted((size_t)nPort);
  std::vector<int> fitOk((size_t)nPort, 0);
  for (int p = 0; p < nPort; ++p) {
    outgoing[(size_t)p] = wave(pdUo, p);
    if (bContinuous) {
      fitted[(size_t)p].resize((size_t)nFrequency);
      fitOk[(size_t)p] = FitTones(outgoing[(size_t)p].data(), tStart, tLast, fitted[(size_t)p].data());
    }
  }

  int failures = 0;
  CString firstFailure, list;
  std::vector<_complex> column((size_t)nPort);
  for (int k = 0; k < nFrequency; ++k) {
    const double f = dFrequency[k];
    const _complex in = incident[(size_t)k];
    const double energy = in.x * in.x + in.y * in.y;
    for (_complex& v : column) v = _complex{0, 0};
    for (int p = 0; p < nPort && !bError; ++p) {
      _complex r;
      if (bContinuous) {
        if (!fitOk[(size_t)p]) {
          PutErrorMessage("Wideband: can not resolve the tones of the reflected wave");
          break;
        }
        r = fitted[(size_t)p][(size_t)k];
      } else {
        Integrate(outgoing[(size_t)p].data(), f, &r.x, &r.y);
      }
      // The test sits inside the port loop, so it fires at the first port once the incident power
      // is too low.
      if (energy < 1e-300 || energy < 1e-12 * iMax) {
        CString s;
        s.Format("Wideband: the incident wave has no energy at %lg Hz", f);
        PutErrorMessage(s);
        break;
      }
      column[(size_t)p] = divide(r, in);
    }
    if (!bError) FixMismatch(column.data(), j, f);
    if (!bError) {
      for (const _complex& v : column) {
        if (std::isfinite(v.x) && std::isfinite(v.y)) continue;
        CString s;
        s.Format("Wideband: the S-matrix at %lg Hz is not a number (NaN or Inf)", f);
        PutErrorMessage(s);
        break;
      }
    }
    if (bError) {
      if (++failures == 1) firstFailure = errorMessage;
      if (failures <= 10) list.Format("%s%s%lg", list.GetString(), failures > 1 ? ", " : "", f);
      // Clearing the error lets later frequencies run and report their own first error;
      // firstFailure keeps the first text for the summary.
      bError = 0;
      errorMessage = "No error";
      for (_complex& v : column) v = _complex{0, 0};
    }
    std::string path(sFileName.GetString());
    QorSMatrixClearLastError();
    // Every frequency is written, including failed ones as zeros. A write failure keeps its error
    // and ends the loop.
    if (save_S_matrix_element(j + 1, path.c_str(), column.data(), f, nPort) != 0) {
      // The library's cause (a link or a folder refused, a file that is no S-matrix file) follows.
      const std::string cause = QorSMatrixLastError();
      CString s;
      if (cause.empty())
        s.Format("Wideband: can not write the S-matrix file %s", path.c_str());
      else
        s.Format("Wideband: can not write the S-matrix file %s: %s", path.c_str(), cause.c_str());
      PutErrorMessage(s);
      break;
    }
    double power = 0;
    for (const _complex& v : column) power += v.x * v.x + v.y * v.y;
    // nMaxPowerColumn of 0 means no frequency has been written yet, so the first written one
    // always sets the maximum.
    if (nMaxPowerColumn == 0 || power > dMaxPower) {
      dMaxPower = power;
      dMaxPowerFreq = f;
      nMaxPowerColumn = j + 1;
    }
  }
  // A write failure takes precedence, so the summary is only reported when no error is pending.
  if (failures && !bError) {
    CString s;
    s.Format("Wideband: error at %d of %d frequencies (%s%s Hz) - the S-matrix is zeros there. %s", failures,
             nFrequency, list.GetString(), failures > 10 ? ", ..." : "", firstFailure.GetString());
    // The summary is cut to 1023 characters.
    if (s.GetLength() > 1023) {
      std::string cut(s.GetString(), 1023);
      s = cut.c_str();
    }
    PutErrorMessage(s);
  }
}
