/*
 * Parses the lines of a step's "#OUTPUT" section and, after the run, writes the S-matrix file.
 * Read passes each line by keyword to a reader that fills the public fields the kernel driver
 * reads; errors collect in the object's own m_error, are copied to the caller's, and stop further
 * parsing. After the section, IsCorrectly requires a "FILE " line, AddPath puts the task folder
 * before relative names and CheckSmatrix settles the window and frequency against "#PARM" and the
 * ports. PutSmatrix then converts the port signal file into the S-matrix file, while
 * PutSmatrixZero writes zero columns instead.
 */
#include "indan_output.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "block_list.h"
#include "qor_smatrix.h"
#include "qor_wideband.h"
#include "sfile.h"
#include "indan_param.h"
#include "side_file.h"
#include "task_status.h"
#include "task_values.h"

namespace {

bool Starts(const char* line, const char* key) { return std::strncmp(line, key, std::strlen(key)) == 0; }

// True when the last path component has a ".".
bool LastComponentHasDot(const std::string& name) {
  size_t slash = name.find_last_of("/\\");
  return name.find('.', slash == std::string::npos ? 0 : slash + 1) != std::string::npos;
}

// True when a port of the list is fed from a signal file.
bool HasSignalFilePort(CQorKVH_BlockList* list) {
  // The list ends at a null next or at an element whose GetnBlock() is 0.
  for (CQorKVH_BlockList* b = list; b && b->GetnBlock() != 0; b = b->GetNext())
    if (b->GetcsVx().GetString()[0] == '[') return true;
  return false;
}

}  // namespace

// bSinchronization and bSound are set only here; DeleteData leaves them, so the toggles outlast a
// task.
CQorKVH_IndanOutput::CQorKVH_IndanOutput() : bSinchronization(0), bSound(1) { DeleteData(); }

void CQorKVH_IndanOutput::DeleteData() {
  m_error.Clear();
  m_fieldIntegrated.DeleteData();
  for (CString* s : {&csFileT, &csFileEx, &csFileEy, &csFileEm, &csFileEf, &csFileHz, &csFileTt, &csFileS, &csFileQ,
                     &csFileIx, &csFileIy})
    *s = "";
  bSmatrix = bFieldOutput = bTopology = 0;
  dSTmin = dSTmax = dSFreq = 0;
  // The factors stay zero until SetFreqAndTimeUnit, which ReadOutputSection calls before reading
  // any line.
  dFreqFactor = dTimeFactor = 0;
}

void CQorKVH_IndanOutput::SetFreqAndTimeUnit(double freqFactor, double timeFactor) {
  dFreqFactor = freqFactor;
  dTimeFactor = timeFactor;
}

int CQorKVH_IndanOutput::Search_1Param(CString& out, const char* text) { return QorSearch1Param(m_error, out, text); }

void CQorKVH_IndanOutput::Read(CString& line, CQorLibError& error) {
  if (error.IsError()) return;
  if (!m_error.IsError()) {
    // The trailing blank matters: "FIELD_DISTRIBUTION " does not match a "FIELD_DISTRIBUTION_M "
    // line.
    if (Starts(line, "FILE "))
      ReadFileName(line);
    else if (Starts(line, "TOPOLOGY"))
      ReadTopology();
    else if (Starts(line, "FIELDS"))
      ReadFields();
    else if (Starts(line, "SMATRIX"))
      ReadSmatrix(line);
    else if (Starts(line, "FIELD_DISTRIBUTION "))
      ReadFileDistr(line, "FIELD_DISTRIBUTION ");
    else if (Starts(line, "FIELD_DISTRIBUTION_M "))
      ReadFileDistrInMemory(line);
    else
      m_error.PutErrorMessage(QorFormat("Unknown keyword {%s}, use {%s} {%s} {%s} {%s} {%s}", (const char*)line, "FILE ",
                                        "TOPOLOGY", "FIELDS", "SMATRIX", "FIELD_DISTRIBUTION "));
  }
  // The error is copied back on every call, so the caller sees the first error of the section.
  error = m_error;
}

int CQorKVH_IndanOutput::ReadParam(CString& line, const char*& text, double factor, double& value) {
  return QorReadLineParam(m_error, line, text, factor, value);
}

void CQorKVH_IndanOutput::ReadFileName(CString& line) {
  const char* text = (const char*)line + 5;
  std::string base;
  if (!ReadName(line, text, "Missing file name in {%s}", base)) return;
  // Extensions are added to the base, so a dot in its last component is refused.
  if (LastComponentHasDot(base)) {
    m_error.PutErrorMessage(QorFormat("Unresolved simbol '.' in filename {%s}", (const char*)line));
    return;
  }
  static const char* const ext[11] = {"t", "ex", "ey", "em", "ef", "hz", "tt", "s", "q", "ix", "iy"};
  CString* names[11] = {&csFileT, &csFileEx, &csFileEy, &csFileEm, &csFileEf, &csFileHz,
                        &csFileTt, &csFileS,  &csFileQ,  &csFileIx, &csFileIy};
  // Example: "FILE out;" gives out.t, out.ex up to out.iy; csFileS is among them, so a later
  // SMATRIX line replaces it and a later FILE line resets it.
  for (int i = 0; i < 11; ++i) *names[i] = QorFormat("%s.%s", base.c_str(), ext[i]);
}

bool CQorKVH_IndanOutput::ReadName(CString& line, const char*& text, const char* emptyMessage, std::string& name) {
  std::string param;
  // A negative count means the parameter has no closing ";".
  int used = QorSearch1Param(text, param);
  if (used < 0) {
    m_error.PutErrorMessage(QorFormat("Missing separator ';' in {%s}", (const char*)line));
    return false;
  }
  text += used;
  name = QorDelBlanks(param);
  if (name.empty()) {
    m_error.PutErrorMessage(QorFormat(emptyMessage, (const char*)line));
    return false;
  }
  // Every file a task writes is named here; a task from someone else must not write outside
  // its own folder, so output names follow the rule of "#include" and the side files.
  std::string link;
  if (!QorIsTaskRelativeName(name.c_str()) ||
      (!m_csTaskFolder.IsEmpty() &&
       !QorLiesInTaskFolder(QorJoinPath(m_csTaskFolder, name.c_str()).GetString(), m_csTaskFolder, true, &link))) {
    m_error.PutErrorMessage(QorFormat("output file {%s} in {%s} must be in the task folder or in its subfolder %s",
                                      name.c_str(), (const char*)line, QorOutsideRule(link).c_str()));
    return false;
  }
  return true;
}

void CQorKVH_IndanOutput::ReadSmatrix(CString& line) {
  const char* text = (const char*)line + 7;
  std::string name;
  if (!ReadName(line, text, "Missing S matrix file name in {%s}", name)) return;
  // Only a name with no "." anywhere gets ".s": "res" becomes "res.s".
  if (name.find('.') == std::string::npos) name += ".s";
  csFileS = name.c_str();
  double f;
  if (ReadParam(line, text, dFreqFactor, f) != 0) return;
  if (!(f > 0)) {
    m_error.PutErrorMessage(QorFormat("In{%s} the frequency must be > 0", (const char*)line));
    return;
  }
  dSFreq = f;
  // With nothing after the frequency the window is marked Tmin 0, Tmax -1, which CheckSmatrix
  // replaces or refuses.
  if (QorDelBlanks(text).empty()) {
    dSTmin = 0;
    dSTmax = -1;
    bSmatrix = 1;
    return;
  }
  double tmin, tmax;
  if (ReadParam(line, text, dTimeFactor, tmin) != 0 || ReadParam(line, text, dTimeFactor, tmax) != 0) return;
  if (!(tmin < tmax)) {
    m_error.PutErrorMessage(QorFormat("In{%s} Tmin must be less than Tmax", (const char*)line));
    return;
  }
  dSTmin = tmin;
  dSTmax = tmax;
  bSmatrix = 1;
}

void CQorKVH_IndanOutput::ReadFileDistr(CString& line, const char* key) {
  const char* text = (const char*)line + std::strlen(key);
  std::string name;
  if (!ReadName(line, text, "Missing fiels distribution file name in {%s}", name)) return;
  m_fieldIntegrated.SetFile(name.c_str());
  double f, tmin, tmax;
  if (ReadParam(line, text, dFreqFactor, f) != 0) return;
  if (!(f > 0)) {
    m_error.PutErrorMessage(QorFormat("In{%s} the frequency must be > 0", (const char*)line));
    return;
  }
  m_fieldIntegrated.SetFreq(f);
  // Each value is stored as soon as it is read, so a later failure leaves the earlier ones set.
  if (ReadParam(line, text, dTimeFactor, tmin) != 0) return;
  m_fieldIntegrated.SetTmin(tmin);
  if (ReadParam(line, text, dTimeFactor, tmax) != 0) return;
  if (!(tmax > tmin)) {
    m_error.PutErrorMessage(QorFormat("In{%s} Tmin must be less than Tmax", (const char*)line));
    return;
  }
  // A whole number of periods: lengthened to the next one unless only a hair beyond it.
  double n = std::trunc((tmax - tmin) * f + 0.9999);
  m_fieldIntegrated.SetTmax(tmin + n / f);
}

void CQorKVH_IndanOutput::ReadFileDistrInMemory(CString& line) {
  ReadFileDistr(line, "FIELD_DISTRIBUTION_M ");
  if (!m_error.IsError()) m_fieldIntegrated.SetIntegrateInMemory();
}

void CQorKVH_IndanOutput::IsCorrectly(CQorLibError& error) {
  if (error.IsError()) return;
  if (!m_error.IsError() && csFileT.IsEmpty())
    m_error.PutErrorMessage(QorFormat("Section %s output file name is absent", "#OUTPUT"));
  error = m_error;
}

int CQorKVH_IndanOutput::IsFullPath() const { return QorIsFullPath(csFileT) ? 1 : 0; }

void CQorKVH_IndanOutput::AddPath(CString folder) {
  // Whether csFileT is absolute decides for all eleven names; the field-distribution file gets the
  // folder in every case.
  if (!(!csFileT.IsEmpty() && IsFullPath())) {
    for (CString* s : {&csFileT, &csFileEx, &csFileEy, &csFileEm, &csFileEf, &csFileHz, &csFileTt, &csFileS, &csFileQ,
                       &csFileIx, &csFileIy})
      *s = QorJoinPath(folder, *s);
  }
  m_fieldIntegrated.AddPath(folder);
}

void CQorKVH_IndanOutput::CheckSmatrix(CQorKVH_BlockList* list, CQorKVH_IndanParam* param, int step,
                                       CQorLibError& error) {
  if (error.IsError() || !bSmatrix || !param) return;
  bool signalPort = HasSignalFilePort(list);
  double ff = param->rGetFreqUnit();
  const char* unit = param->csGetFreqUnit();
  // The no-window mark from ReadSmatrix: with a port fed from a signal file the window becomes 0
  // to Tmax of "#PARM"; otherwise the line is refused.
  if (dSTmax == -1 && dSTmin == 0) {
    if (signalPort) {
      dSTmin = 0;
      dSTmax = param->dGetTmax();
      return;
    }
    error.PutErrorMessage(
        QorFormat("%s: with one frequency the window is required - %s name; %lg; Tmin; Tmax; with Tmin in the steady state",
                  "SMATRIX", "SMATRIX", dSFreq / ff));
    return;
  }
  if (signalPort) return;
  double freq = param->dGetFreq();
  // The tolerance is relative: with FREQ 1e9 the two may differ by at most 1 Hz. Messages divide
  // by the unit factor to show values in the task's unit.
  if (std::fabs(dSFreq - freq) > std::fabs(freq) * 1e-9)
    error.PutErrorMessage(QorFormat(
        "%s: the frequency %lg %s differs from FREQ %lg %s of step %d. With one frequency the S-matrix is calculated at "
        "FREQ - set the frequency in %s equal to FREQ (%s name; %lg; Tmin; Tmax;)",
        "SMATRIX", dSFreq / ff, unit, freq / ff, unit, step, "SMATRIX", "SMATRIX", freq / ff));
}

void CQorKVH_IndanOutput::PutSmatrix() {
  // Results are reset first, so without SMATRIX they read empty and 0.
  csSError = "";
  csSWarning = "";
  dSPower = dSPowerFreq = 0;
  nSPowerColumn = 0;
  if (!bSmatrix) return;
  if (CQorWideband::IsWidebandFile(csFileT)) {
    CQorWideband wideband;
    wideband.Process(csFileT, csFileS, dSTmin, dSTmax);
    csSWarning = wideband.GetWarningMessage();
    dSPower = wideband.dMaxPower;
    dSPowerFreq = wideband.dMaxPowerFreq;
    nSPowerColumn = wideband.nMaxPowerColumn;
    // A wideband error goes into m_error as well as csSError.
    if (wideband.IsError()) {
      csSError = QorFormat("S-matrix (wideband): %s", (const char*)wideband.GetErrorMessage());
      m_error.PutErrorMessage(csSError);
    }
    return;
  }
  CQorTtoS converter;
  converter.TtoS(csFileT, csFileS, dSTmin, dSTmax, dSFreq);
  // A converter error is reported through csSError alone; m_error stays as it is.
  if (converter.IsError()) {
    csSError = QorFormat("S-matrix: %s", (const char*)converter.GetErrorMessage());
    return;
  }
  csSWarning = converter.matrix.warningMessage;
  const CQorSMatrix& m = converter.matrix;
  if (!m.pSmatrix || m.nLineInSMatrix < 0) return;
  // The column's power is the sum of x² + y² over its nInput entries: 0.6 and 0.8i give 0.36 +
  // 0.64 = 1.
  for (int i = 0; i < m.nInput; ++i) dSPower += m.pSmatrix[i].x * m.pSmatrix[i].x + m.pSmatrix[i].y * m.pSmatrix[i].y;
  dSPowerFreq = m.dFreq;
  // The column is counted from 1, so 0 still means none was written.
  nSPowerColumn = m.nLineInSMatrix + 1;
}

// Returns 0 when there is nothing to write (no SMATRIX, frequency, name or list, no input port, or
// an input port fed from a signal file), -1 when a column fails to save and 1 once all are
// written.
int CQorKVH_IndanOutput::PutSmatrixZero(CQorKVH_BlockList* list) {
  if (!bSmatrix || !(dSFreq > 0) || csFileS.IsEmpty() || !list) return 0;
  int ports = 0;
  for (CQorKVH_BlockList* b = list; b && b->GetnBlock() != 0; b = b->GetNext()) {
    int t = b->GetnType();
    // Input ports are the block types from QOR_BLOCK_INPUT_LEFT through QOR_BLOCK_INPUT_BOTTOM.
    if (t >= QOR_BLOCK_INPUT_LEFT && t <= QOR_BLOCK_INPUT_BOTTOM) {
      if (b->GetcsVx().GetString()[0] == '[') return 0;
      ++ports;
    }
  }
  if (ports == 0) return 0;
  std::string name = csFileS.GetString();
  if (name.size() > 29999) name.resize(29999);
  // With p input ports, columns 1 to p are each saved as p zero entries at dSFreq.
  std::vector<_complex> zeros((size_t)ports, _complex{0.0, 0.0});
  for (int j = 1; j <= ports; ++j)
    if (save_S_matrix_element(j, name.c_str(), zeros.data(), dSFreq, ports) != 0) return -1;
  return 1;
}

void CQorKVH_IndanOutput::OnOffFieldOutput() {
  bFieldOutput = !bFieldOutput;
  // Each toggle reports all three flags together.
  QorTaskPutSinchronizFlag(bTopology, bFieldOutput, bSinchronization);
}

void CQorKVH_IndanOutput::OnOffSinchronizationFieldOutput() {
  bSinchronization = !bSinchronization;
  QorTaskPutSinchronizFlag(bTopology, bFieldOutput, bSinchronization);
}

void CQorKVH_IndanOutput::OnOffSoundEffects() {
  // The message names the new state: with sound on it reports "Sound off", then turns sound off.
  QorTaskPutStatistics(bSound ? "Sound off" : "Sound on");
  bSound = !bSound;
}
