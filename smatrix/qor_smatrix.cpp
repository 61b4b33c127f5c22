/*
 * Turns the port signals of one ".t" file into a single-frequency S-matrix column and files it
 * into a ".s" file. CQorSMatrix::ReadTFile makes two counting passes, one for the rows inside the
 * Tmin..Tmax window and one for the input count from the first data row, then allocates the arrays
 * and reads them in a third pass. MakeSmatrix then fits each pair of neighbouring rows to a sine,
 * averages the phasors, picks the single excited input and divides the column by that input's
 * incident phasor; Save writes it. Every step returns at once once bError is set, and
 * PutErrorMessage keeps only the first text. CQorTtoS runs the three calls in order and copies the
 * matrix's error into its own fields.
 */
#include "qor_smatrix.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tline.h"
#include "user_file.h"

namespace {

// Ten times the smallest normal double: the zero test of samples and of the excitation.
const double kEps = 2.2250738585072014e-307;
// Smallest normal single-precision value: a denominator below it gives no usable angle.
const double kFloatMin = 1.1754943508222875e-38;
// The fit keeps these rounded constants: stored matrices depend on them.
const double kTwoPi = 6.283185307178;
const double kPi = 3.141592653589;

using FilePtr = QorTFilePtr;

// Opens the ".t" file of a conversion; failing that, sets its error.
FilePtr openSignals(CQorSMatrix& m) {
  std::string reason;
  // The library may give a cause; the message carries it only when it is not empty.
  FilePtr f = QorOpenTFile(m.TFileName, &reason);
  if (!f) {
    CString s;
    if (reason.empty())
      s.Format("Can't open file {%s}", m.TFileName.GetString());
    else
      s.Format("Can't open file {%s}: %s", m.TFileName.GetString(), reason.c_str());
    m.PutErrorMessage(s);
  }
  return f;
}

// A pass that stopped early (the bound reached, a read error) would count or read only part of
// the file as if it were all of it. True when it did; the error is then set.
bool readStopped(CQorSMatrix& m, FILE* f) {
  // Only the stream's error flag is tested, so a pass that simply reached end of file returns
  // false and its count stands.
  if (!std::ferror(f)) return false;
  CString s;
  s.Format("Error when read file {%s}: %s", m.TFileName.GetString(), QorUserFileReadError(f).c_str());
  m.PutErrorMessage(s);
  return true;
}

// Unlike GetNumbersInLine, a line feed also counts as a blank here, so skip_blank walks past it
// and skip_number stops at it.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

}  // namespace

// ---------------------------------------------------------------- CQorSMatrix

CQorSMatrix::CQorSMatrix()
    : nLineInSMatrix(-1),
      pSmatrix(nullptr),
      pdTsignal(nullptr),
      pdTime(nullptr),
      errorMessage("No error"),
      Tmin(0),
      Tmax(0),
      dFreq(0),
      bError(0),
      nInput(0),
      nPoint(0) {}

CQorSMatrix::~CQorSMatrix() { ReleaseArrays(); }

// The pointers are nulled so that DeleteData, AllocTArray and the destructor can each call this
// again without a second delete, and so that NotReady and MakeSmatrix see the arrays as absent.
void CQorSMatrix::ReleaseArrays() {
  delete[] pSmatrix;
  delete[] pdTsignal;
  delete[] pdTime;
  pSmatrix = nullptr;
  pdTsignal = nullptr;
  pdTime = nullptr;
}

// Returns the object to its constructed state; nLineInSMatrix of -1 means no excited input has
// been chosen yet.
void CQorSMatrix::DeleteData() {
  sFileName = "";
  TFileName = "";
  warningMessage = "";
  errorMessage = "No error";
  Tmin = Tmax = dFreq = 0;
  bError = 0;
  ReleaseArrays();
  nInput = 0;
  nPoint = 0;
  nLineInSMatrix = -1;
}

void CQorSMatrix::PutErrorMessage(CString text) {
  // The first error is the one worth showing; later ones are its consequences.
  if (bError) return;
  bError = 1;
  errorMessage = text;
}

// The order is required: CalcNPoint and CalcNInput set the sizes AllocTArray needs, and ReadTArray
// fills what it allocated. For example tmin = tmax = 1e-9 stops at the first test, and each later
// step returns because bError is set.
void CQorSMatrix::ReadTFile(CString tFileName, double tmin, double tmax) {
  DeleteData();
  TFileName = tFileName;
  Tmin = tmin;
  Tmax = tmax;
  if (Tmin >= Tmax) {
    PutErrorMessage("Tmax <= Tmin");
    return;
  }
  if (TFileName.IsEmpty()) {
    PutErrorMessage("TFileName is NULL");
    return;
  }
  CalcNPoint();
  CalcNInput();
  AllocTArray();
  ReadTArray();
}

// On failure it returns -1 and sets bError. Callers test bError, not the value, because -1 could
// be a real time inside the window.
double CQorSMatrix::GetTime(const char* row) {
  int step;
  double t;
  if (std::sscanf(row, "%d%lg", &step, &t) != 2) {
    CString s;
    s.Format("Can't read time in file {%s}", TFileName.GetString());
    PutErrorMessage(s);
    return -1;
  }
  return t;
}

// Counts runs of non-blank characters up to the end or the first line feed. For example "1 0.5 1 2
// 3\n" gives 5.
int CQorSMatrix::GetNumbersInLine(const char* row) {
  int words = 0;
  bool inWord = false;
  for (const char* p = row; *p && *p != '\n'; ++p) {
    bool blank = *p == ' ' || *p == '\t';
    if (!blank && !inWord) ++words;
    inWord = !blank;
  }
  return words;
}

int CQorSMatrix::skip_blank(const char* text) {
  int i = 0;
  while (text[i] && isBlank(text[i])) ++i;
  return i;
}

int CQorSMatrix::skip_number(const char* text) {
  int i = 0;
  while (text[i] && !isBlank(text[i])) ++i;
  return i;
}

// First pass: it takes dFreq from the frequency header line and counts the data rows whose time
// lies in [Tmin, Tmax]. The 16 skipped characters are the length of that header tag.
void CQorSMatrix::CalcNPoint() {
  if (bError) return;
  CString s;
  FilePtr f = openSignals(*this);
  if (!f) return;
  std::string line;
  int count = 0;
  bool timeBroken = false;
  while (QorReadTLine(f.get(), line)) {
    if (QorTLineHas(line, "#QOR_GROTS_Freq ")) {
      dFreq = std::atof(line.c_str() + 16);
      continue;
    }
    if (!QorIsTDataRow(line)) continue;
    double t = -1;
    // After the first unreadable time the parse is not tried again. t stays -1, and the error
    // already set marks the whole read as failed.
    if (!timeBroken) {
      int step;
      if (std::sscanf(line.c_str(), "%d%lg", &step, &t) != 2) {
        s.Format("Can't read time in file {%s}", TFileName.GetString());
        PutErrorMessage(s);
        timeBroken = true;
        t = -1;
      }
    }
    if (Tmin <= t && t <= Tmax) ++count;
  }
  if (readStopped(*this, f.get())) return;
  nPoint = count;
  // nPoint is kept even when the count is too small, so the message and later checks can see it.
  if (count < 6) {
    s.Format("nPoint is %d ( <=5 ) ( Tmin=%lg; Tmax=%lg ) in file {%s}", count, Tmin, Tmax, TFileName.GetString());
    PutErrorMessage(s);
  }
}

// Only the first data row is examined. After the step and time words, each input takes three words
// (block, Up, Uo), so 8 words give (8 - 2) / 3 = 2 inputs.
void CQorSMatrix::CalcNInput() {
  if (bError) return;
  CString s;
  FilePtr f = openSignals(*this);
  if (!f) return;
  std::string line;
  while (QorReadTLine(f.get(), line)) {
    if (!QorIsTDataRow(line)) continue;
    int words = GetNumbersInLine(line.c_str());
    // Integer division drops leftover words: 9 or 10 words also give 2 inputs.
    nInput = (words - 2) / 3;
    if (words <= 4) {
      s.Format("Number of Input is %d ( < 1 ) in file {%s}", nInput, TFileName.GetString());
      PutErrorMessage(s);
    } else if (nInput > kMaxSInputs) {
      // An S-matrix holds at most this many inputs: more is refused before anything is allocated.
      s.Format("Number of Input is %d ( > %d ) in file {%s}", nInput, kMaxSInputs, TFileName.GetString());
      PutErrorMessage(s);
    }
    // The first data row decides; later rows are never checked against it.
    return;
  }
  if (readStopped(*this, f.get())) return;
  // Reaching here means the file has no data row at all, so the text reports zero points.
  s.Format("nPoint is %d ( <=5 ) ( Tmin=%lg; Tmax=%lg ) in file {%s}", 0, Tmin, Tmax, TFileName.GetString());
  PutErrorMessage(s);
}

void CQorSMatrix::AllocTArray() {
  if (bError) return;
  CString s;
  if (nPoint < 1) {
    s.Format("Init error nPoint < 1 in file {%s}", TFileName.GetString());
    PutErrorMessage(s);
    return;
  }
  if (nInput < 1) {
    s.Format("Init error nInput < 1 in file {%s}", TFileName.GetString());
    PutErrorMessage(s);
    return;
  }
  ReleaseArrays();
  // Each row holds two doubles per input, Up at offset 2*i and Uo at 2*i+1. The trailing ()
  // zero-fills all three arrays.
  pdTsignal = new double[(size_t)nPoint * nInput * 2]();
  pdTime = new double[(size_t)nPoint]();
  pSmatrix = new _complex[(size_t)nInput]();
}

// Returns the characters used, the leading blanks plus the number's word, so the caller can
// advance past it; -1 when no number can be read there.
int CQorSMatrix::readTsignalOne(double* value, const char* text) {
  int i = skip_blank(text);
  if (std::sscanf(text + i, "%lg", value) != 1) return -1;
  return i + skip_number(text + i);
}

// Skips the step and time words, then the block word of each input, and reads Up and Uo into the
// row's slots. Values read before a failure stay written.
int CQorSMatrix::readTsignal(double* cursor, const char* row) {
  const char* p = row;
  p += skip_blank(p);
  p += skip_number(p);  // step
  p += skip_blank(p);
  p += skip_number(p);  // time
  for (int i = 0; i < nInput; ++i) {
    p += skip_blank(p);
    p += skip_number(p);  // block
    int used = readTsignalOne(&cursor[2 * i], p);
    if (used < 0) return -1;
    p += used;
    used = readTsignalOne(&cursor[2 * i + 1], p);
    if (used < 0) return -1;
    p += used;
  }
  return 0;
}

// The tests run in a fixed order and only the first one that fails is reported. For example an
// input of -1 asks for nInput >= 1 instead of a bound on an index.
bool CQorSMatrix::NotReady(const char* step, bool column, int minPoints, int input, bool time) {
  CString s;
  const char* path = TFileName.GetString();
  if (column && !pSmatrix) {
    s.Format("%sInit error S-matrix pointer is NULL in file {%s}", step, path);
  } else if (nPoint < minPoints) {
    s.Format("%sInit error nPoint < %d in file {%s}", step, minPoints, path);
  } else if (input < 0 && nInput < 1) {
    s.Format("%sInit error nInput < 1 in file {%s}", step, path);
  } else if (input >= 0 && input >= nInput) {
    s.Format("%sInit error nInput < %d in file {%s}", step, input, path);
  } else if (!pdTsignal) {
    s.Format("%sInit error pdTsignal == NULL in file {%s}", step, path);
  } else if (time && !pdTime) {
    s.Format("%sInit error pdTime == NULL in file {%s}", step, path);
  }
  if (s.IsEmpty()) return false;
  PutErrorMessage(s);
  return true;
}

// Second pass: it keeps the in-window rows in file order until nPoint are stored. This relies on
// the same window selecting the same rows as CalcNPoint.
void CQorSMatrix::ReadTArray() {
  if (bError) return;
  if (NotReady("", false, 1, -1, true)) return;
  CString s;
  const char* path = TFileName.GetString();
  std::string reason;
  FilePtr f = QorOpenTFile(path, &reason);
  if (!f) {
    if (reason.empty())
      s.Format("Error when open file {%s}", path);
    else
      s.Format("Error when open file {%s}: %s", path, reason.c_str());
    PutErrorMessage(s);
    return;
  }
  std::string line;
  int stored = 0;
  while (stored < nPoint && QorReadTLine(f.get(), line)) {
    if (!QorIsTDataRow(line)) continue;
    double t = GetTime(line.c_str());
    if (bError) return;
    if (t < Tmin || t > Tmax) continue;
    pdTime[stored] = t;
    // pdTime[stored] is written first; on a parse failure stored does not advance, and the
    // shortfall below is reported as an error.
    if (readTsignal(&pdTsignal[(size_t)stored * nInput * 2], line.c_str())) break;
    ++stored;
  }
  // The stream's error flag tells a failed read apart from a file that simply ran out of matching
  // rows.
  if (stored < nPoint && readStopped(*this, f.get())) return;
  if (stored < nPoint) {
    s.Format("Error when read file {%s}", path);
    PutErrorMessage(s);
  }
}

// Fits u = m*sin(w*t + phi) through two samples. Requiring u2*sin(w*t1+phi) = u1*sin(w*t2+phi)
// gives a*cos(phi) + b*sin(phi) = 0, so tan(phi) = -a/b. It returns 1 when the pair is counted and
// 0 when the pair is skipped.
int CQorSMatrix::TtoSOneInputOnePoint(_complex& sum, double u1, double t1, double u2, double t2) {
  // Two zero samples are counted but add nothing, which lowers the average. MakeSmatrix warns
  // about exactly these pairs.
  if (std::fabs(u1) < kEps && std::fabs(u2) < kEps) return 1;
  double w = kTwoPi * dFreq;
  double s1 = std::sin(w * t1), c1 = std::cos(w * t1);
  double s2 = std::sin(w * t2), c2 = std::cos(w * t2);
  double a = s1 * u2 - s2 * u1;
  double b = c1 * u2 - c2 * u1;
  if (std::fabs(a) < kEps && std::fabs(b) < kEps) return 0;
  // When |b| is tiny but |a| is not, -a/b is too large to give a usable angle, so the pair is
  // skipped.
  if (std::fabs(a) >= kEps && std::fabs(b) <= std::fabs(a) && std::fabs(b) < kFloatMin) return 0;
  double phi = std::atan(-a / b);
  double S1 = std::sin(w * t1 + phi), S2 = std::sin(w * t2 + phi);
  if (std::fabs(S1) < kEps && std::fabs(S2) < kEps) return 0;
  // The amplitude comes from the sample with the larger |sin|, which keeps the division away from
  // a near-zero denominator.
  double m = (std::fabs(S1) > std::fabs(S2) && std::fabs(S1) >= kEps) ? u1 / S1 : u2 / S2;
  // A negative amplitude is turned positive by shifting the phase half a turn, so every phasor
  // added has m >= 0.
  if (m < 0) {
    phi -= kPi;
    m = -m;
  }
  sum.x += m * std::cos(phi);
  sum.y += m * std::sin(phi);
  return 1;
}

// Walks the nPoint - 1 neighbouring row pairs. The sample index is (row * nInput + i) * 2 + wave.
// It returns a zero phasor when no pair was counted.
_complex CQorSMatrix::AveragePhasor(int i, int wave, int* counted) {
  _complex sum{0, 0};
  int n = 0;
  for (int r = 0; r + 1 < nPoint; ++r) {
    double u1 = pdTsignal[((size_t)r * nInput + i) * 2 + wave];
    double u2 = pdTsignal[((size_t)(r + 1) * nInput + i) * 2 + wave];
    n += TtoSOneInputOnePoint(sum, u1, pdTime[r], u2, pdTime[r + 1]);
  }
  *counted = n;
  if (n > 0) {
    sum.x /= n;
    sum.y /= n;
  }
  return sum;
}

// Uses wave 1 (Uo), so pSmatrix[i] holds the unnormalised outgoing phasor until MakeSmatrix
// divides it.
void CQorSMatrix::TtoSOneInput(int i) {
  if (bError) return;
  if (NotReady("TtoSOne: ", true, 2, i, true)) return;
  CString s;
  const char* path = TFileName.GetString();
  int counted;
  _complex v = AveragePhasor(i, 1, &counted);
  if (counted == 0) {
    s.Format("TtoSOne: input %d in file {%s}", i, path);
    PutErrorMessage(s);
    return;
  }
  pSmatrix[i] = v;
}

void CQorSMatrix::TtoS() {
  if (bError) return;
  if (NotReady("TtoS: ", true, 1, -1, true)) return;
  for (int i = 0; i < nInput && !bError; ++i) TtoSOneInput(i);
}

// An input counts as excited when any of its Up samples (wave 0) exceeds kEps in magnitude.
int CQorSMatrix::IsInputExcite(int i) {
  if (bError) return 0;
  if (NotReady("IsInputExcite: ", false, 1, i, false)) return 0;
  for (int r = 0; r < nPoint; ++r) {
    if (std::fabs(pdTsignal[((size_t)r * nInput + i) * 2]) > kEps) return 1;
  }
  return 0;
}

// Exactly one excited input is allowed. A second one, or none at all, is an error, and
// nLineInSMatrix keeps the first one found.
void CQorSMatrix::SetnLineInSMatrix() {
  if (bError) return;
  if (NotReady("SetnLineInSMatrix: ", true, 1, -1, true)) return;
  CString s;
  const char* path = TFileName.GetString();
  nLineInSMatrix = -1;
  for (int i = 0; i < nInput; ++i) {
    int excited = IsInputExcite(i);
    if (bError) return;
    if (!excited) continue;
    if (nLineInSMatrix >= 0) {
      s.Format("Not one is exited of inputs in file {%s}", path);
      PutErrorMessage(s);
      return;
    }
    nLineInSMatrix = i;
  }
  if (nLineInSMatrix < 0) {
    s.Format("There are no exited inputs in file {%s}", path);
    PutErrorMessage(s);
  }
}

void CQorSMatrix::MakeSmatrix() {
  if (bError) return;
  CString s;
  const char* path = TFileName.GetString();
  if (nInput < 1) {
    s.Format("Init error nInput < 1 in file {%s}", path);
    PutErrorMessage(s);
    return;
  }
  // The array is normally allocated by AllocTArray already. Every entry is then set to
  // S_NOT_COMPUTED before TtoS overwrites it.
  if (!pSmatrix) pSmatrix = new _complex[(size_t)nInput];
  for (int i = 0; i < nInput; ++i) pSmatrix[i] = _complex{S_NOT_COMPUTED, S_NOT_COMPUTED};
  nLineInSMatrix = -1;
  TtoS();
  SetnLineInSMatrix();
  if (bError) return;

  const int j = nLineInSMatrix;
  int counted = 0;
  _complex a{0, 0};
  if (nPoint >= 2) a = AveragePhasor(j, 0, &counted);
  // An incident phasor with squared magnitude at or below 1e-24, or with no counted pair, cannot
  // divide the column.
  if (nPoint < 2 || counted == 0 || a.x * a.x + a.y * a.y <= 1e-24) {
    s.Format("No incident wave (Up) of the excited input %d in the window Tmin=%lg; Tmax=%lg in file {%s}", j + 1,
             Tmin, Tmax, path);
    PutErrorMessage(s);
    return;
  }
  // Division is skipped when the incident phasor is within 1e-3 of 1, for example (1.0005, 0).
  if ((a.x - 1) * (a.x - 1) + a.y * a.y >= 1e-6) {
    double d = a.x * a.x + a.y * a.y;
    for (int i = 0; i < nInput; ++i) {
      _complex v = pSmatrix[i];
      // Computes v / a as v * conj(a) / |a|^2. For example a = (2, 0) halves every entry.
      pSmatrix[i] = _complex{(v.x * a.x + v.y * a.y) / d, (v.y * a.x - v.x * a.y) / d};
    }
  }

  // Rows before the wave arrives enter the average as zero phasors: say so.
  int worst = -1, worstCount = 0, inputsWithZeros = 0;
  for (int i = 0; i < nInput; ++i) {
    int count = 0;
    for (int r = 0; r + 1 < nPoint; ++r) {
      const double* row = &pdTsignal[(size_t)r * nInput * 2];
      const double* next = &pdTsignal[(size_t)(r + 1) * nInput * 2];
      // Zero pairs are counted in Uo for every input, and also in Up for the excited input, so
      // that input can score up to twice per row pair.
      if (std::fabs(row[2 * i + 1]) < kEps && std::fabs(next[2 * i + 1]) < kEps) ++count;
      if (i == j && std::fabs(row[2 * i]) < kEps && std::fabs(next[2 * i]) < kEps) ++count;
    }
    if (count > 0) ++inputsWithZeros;
    if (count > worstCount) {
      worstCount = count;
      worst = i;
    }
  }
  if (worstCount > 0) {
    warningMessage.Format(
        "the SMATRIX window Tmin=%lg; Tmax=%lg of file {%s} contains pairs of zero samples (the wave has not come "
        "yet): %d of %d pairs at input %d (inputs with such pairs: %d). They enter the average as 0 and decrease "
        "|S|; if this is not meant, move Tmin of SMATRIX to the steady state",
        Tmin, Tmax, path, worstCount, nPoint - 1, worst + 1, inputsWithZeros);
  }

  // This runs after the division, so a non-finite value here comes from the signals or from the
  // incident phasor.
  for (int i = 0; i < nInput; ++i) {
    if (!std::isfinite(pSmatrix[i].x) || !std::isfinite(pSmatrix[i].y)) {
      s.Format("S of input %d is not a number (NaN or Inf: the field of the calculation diverged) in file {%s}",
               i + 1, path);
      PutErrorMessage(s);
      return;
    }
  }
}

void CQorSMatrix::Save(CString sFile, double frequency) {
  if (bError) return;
  sFileName = sFile;
  const char* tpath = TFileName.GetString();
  // The relative tolerance is 1e-5. For example dFreq = 1e9 with frequency = 1.00002e9 adds the
  // warning, while 1.000005e9 does not.
  if (dFreq > 0 && std::fabs(frequency - dFreq) > 1e-5 * dFreq) {
    CString w;
    w.Format(
        "S of file {%s} is calculated at FREQ = %lg Hz of the .t, but is written under the frequency %lg Hz (the X "
        "value of the row); if X is a frequency, put the FREQ of the task there",
        tpath, dFreq, frequency);
    if (!warningMessage.IsEmpty()) warningMessage += "; ";
    warningMessage += w;
  }
  // From here on dFreq holds the frequency the column is filed under, not the one read from the
  // file.
  dFreq = frequency;
  CString s;
  if (!pSmatrix) {
    s.Format("Save: Init error S-matrix pointer is NULL in file {%s}", tpath);
  } else if (nInput < 1) {
    s.Format("Save: Init error nInput < 1 in file {%s}", tpath);
  } else if (nLineInSMatrix < 0) {
    s.Format("Save: Init error nLineInSMatrix < 0 in file {%s}", tpath);
  }
  if (!s.IsEmpty()) {
    PutErrorMessage(s);
    return;
  }
  std::string path(sFileName.GetString());
  // Clearing first makes the cause read after a failure belong to this call only.
  QorSMatrixClearLastError();
  // The column number passed is 1-based, so excited input 0 becomes column 1.
  if (save_S_matrix_element(nLineInSMatrix + 1, path.c_str(), pSmatrix, frequency, nInput) != 0) {
    // The library's cause (a symbolic link refused, a file that is no S-matrix file) follows.
    const std::string cause = QorSMatrixLastError();
    if (cause.empty())
      s.Format("Save: error when save to %s from file {%s}", path.c_str(), tpath);
    else
      s.Format("Save: error when save to %s from file {%s}: %s", path.c_str(), tpath, cause.c_str());
    PutErrorMessage(s);
  }
}

// ---------------------------------------------------------------- CQorTtoS

CQorTtoS::CQorTtoS() : errorMessage("No error"), Tmin(0), Tmax(0), dFreq(0), bError(0) {}

CQorTtoS::~CQorTtoS() { DeleteData(); }

void CQorTtoS::DeleteData() {
  sFileName = "";
  TFileName = "";
  errorMessage = "No error";
  Tmin = Tmax = dFreq = 0;
  bError = 0;
  matrix.DeleteData();
}

// Once an error is taken it sticks; only DeleteData or the parameterless TtoS clears it.
bool CQorTtoS::TakeError() {
  if (bError) return true;
  if (!matrix.IsError()) return false;
  bError = 1;
  errorMessage = matrix.GetErrorMessage();
  return true;
}

void CQorTtoS::TtoS(CString tFileName, CString sFile, double tmin, double tmax, double frequency) {
  DeleteData();
  TFileName = tFileName;
  sFileName = sFile;
  Tmin = tmin;
  Tmax = tmax;
  dFreq = frequency;
  TtoS();
}

void CQorTtoS::TtoS() {
  // Only this object's error is cleared here; matrix.ReadTFile resets the matrix's own state.
  bError = 0;
  errorMessage = "No error";
  MakeSmatrixFromFileT();
  SaveSmatrixToFileS();
}

void CQorTtoS::MakeSmatrixFromFileT() {
  if (bError) return;
  matrix.ReadTFile(TFileName, Tmin, Tmax);
  // A failed read stops before MakeSmatrix, which would otherwise act on empty arrays.
  if (TakeError()) return;
  matrix.MakeSmatrix();
  TakeError();
}

void CQorTtoS::SaveSmatrixToFileS() {
  if (bError) return;
  matrix.Save(sFileName, dFreq);
  TakeError();
}
