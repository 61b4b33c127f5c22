/*
 * Parses the "#PARM" lines of a step one at a time, scaling each numeric value by the unit factor
 * in force when its line is read, and then validates the whole section and sets the grid. Read
 * sends each line, by its leading keyword, to one Read* method. Each value that parses records a
 * bit in m_nSeen, and a unit line is refused once a value it would scale has been read.
 * IsCorrectly, called after the section, checks the required keys and ranges, then snaps the X and
 * Y maxima to whole steps of Delta and stores the node counts. The Calc* helpers then number grid
 * nodes row by row from (Xmin, Ymin), with X running fastest.
 */
#include "indan_param.h"

#include <cmath>
#include <cstring>

#include "task_values.h"

namespace {

const double kLightSpeed = 299792458.0;
const double kDtPerDelta = 2.358654336633344e-9;  // time step of the grid per metre of Delta
// Default for DELTA_T_MECHANICAL when the key is absent; it is the largest finite float.
const double kFloatMax = 3.4028234663852886e+38;
// Angle factor stored for ANGLE_UNIT gradus; radian stores 1.
const double kDegree = 0.01745329251993889;

// One bit per numeric key, set only when its value parsed. The unit readers test groups of these
// bits by literal masks, e.g. 0x9f for all the lengths and 0x120 for TIME and DELTA_T_MECHANICAL,
// so renumbering a bit means changing those masks too.
enum : unsigned {
  SEEN_XMIN = 0x1,
  SEEN_XMAX = 0x2,
  SEEN_YMIN = 0x4,
  SEEN_YMAX = 0x8,
  SEEN_DELTA = 0x10,
  SEEN_TIME = 0x20,
  SEEN_FREQ = 0x40,
  SEEN_HEIGHT = 0x80,
  SEEN_DTMECH = 0x100
};

// True when line begins with the whole key, trailing blank included. The blank is what keeps
// "DELTA " from matching a "DELTA_T_MECHANICAL" line and "FREQ " from matching a "FREQ_UNIT" line.
bool Starts(const char* line, const char* key) { return std::strncmp(line, key, std::strlen(key)) == 0; }

// A node count worked out in doubles; one that does not fit a 32-bit count with room for the
// index after the last node becomes -1, which the grid check turns into its "very long X-size"
// (or Y) message instead of an overflow.
int NodeCount(double n) { return n >= 0 && n < 2147483647.0 ? (int)n : -1; }

}  // namespace

// Every field gets its default through DeleteData, so a new object and a cleared one start alike:
// millimetres, GHz, seconds, radians, Tl and m3.
CQorKVH_IndanParam::CQorKVH_IndanParam() { DeleteData(); }

// Puts the expression evaluator back in mode 1, the mode ReadAngleUnit sets for radian, so an
// ANGLE_UNIT gradus does not outlive this object.
CQorKVH_IndanParam::~CQorKVH_IndanParam() { expr_set_angle(1); }

void CQorKVH_IndanParam::DeleteData() {
  m_error.Clear();
  m_csFreqUnit = "GHz";
  m_dFreqFactor = 1e9;
  m_csLongUnit = "mm";
  m_dLongFactor = 0.001;
  m_csTimeUnit = "s";
  m_dTimeFactor = 1;
  m_csAngleUnit = "radian";
  m_dAngleFactor = 1;
  m_csBUnit = "Tl";
  m_dBFactor = 1;
  m_csNUnit = "m3";
  m_dNFactor = 1;
  m_dDelta = m_dFreq = m_dHeight = m_dT = 0;
  m_dXmin = m_dXmax = m_dYmin = m_dYmax = 0;
  m_dTmin = m_dTmax = 0;
  // Zero node counts mean the grid is not set yet; IsCorrectly computes them from the box and
  // Delta.
  m_nX = m_nY = 0;
  m_dXmaxWritten = m_dYmaxWritten = 0;
  m_nSeen = 0;
  m_dDeltaTMechanical = kFloatMax;
  // Resets the evaluator to radians so that it agrees with the angle factor of 1 stored above.
  expr_set_angle(1);
}

void CQorKVH_IndanParam::Read(CString& line, CQorLibError& error) {
  // Once an error is set, later lines are ignored, so only the first error of the section is
  // reported.
  if (error.IsError()) return;
  struct Key {
    const char* key;
    void (CQorKVH_IndanParam::*reader)(CString&);
  };
  // The first matching entry wins. Every key ends in a blank, so no key is a prefix of another and
  // the order of entries does not change which one matches.
  static const Key keys[] = {{"LONG_UNIT ", &CQorKVH_IndanParam::ReadLongUnit},
                             {"TIME_UNIT ", &CQorKVH_IndanParam::ReadTimeUnit},
                             {"ANGLE_UNIT ", &CQorKVH_IndanParam::ReadAngleUnit},
                             {"FREQ_UNIT ", &CQorKVH_IndanParam::ReadFreqUnit},
                             {"DELTA ", &CQorKVH_IndanParam::ReadDelta},
                             {"FREQ ", &CQorKVH_IndanParam::ReadFreq},
                             {"TIME ", &CQorKVH_IndanParam::ReadTime},
                             {"X_MIN ", &CQorKVH_IndanParam::ReadXmin},
                             {"X_MAX ", &CQorKVH_IndanParam::ReadXmax},
                             {"Y_MIN ", &CQorKVH_IndanParam::ReadYmin},
                             {"Y_MAX ", &CQorKVH_IndanParam::ReadYmax},
                             {"HEIGHT ", &CQorKVH_IndanParam::ReadHeight},
                             {"DELTA_T_MECHANICAL ", &CQorKVH_IndanParam::ReadDeltaTMechanical},
                             {"B_UNIT ", &CQorKVH_IndanParam::ReadBUnit},
                             {"N_UNIT ", &CQorKVH_IndanParam::ReadNUnit}};
  bool known = false;
  for (const Key& k : keys)
    if (Starts(line, k.key)) {
      (this->*k.reader)(line);
      known = true;
      break;
    }
  if (!known) m_error.PutErrorMessage(QorFormat("Unknown keyword {%s}", (const char*)line));
  // The caller's error always receives this object's error state, so it reflects the line just
  // read as well as any earlier failure.
  error = m_error;
}

int CQorKVH_IndanParam::ReadParam(CString& line, const char*& text, double factor, double& value) {
  return QorReadLineParam(m_error, line, text, factor, value);
}

int CQorKVH_IndanParam::ReadValue(CString& line, const char* key, double factor, double& value) {
  if (m_error.IsError()) return -1;
  // The value text starts right after the key and its blank.
  const char* text = (const char*)line + std::strlen(key);
  return ReadParam(line, text, factor, value);
}

void CQorKVH_IndanParam::ReadDelta(CString& line) {
  double v;
  // A failed parse leaves the old value and the seen bit untouched; the message is already in
  // m_error.
  if (ReadValue(line, "DELTA ", m_dLongFactor, v) != 0) return;
  m_dDelta = v;
  // The time step follows Delta: m_dT is Delta in metres times kDtPerDelta, so it is recomputed
  // each time DELTA is read.
  m_dT = v * kDtPerDelta;
  // A new Delta invalidates both node counts, so IsCorrectly recomputes the grid.
  m_nX = m_nY = 0;
  m_nSeen |= SEEN_DELTA;
}

void CQorKVH_IndanParam::ReadFreq(CString& line) {
  double v;
  if (ReadValue(line, "FREQ ", m_dFreqFactor, v) != 0) return;
  m_dFreq = v;
  m_nSeen |= SEEN_FREQ;
}

void CQorKVH_IndanParam::ReadTime(CString& line) {
  if (m_error.IsError()) return;
  // 5 skips "TIME "; the two values are then read in turn, with text moving past each ';'.
  const char* text = (const char*)line + 5;
  double tmin, tmax;
  if (ReadParam(line, text, m_dTimeFactor, tmin) != 0) return;
  m_dTmin = tmin;  // kept even when the second value fails
  if (ReadParam(line, text, m_dTimeFactor, tmax) != 0) return;
  m_dTmax = tmax;
  // SEEN_TIME is set only when both Tmin and Tmax parsed.
  m_nSeen |= SEEN_TIME;
}

void CQorKVH_IndanParam::ReadXmin(CString& line) {
  double v;
  if (ReadValue(line, "X_MIN ", m_dLongFactor, v) != 0) return;
  m_dXmin = v;
  m_nX = 0;
  m_nSeen |= SEEN_XMIN;
}

void CQorKVH_IndanParam::ReadXmax(CString& line) {
  double v;
  if (ReadValue(line, "X_MAX ", m_dLongFactor, v) != 0) return;
  // The written X_MAX is kept apart because IsCorrectly overwrites m_dXmax with a value snapped to
  // the grid. Recomputing from the written value keeps repeated checks from moving the edge again
  // and again.
  m_dXmax = m_dXmaxWritten = v;
  m_nX = 0;
  m_nSeen |= SEEN_XMAX;
}

void CQorKVH_IndanParam::ReadYmin(CString& line) {
  double v;
  if (ReadValue(line, "Y_MIN ", m_dLongFactor, v) != 0) return;
  m_dYmin = v;
  m_nY = 0;
  m_nSeen |= SEEN_YMIN;
}

void CQorKVH_IndanParam::ReadYmax(CString& line) {
  double v;
  if (ReadValue(line, "Y_MAX ", m_dLongFactor, v) != 0) return;
  // The written Y_MAX is kept for the same reason as the written X_MAX.
  m_dYmax = m_dYmaxWritten = v;
  m_nY = 0;
  m_nSeen |= SEEN_YMAX;
}

void CQorKVH_IndanParam::ReadHeight(CString& line) {
  double v;
  if (ReadValue(line, "HEIGHT ", m_dLongFactor, v) != 0) return;
  m_dHeight = v;
  m_nSeen |= SEEN_HEIGHT;
}

void CQorKVH_IndanParam::ReadDeltaTMechanical(CString& line) {
  double v;
  if (ReadValue(line, "DELTA_T_MECHANICAL ", m_dTimeFactor, v) != 0) return;
  m_dDeltaTMechanical = v;
  m_nSeen |= SEEN_DTMECH;
}

int CQorKVH_IndanParam::CheckUnitBeforeValues(CString& line, unsigned mask, const char* keys) {
  // Returns 1 when none of the keys in mask has been read yet. A unit line after such a value
  // would not rescale that value, so this order is refused and 0 is returned.
  if (!(m_nSeen & mask)) return 1;
  m_error.PutErrorMessage(QorFormat(
      "{%s}: the unit is written after its value (%s) in the section %s. A unit acts only on the lines below it - move "
      "the line of the unit above the values",
      (const char*)line, keys, "#PARM"));
  return 0;
}

bool CQorKVH_IndanParam::UnitName(CString& line, const char* key, std::string& name) {
  std::string param;
  // QorSearch1Param returns a negative count when the unit name has no terminating ';'.
  if (QorSearch1Param((const char*)line + std::strlen(key), param) < 0) {
    m_error.PutErrorMessage(QorFormat("Missing separator ';' in {%s}", (const char*)line));
    return false;
  }
  name = QorDelBlanks(param);
  return true;
}

void CQorKVH_IndanParam::ReadLongUnit(CString& line) {
  std::string u;
  // 0x9f covers X_MIN, X_MAX, Y_MIN, Y_MAX, DELTA and HEIGHT.
  if (!CheckUnitBeforeValues(line, 0x9f, "X_MIN, X_MAX, Y_MIN, Y_MAX, DELTA, HEIGHT") || !UnitName(line, "LONG_UNIT ", u))
    return;
  // Each factor is metres per unit, so a later value of 5 read in cm becomes 0.05.
  static const struct { const char* name; double factor; } units[] = {{"m", 1}, {"cm", 0.01}, {"mm", 0.001}};
  for (const auto& x : units)
    if (u == x.name) {
      m_csLongUnit = x.name;
      m_dLongFactor = x.factor;
      return;
    }
  m_error.PutErrorMessage(QorFormat("{%s}use following %s: %s, %s, %s", (const char*)line, "LONG_UNIT ", "m", "cm", "mm"));
}

void CQorKVH_IndanParam::ReadTimeUnit(CString& line) {
  std::string u;
  // 0x120 is SEEN_TIME together with SEEN_DTMECH.
  if (!CheckUnitBeforeValues(line, 0x120, "TIME, DELTA_T") || !UnitName(line, "TIME_UNIT ", u)) return;
  static const struct { const char* name; double factor; } units[] = {
      {"s", 1}, {"ms", 0.001}, {"mks", 1e-6}, {"ns", 1e-9}, {"ps", 1e-12}};
  for (const auto& x : units)
    if (u == x.name) {
      m_csTimeUnit = x.name;
      m_dTimeFactor = x.factor;
      return;
    }
  m_error.PutErrorMessage(QorFormat("{%s}use following %s: %s, %s, %s, %s, %s", (const char*)line, "TIME_UNIT ", "s", "ms",
                                    "mks", "ns", "ps"));
}

void CQorKVH_IndanParam::ReadFreqUnit(CString& line) {
  std::string u;
  // 0x40 is SEEN_FREQ alone.
  if (!CheckUnitBeforeValues(line, 0x40, "FREQ ") || !UnitName(line, "FREQ_UNIT ", u)) return;
  static const struct { const char* name; double factor; } units[] = {{"GHz", 1e9}, {"MHz", 1e6}, {"kHz", 1e3}, {"Hz", 1}};
  for (const auto& x : units)
    if (u == x.name) {
      m_csFreqUnit = x.name;
      m_dFreqFactor = x.factor;
      return;
    }
  m_error.PutErrorMessage(
      QorFormat("{%s}use following %s: %s, %s, %s, %s", (const char*)line, "FREQ_UNIT ", "GHz", "MHz", "kHz", "Hz"));
}

void CQorKVH_IndanParam::ReadAngleUnit(CString& line) {
  std::string u;
  // Angle units have no order check. The factor is only stored, while expr_set_angle changes how
  // angles are evaluated in expressions read afterwards.
  if (!UnitName(line, "ANGLE_UNIT ", u)) return;
  if (u == "radian" || u == "gradus") {
    bool radian = u == "radian";
    m_csAngleUnit = radian ? "radian" : "gradus";
    m_dAngleFactor = radian ? 1.0 : kDegree;
    // The evaluator mode lives outside this object: 1 for radian, 0 for gradus.
    expr_set_angle(radian ? 1 : 0);
    return;
  }
  m_error.PutErrorMessage(QorFormat("{%s}use following %s: %s, %s", (const char*)line, "ANGLE_UNIT ", "radian", "gradus"));
}

void CQorKVH_IndanParam::ReadBUnit(CString& line) {
  std::string u;
  if (!UnitName(line, "B_UNIT ", u)) return;
  if (u == "Tl") {
    m_csBUnit = "Tl";
    m_dBFactor = 1;
  } else if (u == "mTl" || u == "mkTl") {
    m_error.PutErrorMessage(QorFormat("{%s}: the kernel calculates B only in Tl (B_UNIT %s;) - write B in Tl and B_UNIT %s;",
                                      (const char*)line, "Tl", "Tl"));
  } else {
    m_error.PutErrorMessage(QorFormat("{%s}use following %s: %s, %s, %s", (const char*)line, "B_UNIT ", "Tl", "mTl", "mkTl"));
  }
}

void CQorKVH_IndanParam::ReadNUnit(CString& line) {
  std::string u;
  if (!UnitName(line, "N_UNIT ", u)) return;
  if (u == "m3") {
    m_csNUnit = "m3";
    m_dNFactor = 1;
  } else if (u == "cm3" || u == "mm3") {
    m_error.PutErrorMessage(QorFormat(
        "{%s}: the kernel calculates N only in m^-3 (N_UNIT %s;) - write N in m^-3 and N_UNIT %s;", (const char*)line, "m3", "m3"));
  } else {
    m_error.PutErrorMessage(QorFormat("{%s}use following %s: %s, %s, %s", (const char*)line, "N_UNIT ", "m3", "cm3", "mm3"));
  }
}

void CQorKVH_IndanParam::IsCorrectly(CQorLibError& error) {
  // An error already in the caller's object skips every check and leaves that object unchanged.
  if (error.IsError()) return;
  // An error from reading skips the checks, but the caller still receives m_error below.
  if (!m_error.IsError()) {
    // HEIGHT and DELTA_T_MECHANICAL are optional. The seven keys below must each appear in every
    // step, because m_nSeen is emptied through ClearSeen before each step's section.
    static const struct { unsigned bit; const char* name; } required[] = {
        {SEEN_XMIN, "X_MIN"}, {SEEN_XMAX, "X_MAX"}, {SEEN_YMIN, "Y_MIN"}, {SEEN_YMAX, "Y_MAX"},
        {SEEN_DELTA, "DELTA"}, {SEEN_TIME, "TIME"},  {SEEN_FREQ, "FREQ"}};
    std::string missing;
    for (const auto& r : required)
      if (!(m_nSeen & r.bit)) missing += (missing.empty() ? "" : ", ") + std::string(r.name);
    if (!missing.empty()) {
      m_error.PutErrorMessage(QorFormat(
          "Section %s: missing %s. Every step is an independent task: write X_MIN, X_MAX, Y_MIN, Y_MAX, DELTA, TIME, FREQ in "
          "the section %s of every step (they are not taken from the previous step)",
          "#PARM", missing.c_str(), "#PARM"));
    } else if (!(m_dYmin < m_dYmax)) {
      m_error.PutErrorMessage(QorFormat("Section %s Ymin(%lg) >= Ymax(%lg)", "#PARM", m_dYmin, m_dYmax));
    } else if (!(m_dXmin < m_dXmax)) {
      m_error.PutErrorMessage(QorFormat("Section %s Xmin(%lg) >= Xmax(%lg)", "#PARM", m_dXmin, m_dXmax));
    } else if (!(m_dTmin < m_dTmax)) {
      m_error.PutErrorMessage(QorFormat("Section %s Tmin(%lg) >= Tmax(%lg)", "#PARM", m_dTmin, m_dTmax));
    } else if (!(m_dDelta > 0)) {
      m_error.PutErrorMessage(QorFormat("Section %s Delta(%lg) <= 0", "#PARM", m_dDelta));
    } else if (!(m_dFreq > 0)) {
      m_error.PutErrorMessage(QorFormat("Section %s Freq(%lg) <= 0", "#PARM", m_dFreq));
    } else if (!(m_dDelta <= kLightSpeed / (5 * m_dFreq))) {
      m_error.PutErrorMessage(QorFormat("Section %s Delta(%lg) > WaveLenght(%lg)/5; make please parameter %s less than %lg %s",
                                        "#PARM", m_dDelta, kLightSpeed / m_dFreq, "DELTA ",
                                        kLightSpeed / (5 * m_dFreq) / m_dLongFactor, (const char*)m_csLongUnit));
    } else {
      // The grid is recomputed only when a count is 0, which is the state after Delta or a bound
      // has been read.
      if (m_nX <= 0) {
        // The 1e-7 keeps a span that is a whole number of steps from losing one step to rounding.
        // Example: Xmin 0, written Xmax 0.01 and Delta 0.001 give d = 10, m_nX = 12 and m_dXmax =
        // 0.011. The box therefore ends one step past the written maximum, and nodes 0..11 run
        // from Xmin to the new Xmax.
        double d = std::trunc((m_dXmaxWritten - m_dXmin) / m_dDelta + 1e-7);
        m_nX = NodeCount(d + 2);
        m_dXmax = m_dXmin + (d + 1) * m_dDelta;
      }
      if (m_nY <= 0) {
        double d = std::trunc((m_dYmaxWritten - m_dYmin) / m_dDelta + 1e-7);
        m_nY = NodeCount(d + 2);
        m_dYmax = m_dYmin + (d + 1) * m_dDelta;
      }
    }
  }
  error = m_error;
}

// Counts the whole time steps in [Tmin, Tmax]. A negative, NaN or over-large quotient, such as the
// one given when m_dT is 0, yields 0.
int CQorKVH_IndanParam::nGetTmax() const {
  double q = std::trunc((m_dTmax - m_dTmin) / m_dT);
  if (!(q >= 0) || q > 2147483647.0) return 0;
  return (int)q;
}

void CQorKVH_IndanParam::GetXYMinMax(double& xmin, double& xmax, double& ymin, double& ymax) const {
  xmin = m_dXmin;
  xmax = m_dXmax;
  ymin = m_dYmin;
  ymax = m_dYmax;
}

int CQorKVH_IndanParam::CalcnX() const {
  // After IsCorrectly the stored count is returned. Otherwise the count is one more than the whole
  // steps across the current box, or 0 when Delta is below the smallest normal float.
  if (m_nX > 0) return m_nX;
  if (std::fabs(m_dDelta) < 1.1754943508222875e-38) return 0;
  return NodeCount(std::trunc((m_dXmax - m_dXmin) / m_dDelta) + 1);
}

int CQorKVH_IndanParam::CalcnY() const {
  // Same rule as CalcnX, applied to the Y span.
  if (m_nY > 0) return m_nY;
  if (std::fabs(m_dDelta) < 1.1754943508222875e-38) return 0;
  return NodeCount(std::trunc((m_dYmax - m_dYmin) / m_dDelta) + 1);
}

// Nodes are numbered row by row with X fastest. With nX = 12, node 30 is column 6 of row 2, at
// (Xmin + 6 Delta, Ymin + 2 Delta).
double CQorKVH_IndanParam::CalcX(long long n) const { return m_dXmin + (double)(n % CalcnX()) * m_dDelta; }

double CQorKVH_IndanParam::CalcY(long long n) const { return m_dYmin + (double)(n / CalcnX()) * m_dDelta; }

// Clamps the point into the box and rounds it to the nearest row. A point within half a step of
// either X edge maps to the first or last node of that row. Example with nX 12, Delta 1 mm and
// Xmax 11 mm: (10.8 mm, 2.4 mm) gives row 2 and node 35.
long long CQorKVH_IndanParam::CalcnNodeGlobal(double x, double y) const {
  long long nx = CalcnX();
  x = std::fmin(std::fmax(x, m_dXmin), m_dXmax);
  y = std::fmin(std::fmax(y, m_dYmin), m_dYmax);
  long long row = (long long)std::trunc((y - m_dYmin) / m_dDelta + 0.5);
  if (x >= m_dXmax - m_dDelta / 2) return nx * (row + 1) - 1;
  if (x < m_dXmin + m_dDelta / 2) return nx * row;
  return nx * row + (long long)std::trunc((x - m_dXmin) / m_dDelta + 0.5);
}

// Works like CalcnNodeGlobal but keeps the result one node in from each X edge. Anything within
// 1.5 steps of Xmin gives node 1 of the row, and anything within 1.5 steps of Xmax gives the last
// node but one.
long long CQorKVH_IndanParam::CalcnNodeGlobalFM(double x, double y) const {
  long long nx = CalcnX();
  x = std::fmin(std::fmax(x, m_dXmin), m_dXmax);
  y = std::fmin(std::fmax(y, m_dYmin), m_dYmax);
  long long row = (long long)std::trunc((y - m_dYmin) / m_dDelta + 0.5);
  if (x >= m_dXmax - 1.5 * m_dDelta) return nx * (row + 1) - 2;
  if (x < m_dXmin + 1.5 * m_dDelta) return nx * row + 1;
  return nx * row + (long long)std::trunc((x - m_dXmin) / m_dDelta + 0.5);
}

int CQorKVH_IndanParam::IsnInRegion(long long n) const {
  // Valid indices run from 0 to nX*nY-1, and the product is taken in 64 bits.
  return n >= 0 && n < (long long)CalcnX() * (long long)CalcnY() ? 1 : 0;
}

int CQorKVH_IndanParam::IsnInRegion(double x, double y) const {
  // A point up to half a step outside the box still counts, because it rounds onto an edge node.
  double h = m_dDelta / 2;
  if (x < m_dXmin - h || x > m_dXmax + h || y < m_dYmin - h || y > m_dYmax + h) return 0;
  return IsnInRegion(CalcnNodeGlobal(x, y));
}
