/*
 * Accumulates, for every node of a grid, the sine and cosine integrals of a time-domain field over
 * the window [dTmin, dTmax], either in the ".SIN"/".COS" files or in the prSin/prCos arrays. The
 * setters and InitAllFile prepare the object, then Integrate runs once per time step: it opens the
 * window at the first step inside it, adds each later step, and at the first step at or past dTmax
 * writes amplitude, phase and pattern files as one set. In memory the arrays hold the whole grid,
 * or in border mode only a frame three nodes thick around the emitter box, with one block of slots
 * per frequency of a list.
 */
#include "field_integrator.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "replace_file.h"
#include "task_values.h"

namespace {

// pi as the kernels' phases are computed with it.
const double kPi = 3.141592653589;
// The "unset" mark of the emitter box: the negated largest single-precision value.
const double kUnset = -3.4028234663852886e38;

}  // namespace

double QorAvailablePhysicalMemory() {
  FILE* f = std::fopen("/proc/meminfo", "r");
  if (!f) return -1;
  char line[256];
  double kb = -1;
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, "MemAvailable:", 13) == 0) {
      kb = std::strtod(line + 13, nullptr);
      break;
    }
  std::fclose(f);
  // MemAvailable is given in kB, so it is scaled to bytes; a missing line leaves -1.
  return kb < 0 ? -1 : kb * 1024.0;
}

// DeleteData resets neither nNodeStep nor dFreqList, so both are set here.
CFieldIntegrated::CFieldIntegrated() : nNodeStep(2) {
  std::memset(dFreqList, 0, sizeof dFreqList);
  DeleteData();
}

CFieldIntegrated::~CFieldIntegrated() {}

CFieldIntegrated::CFieldIntegrated(const CFieldIntegrated& other) : nNodeStep(other.nNodeStep) {
  std::memset(dFreqList, 0, sizeof dFreqList);
  DeleteData();
  CopySettings(other);
}

CFieldIntegrated& CFieldIntegrated::operator=(const CFieldIntegrated& other) {
  if (this == &other) return *this;
  DeleteData();
  CopySettings(other);
  return *this;
}

void CFieldIntegrated::CopySettings(const CFieldIntegrated& o) {
  nX = o.nX;
  nY = o.nY;
  dDeltaT = o.dDeltaT;
  dFreq = o.dFreq;
  dTmin = o.dTmin;
  dTmax = o.dTmax;
  dDirPatXmin = o.dDirPatXmin;
  dDirPatXmax = o.dDirPatXmax;
  dDirPatYmin = o.dDirPatYmin;
  dDirPatYmax = o.dDirPatYmax;
  csDirectPatternFile = o.csDirectPatternFile;
  csSinFile = o.csSinFile;
  csCosFile = o.csCosFile;
  csFazFile = o.csFazFile;
  csAmpFile = o.csAmpFile;
  indanParam = o.indanParam;
  error = o.error;
  bFieldDistr = o.bFieldDistr;
  bInMemory = o.bInMemory;
  bIntegrating = o.bIntegrating;
  // The integrals are copied only for an in-memory grid larger than 1 by 1 whose arrays are both
  // filled; otherwise the copy keeps the empty arrays left by DeleteData.
  if (nX > 1 && nY > 1 && bInMemory && !o.prSin.empty() && !o.prCos.empty()) {
    prSin = o.prSin;
    prCos = o.prCos;
  }
}

void CFieldIntegrated::DeleteData() {
  // Swapping with an empty vector releases the memory, which clear would keep.
  std::vector<double>().swap(prSin);
  std::vector<double>().swap(prCos);
  std::vector<double>().swap(prAmp);
  std::vector<double>().swap(prFaza);
  bInMemory = bIntegrating = bFieldDistr = 0;
  nEmitterRow = nX = nY = 0;
  nTLast = 0;
  dDeltaT = dTimeLast = dDelta = dXmin = dYmin = 0;
  nFreq = nFreqCurrent = 0;
  bBorderMode = 0;
  nBorderI0 = nBorderI1 = nBorderJ0 = nBorderJ1 = nBorderWidth = nBorderMidRows = 0;
  nBorderSlots = 0;
  dFreq = dTmin = dTmax = 0;
  // The unset mark makes BorderGeometry fall back to its default side for each box side not set
  // later.
  dDirPatXmin = dDirPatXmax = dDirPatYmin = dDirPatYmax = kUnset;
  csDirectPatternFile = csSinFile = csCosFile = csFazFile = csAmpFile = "";
  m_integrals.clear();
  m_sDatText.clear();
  error.Clear();
}

void CFieldIntegrated::SetFile(CString name) {
  // Everything is reset here, so SetFile comes before the other setters; in particular
  // SetIntegrateInMemory must follow it, since bInMemory is cleared.
  DeleteData();
  if (name.GetLength() < 1) {
    error.PutErrorMessage("Bad file name, lenght < 1");
    return;
  }
  csSinFile = name + ".SIN";
  csCosFile = name + ".COS";
  csFazFile = name + ".FAZ";
  csAmpFile = name + ".AMP";
  // For name "run" the files are run.SIN, run.COS, run.FAZ, run.AMP and run.DAT.
  csDirectPatternFile = name + ".DAT";
  bFieldDistr = 1;
}

void CFieldIntegrated::SetFile(char* name) { SetFile(QorFormat("%s", name ? name : "")); }

void CFieldIntegrated::SetFile(CString name, int x, int y) {
  SetFile(name);
  // Right after SetFile bInMemory is 0, so InitArrayForIntegrate allocates nothing on this path.
  SetnXnY(x, y);
}

int CFieldIntegrated::IsFullPath() const { return !csAmpFile.IsEmpty() && QorIsFullPath(csAmpFile) ? 1 : 0; }

void CFieldIntegrated::AddPath(CString folder) {
  if (csAmpFile.IsEmpty() || IsFullPath()) return;
  // The folder is joined only to relative names, judged by the ".AMP" name.
  for (CString* s : {&csDirectPatternFile, &csSinFile, &csCosFile, &csFazFile, &csAmpFile}) *s = QorJoinPath(folder, *s);
}

void CFieldIntegrated::SetDirectionalPatternBox(double xmin, double xmax, double ymin, double ymax) {
  dDirPatXmin = xmin;
  dDirPatXmax = xmax;
  dDirPatYmin = ymin;
  dDirPatYmax = ymax;
}

void CFieldIntegrated::SetnX(int n) {
  // A size below 1 is recorded as an error and the previous value stays.
  if (n < 1)
    error.PutErrorMessage("Bad nX < 1");
  else
    nX = n;
}

void CFieldIntegrated::SetnY(int n) {
  if (n < 1)
    error.PutErrorMessage("Bad nY < 1");
  else
    nY = n;
}

void CFieldIntegrated::SetnXnY(int x, int y) {
  SetnX(x);
  SetnY(y);
  InitArrayForIntegrate();
}

int CFieldIntegrated::InitAllFile(int x, int y, double delta, double xmin, double ymin, CQorKVH_IndanParam& param,
                                  double dT) {
  if (error.IsError()) return error.IsError();
  if (!bFieldDistr) return 0;
  dDeltaT = dT;
  dTimeLast = 0;
  bIntegrating = 0;
  nTLast = 0;
  dDelta = delta;
  dXmin = xmin;
  dYmin = ymin;
  indanParam = param;
  SetnX(x);
  SetnY(y);
  InitArrayForIntegrate();
  InitFiles({csSinFile, csCosFile});
  return error.IsError();
}

void CFieldIntegrated::SetFreqList(CString list, double unitFactor) {
  nFreq = 0;
  const char* text = list.GetString();
  size_t length = std::strlen(text);
  if (length == 0 || length > 2047) return;
  while (nFreq < 99) {
    double value;
    int used = 0;
    // %n reports the characters consumed, so the next scan starts after this number; "1 2.5" with
    // unitFactor 1e9 gives 1e9 and 2.5e9, nFreq 2, and the first text that is not a number ends
    // the list.
    if (std::sscanf(text, "%lg%n", &value, &used) != 1) break;
    dFreqList[nFreq++] = value * unitFactor;
    text += used;
  }
}

void CFieldIntegrated::SetBorderModeIfNeeded(double availableBytes) {
  bBorderMode = 0;
  const char* force = std::getenv("QOR_FORCE_BORDER");
  // A list of more than one frequency always selects border mode, so InitArrayForIntegrate and
  // Integrate can take each frequency's block at k * nBorderSlots.
  if ((force && force[0] == '1') || nFreq > 1) {
    bBorderMode = 1;
  } else {
    // Sine and cosine integrals plus amplitude and phase: 32 bytes a node.
    double limit = availableBytes >= 0 ? 0.25 * availableBytes : 2.5e8;
    // With memory unknown the limit is 2.5e8 bytes: a 4000 by 4000 grid needs 32 * 1.6e7 = 5.12e8
    // bytes and goes to border mode.
    if (nX >= 32 && nY >= 32 && 32.0 * nX * nY > limit) bBorderMode = 1;
  }
  if (bBorderMode) BorderGeometry();
}

void CFieldIntegrated::BorderGeometry() {
  const double d = dDelta;
  // An unset side lies ten cells inside the grid edge; any value below 0.9 * kUnset counts as
  // unset.
  double xlo = dDirPatXmin < 0.9 * kUnset ? dXmin + 10 * d : dDirPatXmin;
  double xhi = dDirPatXmax < 0.9 * kUnset ? dXmin + (nX - 10) * d : dDirPatXmax;
  double ylo = dDirPatYmin < 0.9 * kUnset ? dYmin + 10 * d : dDirPatYmin;
  double yhi = dDirPatYmax < 0.9 * kUnset ? dYmin + (nY - 10) * d : dDirPatYmax;
  // Each side is rounded to its nearest node and moved one node outward, then clamped to the grid.
  // With dXmin 0, d 0.01, nX 100 and the box unset, xlo 0.1 gives I0 = 10 - 1 = 9 and xhi 0.9
  // gives I1 = 90 + 1 = 91.
  nBorderI0 = (int)std::trunc((xlo - dXmin) / d + 0.5) - 1;
  if (nBorderI0 < 0) nBorderI0 = 0;
  nBorderI1 = (int)std::trunc((xhi - dXmin) / d + 0.5) + 1;
  if (nBorderI1 >= nX) nBorderI1 = nX - 1;
  nBorderJ0 = (int)std::trunc((ylo - dYmin) / d + 0.5) - 1;
  if (nBorderJ0 < 0) nBorderJ0 = 0;
  nBorderJ1 = (int)std::trunc((yhi - dYmin) / d + 0.5) + 1;
  if (nBorderJ1 >= nY) nBorderJ1 = nY - 1;
  nBorderWidth = nBorderI1 - nBorderI0 + 1;
  nBorderMidRows = nBorderJ1 - nBorderJ0 - 4 > 0 ? nBorderJ1 - nBorderJ0 - 4 : 0;
  // With I0 = J0 = 9 and I1 = J1 = 91: width 83, nBorderMidRows 78, slots 6 * (83 + 78) = 966.
  nBorderSlots = 6LL * (nBorderWidth + nBorderMidRows);
}

long long CFieldIntegrated::BorderSlot(int i, int j) const {
  if (!bBorderMode) return (long long)j * nX + i;
  const int I0 = nBorderI0, I1 = nBorderI1, J0 = nBorderJ0, J1 = nBorderJ1;
  const long long W = nBorderWidth, H = nBorderMidRows;
  if (i < I0 || i > I1 || j < J0 || j > J1) return -1;
  // Slots run through the three top rows, then the three bottom rows (3W to 6W), then three left
  // columns of each middle row, then the right ones. With the numbers above, node (10, 50) gets
  // 498 + 3 * 38 + 1 = 613.
  if (j <= J0 + 2) return W * (j - J0) + (i - I0);
  if (j >= J1 - 2) return W * (j - J1 + 5) + (i - I0);
  if (i <= I0 + 2) return 6 * W + 3LL * (j - J0 - 3) + (i - I0);
  if (i >= I1 - 2) return 6 * W + 3 * H + 3LL * (j - J0 - 3) + (i - I1 + 2);
  return -1;
}

void CFieldIntegrated::InitArrayForIntegrate() {
  if (error.IsError() || !bFieldDistr || !bInMemory || nX <= 0 || nY <= 0) return;
  std::vector<double>().swap(prSin);
  std::vector<double>().swap(prCos);
  SetBorderModeIfNeeded(QorAvailablePhysicalMemory());
  // L is the slot count of one frequency; a list multiplies it by nFreq.
  long long L = bBorderMode ? nBorderSlots : (long long)nX * nY;
  long long n = nFreq > 1 ? L * nFreq : L;
  prCos.assign((size_t)n, 0.0);
  prSin.assign((size_t)n, 0.0);
}

int CFieldIntegrated::Integrate(double t, int nT, double* values) {
  if (error.IsError() || !bFieldDistr) return error.IsError();
  dTimeLast = t;
  nTLast = nT;
  if (!bIntegrating) {
    // The first step with dTmin <= t <= dTmax opens the window and is integrated.
    if (!(dTmin <= t && t <= dTmax)) return 0;
    bIntegrating = 1;
  } else if (t >= dTmax) {
    bIntegrating = 0;
    // The pattern sources are made from the amplitude and phase in hand and the whole set is
    // put in place at the end: a file that cannot be written leaves the set of the last run.
    m_bHoldSet = true;
    MakeFileAmplitudeAndFaza();
    MakeFileAmplitudeAndFazaFromMemory();
    ExportToDirectionalPattern();
    m_bHoldSet = false;
    PutSetInPlace();
    return error.IsError();
  }
  // Phases refer to the kernel's time origin, not to the start of the window.
  const double arg = 2 * t * kPi * dFreq;
  if (!bInMemory) {
    Integrate(csCosFile, values, std::cos(arg));
    Integrate(csSinFile, values, std::sin(arg));
  } else if (nFreq < 2) {
    IntegrateInMemory(values, std::cos(arg), std::sin(arg));
  } else {
    for (int k = 0; k < nFreq; ++k) {
      const double a = 2 * t * kPi * dFreqList[k];
      IntegrateInMemoryOneFreq(values, std::cos(a), std::sin(a), k * nBorderSlots);
    }
  }
  return error.IsError();
}

void CFieldIntegrated::IntegrateInMemory(double* values, double c, double s) {
  if (error.IsError() || !bFieldDistr || !bInMemory) return;
  if (prSin.empty() || prCos.empty()) {
    error.PutErrorMessage("Isn't initial prSin or prCos Array for Field Integrate");
    return;
  }
  if (bBorderMode) {
    IntegrateInMemoryOneFreq(values, c, s, 0);
    return;
  }
  const long long n = (long long)nX * nY;
  for (long long q = 0; q < n; ++q) {
    // Node q's value is values[nNodeStep * q]; with the default step 2 every other double is read.
    const double v = values[nNodeStep * q];
    prCos[q] += v * c * dDeltaT;
    prSin[q] += v * s * dDeltaT;
  }
}

void CFieldIntegrated::IntegrateInMemoryOneFreq(double* values, double c, double s, long long offset) {
  // Only border-mode arrays are filled here; otherwise nothing is added and no error is set.
  if (!bInMemory || prSin.empty() || prCos.empty() || !bBorderMode) return;
  for (int j = nBorderJ0; j <= nBorderJ1; ++j) {
    const bool fullRow = j <= nBorderJ0 + 2 || j >= nBorderJ1 - 2;
    for (int i = nBorderI0; i <= nBorderI1; ++i) {
      // Middle rows keep only three columns on each side.
      if (!fullRow && i == nBorderI0 + 3 && nBorderI1 - 2 > i) i = nBorderI1 - 2;
      const long long q = BorderSlot(i, j);
      if (q < 0) continue;
      // The field is read by the node's index in the whole grid, not by its slot.
      const double v = values[nNodeStep * ((long long)j * nX + i)];
      prCos[offset + q] += v * c * dDeltaT;
      prSin[offset + q] += v * s * dDeltaT;
    }
  }
}
