/*
 * Reads the ".sig" signal file that a port's amplitude text names, and looks up its value at a
 * given time. QorSignalFileName finds the name and confines it to the task folder,
 * QorReadSignalFile parses the rows into a table, and QorSignalValue interpolates linearly in that
 * table. The block model methods tie these together: SeachSignalFileName clears the old data,
 * resolves the name and calls ReadSignalFile. ReadSignalFile copies the table into arrays the
 * model owns and DeleteSignalData frees. dSignalFromFile returns 0 until a file has been read, so
 * it gives 0 for a port whose amplitude text is an expression.
 */
#include "signal_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "node_diel.h"
#include "run_state.h"
#include "side_file.h"
#include "status_panes.h"
#include "task_values.h"
#include "user_file.h"

int QorSignalFileName(const char* amplitude, const char* taskFolder, int block, CString& path, CQorLibError& error) {
  // The path is cleared first, so a caller sees "" on both the 0 and the -1 result.
  path = "";
  const char* vx = amplitude ? amplitude : "";
  if (vx[0] != '[') return 0;
  const char* close = std::strchr(vx, ']');
  if (!close) {
    error.PutErrorMessage(QorFormat("missing ] or bad [ in signal expression {%s} for block %d", vx, block));
    return -1;
  }
  std::string name(vx + 1, close);
  // "pulse" becomes "pulse.sig"; "pulse.txt" keeps its own extension.
  if (name.find('.') == std::string::npos) name += ".sig";
  std::string full, link;
  if (!QorTaskSideFilePath(name.c_str(), taskFolder, full, false, &link)) {
    error.PutErrorMessage(QorFormat("signal file {%s} for block %d must be in the task folder or in its subfolder %s",
                                    name.c_str(), block, QorOutsideRule(link).c_str()));
    return -1;
  }
  path = full.c_str();
  return 1;
}

namespace {
// A signal sampled far finer than the time steps of any run fits in 32 MB; the points of such
// a file (8 million at most, 4 bytes a line) take at most some 256 MB in memory.
const long long kMaxSignalBytes = 32LL << 20;

// A point line: not a note, and two numbers.
bool ReadPoint(const char* line, double& t, double& v) {
  if (line[0] == '!' || line[0] == '#') return false;
  return std::sscanf(line, "%lg %lg", &t, &v) == 2;
}
}  // namespace

bool QorReadSignalFile(const char* path, int block, CQorSignalTable& table, CQorLibError& error) {
  // The table is emptied before anything else, and an error already held in the holder stops the
  // read without opening the file.
  table = CQorSignalTable();
  if (error.IsError()) return false;
  std::string why;
  QorFileRefusal refusal = kQorFileOpened;
  // The file is closed by fclose on every return path.
  std::unique_ptr<FILE, int (*)(FILE*)> f(QorOpenRegularStream(path, kMaxSignalBytes, &why, &refusal), std::fclose);
  if (!f) {
    error.PutErrorMessage(
        QorFormat("can not open signal file {%s} for block %d%s", path, block, QorRefusalCause(refusal, why).c_str()));
    return false;
  }
  // Lines longer than the buffer are read as several lines, as the file's writers expect.
  std::vector<char> buffer(30000);
  std::vector<double> times, values;
  int lineNo = 0;
  while (std::fgets(buffer.data(), (int)buffer.size(), f.get())) {
    ++lineNo;
    const char* line = buffer.data();
    // Each "#FREQ" line replaces the list of an earlier one.
    if (std::strncmp(line, "#FREQ", 5) == 0) {
      std::string rest = line + 5;
      while (!rest.empty() && (rest.back() == '\n' || rest.back() == '\r')) rest.pop_back();
      table.freqList = rest.c_str();
      continue;
    }
    double t, v;
    // Lines that are not two numbers are skipped without an error.
    if (!ReadPoint(line, t, v)) continue;
    // The "not greater" test also refuses equal times and NaN; for the times 0, 1, 1 the third
    // point line is reported.
    if (!times.empty() && !(t > times.back())) {
      table = CQorSignalTable();
      error.PutErrorMessage(QorFormat("time is not increasing in signal file {%s} at line %d", path, lineNo));
      return false;
    }
    times.push_back(t);
    values.push_back(v);
  }
  if (std::ferror(f.get())) {
    table = CQorSignalTable();
    error.PutErrorMessage(QorFormat("can not read signal file {%s} for block %d: %s", path, block,
                                    QorUserFileReadError(f.get()).c_str()));
    return false;
  }
  // Interpolation needs at least two points; a file with only notes ends here.
  if (times.size() < 2) {
    table = CQorSignalTable();
    error.PutErrorMessage(QorFormat("signal file {%s} for block %d has less than 2 points", path, block));
    return false;
  }
  // The vectors are swapped into the table rather than copied.
  table.time.swap(times);
  table.value.swap(values);
  return true;
}

double QorSignalValue(const double* time, const double* value, int count, double u) {
  if (!time || !value || count < 2) return 0;
  // Outside the first and last times the signal is 0.
  if (u < time[0] || u > time[count - 1]) return 0;
  int lo = 0, hi = count - 1;
  // Keeps time[lo] <= u <= time[hi]. For times {0,1,2}, values {0,10,30} and u = 1.5: mid 1 gives
  // lo 1 and hi 2, so the value is 10 + 0.5 * 20 = 20.
  while (hi - lo > 1) {
    int mid = (lo + hi) / 2;
    if (u < time[mid])
      hi = mid;
    else
      lo = mid;
  }
  double dt = time[hi] - time[lo];
  // Two equal times, which the reader refuses, would divide by zero; the left value is returned
  // instead.
  if (!(dt > 0)) return value[lo];
  return value[lo] + (u - time[lo]) * (value[hi] - value[lo]) / dt;
}

bool QorSignalPhaseIgnored(const char* phase) {
  const char* p = phase ? phase : "";
  while (*p == ' ' || *p == '\t') ++p;
  // Blank text means no phase was given, so nothing is ignored.
  if (!*p) return false;
  char* end = nullptr;
  double v = std::strtod(p, &end);
  if (end == p) return true;
  while (*end == ' ' || *end == '\t') ++end;
  // "0" and " 0.0 " give false; "90", "abc" and "0 deg" give true.
  return *end != 0 || v != 0;
}

// The block model's signal table.

void CQorKVHNodeDiel::DeleteSignalData() {
  // Both arrays come from new[] in ReadSignalFile or are null.
  delete[] pSignalTime;
  delete[] pSignalValue;
  pSignalTime = pSignalValue = nullptr;
  nSignalPoint = 0;
  nSignalFromFile = 0;
  csSignalFile = csFreqList = "";
}

void CQorKVHNodeDiel::SeachSignalFileName() {
  // The old table is dropped first, so a changed amplitude that no longer names a file leaves no
  // stale signal.
  DeleteSignalData();
  if (cError.IsError()) return;
  CString path;
  if (QorSignalFileName(csVx, csTaskPath, nBlock, path, cError) != 1) return;
  csSignalFile = path;
  ReadSignalFile();
}

void CQorKVHNodeDiel::ReadSignalFile() {
  if (cError.IsError()) return;
  CQorSignalTable table;
  if (!QorReadSignalFile(csSignalFile, nBlock, table, cError)) {
    DeleteSignalData();
    return;
  }
  // The model keeps raw arrays of its own, freed by DeleteSignalData; the table is dropped on
  // return.
  nSignalPoint = (int32_t)table.time.size();
  pSignalTime = new double[(size_t)nSignalPoint];
  pSignalValue = new double[(size_t)nSignalPoint];
  std::memcpy(pSignalTime, table.time.data(), sizeof(double) * (size_t)nSignalPoint);
  std::memcpy(pSignalValue, table.value.data(), sizeof(double) * (size_t)nSignalPoint);
  csFreqList = table.freqList;
  nSignalFromFile = 1;
  // The warning goes both to the trace pane and to the console.
  if (QorSignalPhaseIgnored(csVy)) {
    CString text = QorFormat("WARNING: block %d: the phase {%s} is not used, the signal comes from the file {%s}", nBlock,
                             (const char*)csVy, (const char*)csSignalFile);
    PutTrace(text);
    ConsolePrint("%s", (const char*)text);
  }
}

double CQorKVHNodeDiel::dSignalFromFile(double t, CQorKVH_IndanParam& parm) {
  if (nSignalFromFile != 1) return 0;
  // The time is divided by the task's time unit to match the table, whose times are in that unit.
  return QorSignalValue(pSignalTime, pSignalValue, nSignalPoint, t / parm.rGetTimeUnit());
}
