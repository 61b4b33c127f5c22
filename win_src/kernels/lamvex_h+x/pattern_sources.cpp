// Directional-pattern source files ".DAT": the integrated field replaced by rows of equivalent
// emitters on the four sides of a box near the grid's edges, for the pattern viewer. The text
// of a file is built in memory and written whole through a temporary file; at the window's
// close, from the amplitude and phase in hand, with the rest of the distribution's set.
#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "field_frames.h"
#include "field_integrator.h"
#include "replace_file.h"
#include "side_file.h"
#include "user_file.h"
#include "task_values.h"

namespace {

// Values of pi, a full turn and the speed of light in m/s, spelt out here rather than taken from a
// library.
const double kPi = 3.141592653589;
const double kTurn = 6.283185307178;
const double kLight = 299792458.0;
const double kHalfPi = 1.5707963267945;
// Any box bound below this value counts as unset and gets a default in
// SetDirectionalPatternParamDefault.
const double kUnsetLimit = -3.0625411197467597e38;
const char kCheck[] = "Isn't correct data for make directional pattern data file: ";
const char kAddFailed[] = "Error when add emitter to output data file for directional pattern";
const char kOpenFailed[] = "Error when open output data file for directional pattern %s: %s";

// The four box sides; the values index kFiMin and kFiMax and select the branch in AddSide.
enum Side { LOW_X, HIGH_X, LOW_Y, HIGH_Y };
// The angle window in degrees written for each side's emitters, a thousandth of a degree inside
// each bound, e.g. LOW_X covers 90.001 to 269.999.
const double kFiMin[4] = {90.001, -90.001, 180.001, 0.001};
const double kFiMax[4] = {269.999, 89.999, 359.999, 179.999};

// A complex value built from amplitude and phase in radians; Mod and Arg give them back.
struct Phasor {
  double re = 0, im = 0;
  Phasor() = default;
  Phasor(double a, double p) : re(a * std::cos(p)), im(a * std::sin(p)) {}
  Phasor operator+(const Phasor& o) const { Phasor r; r.re = re + o.re; r.im = im + o.im; return r; }
  Phasor operator-(const Phasor& o) const { Phasor r; r.re = re - o.re; r.im = im - o.im; return r; }
  double Mod() const { return std::sqrt(re * re + im * im); }
  double Arg() const { return std::atan2(im, re); }
};

CString DeltaText(double delta) {
  return QorFormat("%sDelta (%lg) < %lg", kCheck, delta, (double)FLT_MIN);
}

// The refusal cause is appended to the file name, so each open failure names both file and reason.
CString ReadFileOpenText(const char* name, QorFileRefusal refusal, const std::string& why) {
  return QorFormat("can't open data file {%s}%s", name, QorRefusalCause(refusal, why).c_str());
}

// A stream on the header of the held ".AMP" and ".FAZ", read as their files would be; none when
// no set is held.
FILE* HeldHeader(const std::string& header, std::string* why, QorFileRefusal* refusal) {
  // An empty header means no held set: null is returned and why and refusal are not touched.
  if (header.empty()) return nullptr;
  // The stream reads straight out of the string's buffer, so the string must outlive the stream;
  // the const_cast is only for the signature, as "rb" never writes.
  FILE* f = ::fmemopen(const_cast<char*>(header.data()), header.size(), "rb");
  if (!f) {
    *why = std::strerror(errno);
    *refusal = kQorFileNotOpened;
  }
  return f;
}

// The header (eleven lines of at most 10000 characters) and the rows of the grid: all that a
// reader of an amplitude or phase file takes.
long long DataFileBound(int nX, int nY) { return 110000 + (long long)std::max(nY, 0) * (2 + 8LL * std::max(nX, 0)); }

}  // namespace

// Each unset bound is put ten grid steps inside the grid's edge, one step more than
// IsDirectionalPatternDataCorrect demands.
void CFieldIntegrated::SetDirectionalPatternParamDefault() {
  if (dDirPatXmin < kUnsetLimit) dDirPatXmin = dXmin + 10 * dDelta;
  if (dDirPatXmax < kUnsetLimit) dDirPatXmax = dXmin + (nX - 10) * dDelta;
  if (dDirPatYmin < kUnsetLimit) dDirPatYmin = dYmin + 10 * dDelta;
  if (dDirPatYmax < kUnsetLimit) dDirPatYmax = dYmin + (nY - 10) * dDelta;
}

// The box must lie at least nine steps inside the grid on every side; only the first failing bound
// is reported, then frequency and step are checked in turn.
int CFieldIntegrated::IsDirectionalPatternDataCorrect() {
  const double d = dDelta;
  const char* fail = nullptr;
  if (dXmin + 9 * d > dDirPatXmin)
    fail = "dDirPatXmin < dXmin+9*delta ";
  else if (dDirPatXmax > dXmin + nX * d - 9 * d)
    fail = "dDirPatXmax > dXmax-9*delta ";
  else if (dYmin + 9 * d > dDirPatYmin)
    fail = "dDirPatYmin < dYmin+9*delta ";
  else if (dDirPatYmax > dYmin + nY * d - 9 * d)
    fail = "dDirPatYmax > dYmax-9*delta ";
  if (fail) {
    error.PutErrorMessage(QorFormat("%s%s", kCheck, fail));
    return 0;
  }
  if (dFreq < FLT_MIN) {
    error.PutErrorMessage(QorFormat("%sFrequency (%lg) < %lg", kCheck, dFreq, (double)FLT_MIN));
    return 0;
  }
  if (d < FLT_MIN) {
    error.PutErrorMessage(DeltaText(d));
    return 0;
  }
  return 1;
}

// The whole steps across the box, truncated: a box 5 wide with a step of 0.5 gives 10 emitters.
int CFieldIntegrated::GetNumberOfEmittersAlongX() {
  if (dDelta < FLT_MIN) {
    error.PutErrorMessage(DeltaText(dDelta));
    return 0;
  }
  return (int)std::trunc((dDirPatXmax - dDirPatXmin) / dDelta);
}

int CFieldIntegrated::GetNumberOfEmittersAlongY() {
  if (dDelta < FLT_MIN) {
    error.PutErrorMessage(DeltaText(dDelta));
    return 0;
  }
  return (int)std::trunc((dDirPatYmax - dDirPatYmin) / dDelta);
}

namespace {

// Writes the text into a new temporary file beside name and finishes it.
bool FinishDatFile(CQorReplaceFile& file, const CString& name, const std::string& text) {
  // The second argument to Open is passed as 1 unchanged; the text is written in one call and
  // Finish completes the temporary file.
  if (!file.Open(name, 1)) return false;
  file.Write(text);
  return file.Finish();
}

// The file's own reason text comes first; otherwise the saved errno is used, and EIO when it is
// zero.
std::string DatFailCause(const CQorReplaceFile& file) {
  return !file.Reason().empty() ? file.Reason() : std::strerror(file.Error() ? file.Error() : EIO);
}

}  // namespace

// Outside a held set the file is replaced through a temporary file and Commit; with a held set
// only the text is kept, one entry per file name.
bool CFieldIntegrated::FlushDirectionalPatternFile(std::string* reason) {
  if (m_bHoldSet) {
    // Written with the rest of the set; a later text of the same file replaces an earlier one.
    for (auto& d : m_setDat)
      if (d.first == csDirectPatternFile) {
        d.second = m_sDatText;
        return true;
      }
    m_setDat.emplace_back(csDirectPatternFile, m_sDatText);
    return true;
  }
  CQorReplaceFile file;
  if (FinishDatFile(file, csDirectPatternFile, m_sDatText) && file.Commit()) return true;
  if (reason) *reason = DatFailCause(file);
  return false;
}

// The held texts are swapped out first, so the held list is empty afterwards even when a file
// fails; each finished file is added to files for the caller and is not committed here.
bool CFieldIntegrated::FinishSetDatFiles(std::vector<std::pair<CString, std::shared_ptr<CQorReplaceFile>>>& files) {
  std::vector<std::pair<CString, std::string>> dat;
  dat.swap(m_setDat);
  for (const auto& d : dat) {
    auto file = std::make_shared<CQorReplaceFile>();
    if (!FinishDatFile(*file, d.first, d.second)) {
      if (!error.IsError()) error.PutErrorMessage(DatFailText(d.first, *file));
      return false;
    }
    files.emplace_back(d.first, file);
  }
  return true;
}

CString CFieldIntegrated::DatFailText(const CString& name, const CQorReplaceFile& file) const {
  return QorFormat(kOpenFailed, (const char*)name, DatFailCause(file).c_str());
}

// Starts the text anew and resets the row counter, so any earlier text of this name is dropped.
int CFieldIntegrated::MakeDirectionalPatternFileZagolovok() {
  if (csDirectPatternFile.IsEmpty()) {
    error.PutErrorMessage("Output File name is NULL for Directional pattern");
    return 0;
  }
  nEmitterRow = 0;
  m_sDatText = (const char*)QorFormat("Frequence = %lg Ghz;\r\n", dFreq / 1e9);
  bool ok = true;
  // Each emitter adds three rows and each axis has two sides, so N = 6 * nX + 6 * nY: with 10
  // emitters along X and 8 along Y, N is 108.
  int nx6 = 6 * GetNumberOfEmittersAlongX();
  if (dDelta < FLT_MIN || nx6 <= 0) {
    error.PutErrorMessage("Error when write output data file for directional pattern N of emitters along X axies < 1");
    ok = false;
  }
  int ny6 = ok ? 6 * GetNumberOfEmittersAlongY() : 0;
  if (ok && (dDelta < FLT_MIN || ny6 <= 0)) {
    error.PutErrorMessage("Error when write output data file for directional pattern N of emitters along Y axies < 1");
    ok = false;
  }
  // Without a valid count the header has only its frequency line, which is still flushed below
  // before 0 is returned.
  if (ok) m_sDatText += (const char*)QorFormat("N = %d;\r\n1.\r\n", nx6 + ny6);
  std::string why;
  if (!FlushDirectionalPatternFile(&why)) {
    error.PutErrorMessage(QorFormat(kOpenFailed, (const char*)csDirectPatternFile, why.c_str()));
    return 0;
  }
  return ok ? 1 : 0;
}

// Both files' headers are read and must agree field by field before the grid size, step, origin
// and last time are taken over.
void CFieldIntegrated::ReadParamFromFile() {
  if (error.IsError()) return;
  if (csFazFile.IsEmpty() || csAmpFile.IsEmpty()) {
    error.PutErrorMessage("Bad File name for Field Distribution (lenght of file name < 1)");
    return;
  }
  struct Header {
    int nT = 0, accuracy = 0, nX = 0, nY = 0;
    double time = 0, delta = 0, xmin = 0, ymin = 0, longFactor = 0, timeFactor = 0;
    CString longUnit, timeUnit;
  } h[2];
  const CString names[2] = {csAmpFile, csFazFile};
  for (int k = 0; k < 2; ++k) {
    std::string why;
    QorFileRefusal refusal = kQorFileOpened;
    // With a held set the same header text is read for both files; otherwise each file is opened
    // with the size bound for the current grid.
    FILE* f = HeldHeader(m_sSetHeader, &why, &refusal);
    if (m_sSetHeader.empty()) f = QorOpenRegularStream(names[k], DataFileBound(nX, nY), &why, &refusal);
    if (!f) {
      error.PutErrorMessage(ReadFileOpenText(names[k], refusal, why));
      return;
    }
    Header& x = h[k];
    ReadParamFrom1File(f, x.nT, x.accuracy, x.nX, x.nY, x.time, x.delta, x.xmin, x.ymin, x.longFactor, x.timeFactor,
                       x.longUnit, x.timeUnit);
    std::fclose(f);
    // An error from ReadParamFrom1File stops the loop before the second file is opened.
    if (error.IsError()) return;
  }
  const Header& a = h[0];
  const Header& b = h[1];
  if (a.nT != b.nT || a.accuracy != b.accuracy || a.nX != b.nX || a.nY != b.nY || a.time != b.time ||
      a.delta != b.delta || a.xmin != b.xmin || a.ymin != b.ymin || a.longFactor != b.longFactor ||
      a.timeFactor != b.timeFactor) {
    error.PutErrorMessage(QorFormat("Data in file {%s} and data in file {%s} is different ", (const char*)csAmpFile,
                                    (const char*)csFazFile));
    return;
  }
  // The value 8 is the byte size of each grid value, as fread uses in ReadAmplitudaAndFazaEzMInit.
  if (a.accuracy != 8) {
    error.PutErrorMessage(QorFormat("Accuracy data in file {%s} = %d and program accuracy = %d is different ",
                                    (const char*)csAmpFile, a.accuracy, 8));
    return;
  }
  nTLast = a.nT;
  dTimeLast = a.time;
  dDelta = a.delta;
  dXmin = a.xmin;
  dYmin = a.ymin;
  nX = a.nX;
  nY = a.nY;
}

// Turns the integrated sine and cosine sums of the current frequency into amplitude and phase in
// angle units.
void CFieldIntegrated::MakeAmpFazFromMemory() {
  if (error.IsError()) return;
  if (prSin.empty() || prCos.empty()) {
    error.PutErrorMessage("Isn't initial prSin or prCos Array for Field Integrate");
    return;
  }
  const long long L = bBorderMode ? nBorderSlots : (long long)nX * nY;
  // Each frequency holds L values in a block, so block nFreqCurrent begins at L times its index.
  const long long base = L * nFreqCurrent;
  if (base + L > (long long)prSin.size() || base + L > (long long)prCos.size()) {
    error.PutErrorMessage("Isn't initial prSin or prCos Array for Field Integrate");
    return;
  }
  prAmp.assign((size_t)L, 0.0);
  prFaza.assign((size_t)L, 0.0);
  const double window = dTmax - dTmin;
  const double angle = indanParam.rGetAngleUnit();
  for (long long q = 0; q < L; ++q) {
    const double is = prSin[base + q], ic = prCos[base + q];
    // Amplitude is the modulus scaled by 2 over the window length: sums of 0 and 5 over a window
    // of 10 give 1, with phase atan2(0, 5) = 0.
    prAmp[q] = std::sqrt(is * is + ic * ic) * 2 / window;
    prFaza[q] = std::atan2(is, ic) / angle;
  }
}

int CFieldIntegrated::ReadAmplitudaAndFazaEzMInit() {
  // The held set's values are already here, as its files hold them.
  if (!m_sSetHeader.empty()) return error.IsError() ? 0 : 1;
  // Swapping with an empty vector releases the memory as well as the contents.
  std::vector<double>().swap(prAmp);
  std::vector<double>().swap(prFaza);
  if (error.IsError()) return 0;
  std::string why;
  QorFileRefusal refusal = kQorFileOpened;
  FILE* amp = QorOpenRegularStream(csAmpFile, DataFileBound(nX, nY), &why, &refusal);
  if (!amp) {
    error.PutErrorMessage(ReadFileOpenText(csAmpFile, refusal, why));
    return 0;
  }
  FILE* faz = QorOpenRegularStream(csFazFile, DataFileBound(nX, nY), &why, &refusal);
  if (!faz) {
    std::fclose(amp);
    error.PutErrorMessage(ReadFileOpenText(csFazFile, refusal, why));
    return 0;
  }
  int nT, acc, fx = 0, fy = 0;
  double t, d, x0, y0, lf, tf;
  CString lu, tu;
  // The header values are read only to move both streams past their headers and are then
  // discarded.
  ReadParamFrom1File(amp, nT, acc, fx, fy, t, d, x0, y0, lf, tf, lu, tu);
  ReadParamFrom1File(faz, nT, acc, fx, fy, t, d, x0, y0, lf, tf, lu, tu);
  if (!error.IsError() && nX > 0 && nY > 0) {
    prAmp.assign((size_t)nX * nY, 0.0);
    prFaza.assign((size_t)nX * nY, 0.0);
    // Each row is nX values of 8 bytes; the loop stops at the first failed read.
    for (int j = 0; j < nY && !error.IsError(); ++j) {
      double* p = prFaza.data() + (size_t)j * nX;
      double* a = prAmp.data() + (size_t)j * nX;
      if (std::fread(p, 8, (size_t)nX, faz) != (size_t)nX)
        error.PutErrorMessage("when read Faza data file");
      else if (std::fread(a, 8, (size_t)nX, amp) != (size_t)nX)
        error.PutErrorMessage("when read Amplit. data file");
      // The CR LF that starts the next row.
      std::fseek(faz, 2, SEEK_CUR);
      std::fseek(amp, 2, SEEK_CUR);
    }
  }
  std::fclose(amp);
  std::fclose(faz);
  return error.IsError() ? 0 : 1;
}

// Takes the cell whose centre is nearest, with truncation toward zero, so a point down to one and
// a half steps below dXmin or dYmin still maps to cell 0.
int CFieldIntegrated::ReadAmplitudaAndFazaEz(double& x, double& y, double& A, double& P) {
  A = 0;
  P = 0;
  if (error.IsError()) return 0;
  const int i = (int)std::trunc((x + 0.5 * dDelta - dXmin) / dDelta);
  const int j = (int)std::trunc((0.5 * dDelta + y - dYmin) / dDelta);
  if (i < 0 || i >= nX || j < 0 || j >= nY) return 0;
  // The cell is turned into an array index by BorderSlot and checked against both arrays; a point
  // outside gives 0 with A and P set to 0.
  const long long slot = BorderSlot(i, j);
  if (slot < 0 || slot >= (long long)prAmp.size() || slot >= (long long)prFaza.size()) return 0;
  A = prAmp[slot];
  P = prFaza[slot] * indanParam.rGetAngleUnit();
  return 1;
}

namespace {

Phasor FieldAt(CFieldIntegrated& f, double x, double y) {
  double a, p;
  f.ReadAmplitudaAndFazaEz(x, y, a, p);
  return Phasor(a, p);
}

// The free-space wavelength over 2 pi, divided by four times the grid step, scales the field
// difference into a derivative amplitude.
double Kappa(double freq, double delta) { return kLight / (kTurn * freq) / delta * 0.25; }

}  // namespace

// The field at the emitter is the mean of the two samples half a step below and above; the
// difference between the samples one step left and one step right gives the x term, with its phase
// turned by 90 degrees.
void CFieldIntegrated::ReadAmplitudaAndFazaX(double& x, double& y, double& AE, double& PE, double& Ay, double& Py,
                                             double& Ax, double& Px) {
  if (error.IsError()) return;
  const double d = dDelta;
  Phasor e = FieldAt(*this, x, y - d / 2) + FieldAt(*this, x, y + d / 2);
  AE = 0.5 * e.Mod();
  PE = e.Arg();
  Phasor D = FieldAt(*this, x - d, y - d / 2) + FieldAt(*this, x - d, y + d / 2) - FieldAt(*this, x + d, y + d / 2) -
             FieldAt(*this, x + d, y - d / 2);
  Ax = Kappa(dFreq, d) * D.Mod();
  Px = D.Arg() + kHalfPi;
  // An X-side emitter carries no y term.
  Ay = 0;
  Py = 0;
}

// The same as ReadAmplitudaAndFazaX with the axes swapped: mean of the samples half a step left
// and right, and difference of the samples one step below and above.
void CFieldIntegrated::ReadAmplitudaAndFazaY(double& x, double& y, double& AE, double& PE, double& Ay, double& Py,
                                             double& Ax, double& Px) {
  if (error.IsError()) return;
  const double d = dDelta;
  Phasor e = FieldAt(*this, x - d / 2, y) + FieldAt(*this, x + d / 2, y);
  AE = 0.5 * e.Mod();
  PE = e.Arg();
  Phasor D = FieldAt(*this, x - d / 2, y - d) + FieldAt(*this, x + d / 2, y - d) - FieldAt(*this, x + d / 2, y + d) -
             FieldAt(*this, x - d / 2, y + d);
  Ay = Kappa(dFreq, d) * D.Mod();
  Py = D.Arg() + kHalfPi;
  Ax = 0;
  Px = 0;
}

int CFieldIntegrated::AddDirectionalPatternFileOneEmitter(double& x, double& y, double& AE, double& PE, double& Ay,
                                                          double& Py, double& Ax, double& Px, double FiMin,
                                                          double FiMax) {
  if (error.IsError()) return 0;
  const double f = dFreq, d = dDelta;
  // All three rows share one scale factor made from the step, frequency and speed of light.
  const double K = (d * f / kLight) * std::sqrt(d / 3 * 0.999996 / 0.9361811) / std::sqrt(f / kLight);
  const struct {
    double a, p;
    const char* kind;
  } rows[3] = {{AE, PE, "1."}, {Ax, Px, "cos(f)"}, {Ay, Py, "sin(f)"}};
  for (const auto& r : rows) {
    ++nEmitterRow;
    // Coordinates are written in millimetres and phases in degrees; the row number grows by one
    // per row over the whole file.
    m_sDatText += (const char*)QorFormat(
        "%d   X = %lg mm; Y = %lg mm; Amplitude = %lg; Faza = %lg degree; FiMin = %lg degree; FiMax = %lg degree; "
        "%s\r\n",
        nEmitterRow, x * 1000, y * 1000, K * r.a, r.p / kPi * 180, FiMin, FiMax, r.kind);
  }
  // Outside a batch the whole text is flushed after every emitter; in a batch ExportOneFile
  // flushes once at the end.
  if (!m_bDatBatch && !FlushDirectionalPatternFile()) {
    error.PutErrorMessage(kAddFailed);
    return 0;
  }
  return 1;
}

int CFieldIntegrated::AddSide(int side) {
  if (error.IsError()) return 0;
  if (dDelta < FLT_MIN) {
    error.PutErrorMessage(DeltaText(dDelta));
    return 0;
  }
  const bool xSide = side == LOW_X || side == HIGH_X;
  // The X sides run along Y, so their count comes from the Y span, and the Y sides from the X
  // span.
  const int n = xSide ? (int)std::trunc((dDirPatYmax - dDirPatYmin) / dDelta)
                      : (int)std::trunc((dDirPatXmax - dDirPatXmin) / dDelta);
  for (int k = 0; k < n; ++k) {
    double x, y;
    if (xSide) {
      x = side == LOW_X ? dDirPatXmin : dDirPatXmax;
      // Emitters sit at the centres of the steps, half a step in from the box corner.
      y = dDirPatYmin + (k + 0.5) * dDelta;
    } else {
      x = dDirPatXmin + (k + 0.5) * dDelta;
      y = side == LOW_Y ? dDirPatYmin : dDirPatYmax;
    }
    double AE = 0, PE = 0, Ay = 0, Py = 0, Ax = 0, Px = 0;
    if (!error.IsError()) {
      if (xSide)
        ReadAmplitudaAndFazaX(x, y, AE, PE, Ay, Py, Ax, Px);
      else
        ReadAmplitudaAndFazaY(x, y, AE, PE, Ay, Py, Ax, Px);
    }
    // References into the derivative pair of this side, so clearing or negating Ad and Pd changes
    // Ax, Px or Ay, Py itself.
    double& Ad = xSide ? Ax : Ay;
    double& Pd = xSide ? Px : Py;
    // An emitter radiates only outwards: the inward-looking combination is dropped.
    const double c = std::cos(Pd - PE);
    // On a low side a cosine of zero or more is dropped, on a high side zero or less; a dropped
    // emitter keeps its rows with zero amplitude.
    if ((side == LOW_X || side == LOW_Y) ? c >= 0 : c <= 0) {
      AE = 0;
      Ad = 0;
    }
    // The phases are negated after the test and before writing.
    PE = -PE;
    Pd = -Pd;
    if (!error.IsError()) AddDirectionalPatternFileOneEmitter(x, y, AE, PE, Ay, Py, Ax, Px, kFiMin[side], kFiMax[side]);
  }
  return error.IsError() ? 0 : 1;
}

int CFieldIntegrated::AddDirectionalPatternFileXmin() { return AddSide(LOW_X); }
int CFieldIntegrated::AddDirectionalPatternFileXmax() { return AddSide(HIGH_X); }
int CFieldIntegrated::AddDirectionalPatternFileYmin() { return AddSide(LOW_Y); }
int CFieldIntegrated::AddDirectionalPatternFileYmax() { return AddSide(HIGH_Y); }

int CFieldIntegrated::AddDirectionalPatternFileXmin(double& x, double& y, double& AE, double& PE, double& Ay,
                                                    double& Py, double& Ax, double& Px) {
  return AddDirectionalPatternFileOneEmitter(x, y, AE, PE, Ay, Py, Ax, Px, kFiMin[LOW_X], kFiMax[LOW_X]);
}
int CFieldIntegrated::AddDirectionalPatternFileXmax(double& x, double& y, double& AE, double& PE, double& Ay,
                                                    double& Py, double& Ax, double& Px) {
  return AddDirectionalPatternFileOneEmitter(x, y, AE, PE, Ay, Py, Ax, Px, kFiMin[HIGH_X], kFiMax[HIGH_X]);
}
int CFieldIntegrated::AddDirectionalPatternFileYmin(double& x, double& y, double& AE, double& PE, double& Ay,
                                                    double& Py, double& Ax, double& Px) {
  return AddDirectionalPatternFileOneEmitter(x, y, AE, PE, Ay, Py, Ax, Px, kFiMin[LOW_Y], kFiMax[LOW_Y]);
}
int CFieldIntegrated::AddDirectionalPatternFileYmax(double& x, double& y, double& AE, double& PE, double& Ay,
                                                    double& Py, double& Ax, double& Px) {
  return AddDirectionalPatternFileOneEmitter(x, y, AE, PE, Ay, Py, Ax, Px, kFiMin[HIGH_Y], kFiMax[HIGH_Y]);
}

// Header, amplitude and phase arrays and the four sides of the current name and frequency; the
// text is written out whole at the end, also as far as it got when an error stopped it.
int CFieldIntegrated::ExportOneFile(double freq) {
  // dFreq is set before the checks, so it keeps the new value even when they fail.
  dFreq = freq;
  if (error.IsError() || !IsDirectionalPatternDataCorrect()) return 0;
  m_bDatBatch = true;
  // A header failure skips the sides and the final flush, because
  // MakeDirectionalPatternFileZagolovok has already flushed what it wrote.
  if (MakeDirectionalPatternFileZagolovok()) {
    if (bBorderMode)
      MakeAmpFazFromMemory();
    else
      ReadAmplitudaAndFazaEzMInit();
    AddSide(LOW_X);
    AddSide(HIGH_X);
    AddSide(LOW_Y);
    AddSide(HIGH_Y);
    // The text is written even when a side failed; the flush error is reported only when no
    // earlier error exists.
    if (!FlushDirectionalPatternFile() && !error.IsError()) error.PutErrorMessage(kAddFailed);
  }
  m_bDatBatch = false;
  return error.IsError() ? 0 : 1;
}

int CFieldIntegrated::MakeDirectionalPatternFile() {
  if (error.IsError() || !IsDirectionalPatternDataCorrect()) return 0;
  return ExportOneFile(dFreq);
}

int CFieldIntegrated::ExportToDirectionalPattern(CQorKVH_IndanParam& parm) {
  if (error.IsError()) return 0;
  indanParam = parm;
  return ExportToDirectionalPattern();
}

// Only the last extension is removed; a name whose only dot is its first character is kept whole.
std::string CFieldIntegrated::DirectionalPatternBase() const {
  std::string name = csDirectPatternFile.GetString();
  size_t dot = name.find_last_of('.');
  return (dot == std::string::npos || dot == 0) ? name : name.substr(0, dot);
}

std::vector<std::pair<int, CString>> CFieldIntegrated::DirectionalPatternFiles() const {
  // A single frequency keeps the configured name unchanged.
  if (nFreq <= 1) return {{0, csDirectPatternFile}};
  const std::string base = DirectionalPatternBase();
  // The fewest decimals (in MHz) that give every different frequency a name of its own.
  auto distinct = [&](int p) {
    std::set<std::string> texts;
    std::set<double> values(dFreqList, dFreqList + nFreq);
    for (double f : values) texts.insert((const char*)QorFormat("%.*lf", p, f / 1e6));
    return texts.size() == values.size();
  };
  // Frequencies of 1000 and 1000.25 MHz give the same text at 0 decimals and different texts at 1,
  // so the names end in 1000.0MHz.DAT and 1000.2MHz.DAT or 1000.3MHz.DAT.
  int p = 0;
  while (p < 6 && !distinct(p)) ++p;
  while (p < 20 && !distinct(p)) ++p;
  std::vector<std::pair<int, CString>> files;
  for (int k = 0; k < nFreq; ++k) {
    // The same frequency twice gives the same file; it is written once.
    if (std::find(dFreqList, dFreqList + k, dFreqList[k]) != dFreqList + k) continue;
    // Each name keeps the index of the first occurrence of its frequency, so
    // ExportToDirectionalPattern reads that frequency's block.
    files.emplace_back(k, QorFormat("%s_%.*lfMHz.DAT", base.c_str(), p, dFreqList[k] / 1e6));
  }
  return files;
}

// Returns nonzero on failure, including an error already present; with no field distribution to
// write it checks nothing and returns 0.
int CFieldIntegrated::CheckPatternTargets() {
  if (error.IsError() || !bFieldDistr) return error.IsError();
  for (const auto& file : DirectionalPatternFiles()) {
    std::string why;
    if (!QorUserFileWritable(file.second, &why)) {
      error.PutErrorMessage(QorFormat(kOpenFailed, (const char*)file.second, why.c_str()));
      break;
    }
  }
  return error.IsError();
}

int CFieldIntegrated::ExportToDirectionalPattern() {
  if (error.IsError()) return 0;
  // In border mode the values are already in memory, so no header is read from files.
  if (!bBorderMode) ReadParamFromFile();
  if (error.IsError()) return 0;
  SetDirectionalPatternParamDefault();
  if (nFreq <= 1) return ExportOneFile(dFreq);

  const double saved = dFreq;
  const std::string base = DirectionalPatternBase();
  for (const auto& file : DirectionalPatternFiles()) {
    // nFreqCurrent selects the block that MakeAmpFazFromMemory reads, and the file name is
    // switched for each frequency.
    nFreqCurrent = file.first;
    csDirectPatternFile = file.second;
    // The first failing frequency ends the loop; files already written stay.
    if (!ExportOneFile(dFreqList[file.first])) break;
  }
  // The frequency and index are restored, and the file name is set to the base with a ".DAT"
  // ending, whatever its ending was before.
  dFreq = saved;
  nFreqCurrent = 0;
  csDirectPatternFile = QorFormat("%s.DAT", base.c_str());
  return error.IsError() ? 0 : 1;
}
