#include "s_remt.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

using CFilePtr = std::unique_ptr<FILE, int (*)(FILE*)>;

CFilePtr OpenText(const CString& path) {
  if (path.IsEmpty()) return CFilePtr(nullptr, &std::fclose);
  return CFilePtr(std::fopen(path, "rb"), &std::fclose);
}

// One line of any length, without its line break; false at the end of the file.
bool ReadLine(FILE* f, std::string& line) {
  line.clear();
  char chunk[65536];
  while (std::fgets(chunk, sizeof chunk, f)) {
    const size_t n = std::strlen(chunk);
    if (n > 0 && chunk[n - 1] == '\n') {
      line.append(chunk, n - 1);
      return true;
    }
    line.append(chunk, n);
  }
  return !line.empty();
}

const char kHfssMapPort[] = "-> P";
const char kHfssMapMode[] = "M";
const char kHfssEndOfHeader[] = "!END EXCITATION_MAPS";
const char kCstPort[] = "WavePort";
const char kCstMode[] = "):Mode(";

typedef std::vector<std::pair<int, int>> PortModeList;

// The (port, mode) pairs of the excitation-map lines up to the end-of-header line; the file is
// left just after that line. False when the file has no end-of-header line.
bool ReadHfssHeader(FILE* f, PortModeList& map) {
  std::string line;
  int port = -1, mode = -1;  // a number that fails to read keeps the previous line's value
  while (ReadLine(f, line)) {
    if (std::strncmp(line.c_str(), kHfssEndOfHeader, sizeof kHfssEndOfHeader - 1) == 0) return true;
    if (ChooseString(&line[0], kHfssMapPort, kHfssMapMode, &port, &mode)) map.emplace_back(port, mode);
  }
  return false;
}

// Every excitation-map line of the whole file.
bool ReadHfssAllMapLines(const CString& path, PortModeList& map) {
  CFilePtr f = OpenText(path);
  if (!f) return false;
  std::string line;
  int port = -1, mode = -1;
  while (ReadLine(f.get(), line))
    if (ChooseString(&line[0], kHfssMapPort, kHfssMapMode, &port, &mode)) map.emplace_back(port, mode);
  return true;
}

// "%d" without sscanf, whose cost grows with the length of the rest of the line: the label
// line of a large CST export would otherwise take quadratic time.
bool ReadInt(const char* text, int* target) {
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  if (end == text || errno == ERANGE || value < INT_MIN || value > INT_MAX) return false;
  *target = (int)value;
  return true;
}

// The labels of a CST export's first line, in order: the walk of ChooseString1 over the line,
// with the next port key and its number remembered while the walk has not passed it. Searching
// and reading them afresh for every label would scan the rest of a long line once per label.
void ParseCstLabels(std::string& first, PortModeList& labels) {
  int port = -1, mode = -1;
  char* rest = &first[0];
  char* nextPort = nullptr;
  int nextPortNumber = 0;
  bool nextPortRead = false;
  for (;;) {
    if (!nextPort || nextPort < rest) {
      nextPort = std::strstr(rest, kCstPort);
      if (!nextPort) return;
      nextPortRead = ReadInt(nextPort + sizeof kCstPort - 1, &nextPortNumber);
    }
    char* modeKey = std::strstr(rest, kCstMode);
    if (!modeKey) return;
    *modeKey = 0;
    rest = modeKey + sizeof kCstMode - 1;
    if (nextPortRead) port = nextPortNumber;
    ReadInt(rest, &mode);
    labels.emplace_back(port, mode);
  }
}

bool ReadCstLabels(const CString& path, PortModeList& labels) {
  CFilePtr f = OpenText(path);
  if (!f) return false;
  std::string first;
  if (ReadLine(f.get(), first)) ParseCstLabels(first, labels);
  return true;
}

int LastPort(const PortModeList& list) { return list.empty() ? -1 : list.back().first; }

int LastModeOf(const PortModeList& list, int port) {
  int mode = -1;
  for (const auto& pm : list)
    if (pm.first == port) mode = pm.second;
  return mode;
}

// Position of the last pair equal to (port, mode), -1 when none.
int PositionOf(const PortModeList& list, int port, int mode) {
  int at = -1;
  for (size_t k = 0; k < list.size(); ++k)
    if (list[k].first == port && list[k].second == mode) at = (int)k;
  return at;
}

// Raises the selectors to 1, lowers the ports to the port limit and each mode to the last mode
// of its port. -1 when the file has no usable port or mode.
int NormaliseSelectors(int* Input1, int* Mod1, int* Input2, int* Mod2, int portLimit,
                       const std::function<int(int*)>& modeLimit) {
  if (portLimit <= 0) return -1;
  for (int* s : {Input1, Mod1, Input2, Mod2})
    if (*s < 1) *s = 1;
  if (*Input1 > portLimit) *Input1 = portLimit;
  if (*Input2 > portLimit) *Input2 = portLimit;
  const int rowModes = modeLimit(Input1);
  if (rowModes <= 0) return -1;
  if (*Mod1 > rowModes) *Mod1 = rowModes;
  const int columnModes = modeLimit(Input2);
  if (columnModes <= 0) return -1;
  if (*Mod2 > columnModes) *Mod2 = columnModes;
  return 0;
}

void AllocatePoints(double** X, _complex** values, int* count) {
  if (*count <= 0) return;
  *X = new double[*count];
  *values = new _complex[*count];
}

// One "%lg" from the text; advances the position.
bool ReadDouble(const char*& at, double* target) {
  char* end = nullptr;
  const double value = std::strtod(at, &end);
  if (end == at) return false;
  *target = value;
  at = end;
  return true;
}

void FailRead(double** X, _complex** values, int* count) {
  Free_S_matrix_element(values, X);
  *count = -1;
}

}  // namespace

void Free_S_matrix_element(_complex** values, double** X) {
  delete[] *values;
  *values = nullptr;
  delete[] *X;
  *X = nullptr;
}

char* ChooseString1(char* line, const char* key1, const char* key2, int* a, int* b) {
  char* p1 = std::strstr(line, key1);
  char* p2 = std::strstr(line, key2);
  if (!p1 || !p2) return nullptr;
  *p2 = 0;
  char* after = p2 + std::strlen(key2);
  ReadInt(p1 + std::strlen(key1), a);
  ReadInt(after, b);
  return after;
}

int ChooseString(char* line, const char* key1, const char* key2, int* a, int* b) {
  return ChooseString1(line, key1, key2, a, b) ? 1 : 0;
}

// ---- the suite's own ".s" file ----

void read_S_matrix_element_QOR(int* Input1, int* Mod1, int* Input2, int* Mod2, CString path, _complex** values,
                               double** X, int* count) {
  *count = -1;
  std::lock_guard<std::recursive_mutex> lock(QorSMatrixMutex());
  S_INDEX* index = nullptr;
  int k = 0;
  _complex** matrices = nullptr;
  FREQUENCY frequencies{};
  INPUT_DATA* inputs = nullptr;
  if (read_S_matrix(path, &index, &k, &matrices, &frequencies, &inputs) != 0) return;
  const int nf = frequencies.nf;
  auto freeAll = [&]() {
    Free_GRID_Index(&index, k);
    free_mem(frequencies.frq_list);
    free_mem(inputs);
    Free_S_read(&matrices, nf);
  };

  for (int* s : {Input1, Mod1, Input2, Mod2})
    if (*s < 1) *s = 1;
  if (nf > 0) {
    const int ports = inputs[0].nInput;
    if (*Input1 > ports) *Input1 = ports;
    if (*Input2 > ports) *Input2 = ports;
  }
  auto qualifies = [&](const INPUT_DATA& in) {
    // A first frequency without ports leaves the ports at 0: nothing qualifies then.
    return *Input1 >= 1 && *Input2 >= 1 && in.nInput >= *Input1 && in.nInput >= *Input2 && in.nMode[*Input1 - 1] >= *Mod1 &&
           in.nMode[*Input2 - 1] >= *Mod2;
  };
  int points = 0;
  for (int f = 0; f < nf; ++f)
    if (qualifies(inputs[f])) ++points;
  if (points <= 0) {
    freeAll();
    return;
  }

  *X = new double[points];
  *values = new _complex[points];
  int at = 0;
  for (int f = 0; f < nf; ++f) {
    const INPUT_DATA& in = inputs[f];
    if (!qualifies(in)) continue;
    long r = *Mod1 - 1, c = *Mod2 - 1, m = 0;
    for (int p = 0; p < in.nInput; ++p) {
      if (p < *Input1 - 1) r += in.nMode[p];
      if (p < *Input2 - 1) c += in.nMode[p];
      m += in.nMode[p];
    }
    const long element = r * m + c;
    const long size = (long)in.nSize * in.nSize;
    (*X)[at] = frequencies.frq_list[f];
    (*values)[at] = element >= 0 && element < size ? matrices[f][element] : _complex{0, 0};
    ++at;
  }
  freeAll();
  *count = points;
}

// ---- HFSS export ----

int SMatrixElementHFSS_InpMax(CString path) {
  PortModeList map;
  if (!ReadHfssAllMapLines(path, map)) return -1;
  return LastPort(map);
}

int SMatrixElementHFSS_ModMax(CString path, int* port) {
  PortModeList map;
  if (!ReadHfssAllMapLines(path, map)) return -1;
  return LastModeOf(map, *port);
}

int SMatrixElementHFSS_InpMod(int* Input1, int* Mod1, int* Input2, int* Mod2, CString path) {
  return NormaliseSelectors(Input1, Mod1, Input2, Mod2, SMatrixElementHFSS_InpMax(path),
                            [&](int* port) { return SMatrixElementHFSS_ModMax(path, port); });
}

void SMatrixElementHFSS_FreqArrayCalculation(CString path, double* /*X*/, int* count, int* N) {
  *count = -1;
  CFilePtr f = OpenText(path);
  if (!f) return;
  PortModeList map;
  if (!ReadHfssHeader(f.get(), map)) return;
  *N = (int)map.size();
  // Only the frequencies are checked here; an incomplete row fails the reading pass.
  int frequencies = 0;
  double a, b;
  while (std::fscanf(f.get(), "%lg", &a) == 1) {
    ++frequencies;
    for (long e = 0; e < (long)*N * *N; ++e)
      if (std::fscanf(f.get(), "%lg%lg", &a, &b) != 2) break;
  }
  *count = frequencies;
}

void SMatrixElementHFSS_FreqArrayAllocation(double** X, _complex** values, int* count) {
  AllocatePoints(X, values, count);
}

void SMatrixElementHFSS_FreqArrayRead(int* Input1, int* Mod1, int* Input2, int* Mod2, CString path, double** X,
                                      _complex** values, int* count, int* N) {
  if (*count <= 0 || path.IsEmpty()) return;
  CFilePtr f = OpenText(path);
  PortModeList map;
  if (!f || !ReadHfssHeader(f.get(), map) || (int)map.size() != *N) return FailRead(X, values, count);
  const long r = PositionOf(map, *Input1, *Mod1);
  const long c = PositionOf(map, *Input2, *Mod2);
  if (r < 0 || c < 0) return FailRead(X, values, count);
  const long selected = r * *N + c;
  for (int i = 0; i < *count; ++i) {
    double frequency;
    if (std::fscanf(f.get(), "%lg", &frequency) != 1) return FailRead(X, values, count);
    (*X)[i] = frequency * 1e9;  // GHz
    for (long e = 0; e < (long)*N * *N; ++e) {
      double re, im;
      if (std::fscanf(f.get(), "%lg%lg", &re, &im) != 2) return FailRead(X, values, count);
      if (e == selected) (*values)[i] = _complex{re, im};
    }
  }
}

void SMatrixElementHFSS_FreqArray(int* Input1, int* Mod1, int* Input2, int* Mod2, CString path, double** X,
                                  _complex** values, int* count, int* N) {
  SMatrixElementHFSS_FreqArrayCalculation(path, *X, count, N);
  if (*count <= 0) return;
  SMatrixElementHFSS_FreqArrayAllocation(X, values, count);
  SMatrixElementHFSS_FreqArrayRead(Input1, Mod1, Input2, Mod2, path, X, values, count, N);
}

void read_S_matrix_element_HFSS(int* Input1, int* Mod1, int* Input2, int* Mod2, CString path, _complex** values,
                                double** X, int* count) {
  *count = -1;
  if (SMatrixElementHFSS_InpMod(Input1, Mod1, Input2, Mod2, path) < 0) return;
  if (path.IsEmpty()) return;
  int N = 0;
  SMatrixElementHFSS_FreqArray(Input1, Mod1, Input2, Mod2, path, X, values, count, &N);
}

// ---- CST export ----

int SMatrixElementCST_InpMax(CString path) {
  PortModeList labels;
  if (!ReadCstLabels(path, labels)) return -1;
  return LastPort(labels);
}

int SMatrixElementCST_ModMax(CString path, int* port) {
  PortModeList labels;
  if (!ReadCstLabels(path, labels)) return -1;
  return LastModeOf(labels, *port);
}

int SMatrixElementCST_InpMod(int* Input1, int* Mod1, int* Input2, int* Mod2, CString path) {
  return NormaliseSelectors(Input1, Mod1, Input2, Mod2, SMatrixElementCST_InpMax(path),
                            [&](int* port) { return SMatrixElementCST_ModMax(path, port); });
}

void SMatrixElementCST_FreqArrayCalculation(CString path, double* /*X*/, int* count, int* N) {
  *count = -1;
  CFilePtr f = OpenText(path);
  if (!f) return;
  std::string line;
  PortModeList labels;
  int lines = 0, frequencies = 0;
  while (ReadLine(f.get(), line)) {
    if (lines == 0) ParseCstLabels(line, labels);
    if (lines >= 2) ++frequencies;  // every line from the third on, an empty one too
    ++lines;
  }
  *N = (int)labels.size();
  *count = frequencies;
}

void SMatrixElementCST_FreqArrayAllocation(double** X, _complex** values, int* count) {
  AllocatePoints(X, values, count);
}

void SMatrixElementCST_FreqArrayRead(int* Input1, int* Mod1, int* Input2, int* Mod2, CString path, double** X,
                                     _complex** values, int* count, int* N) {
  CFilePtr f = OpenText(path);
  std::string line;
  PortModeList labels;
  if (!f || !ReadLine(f.get(), line)) return FailRead(X, values, count);
  ParseCstLabels(line, labels);
  const long r = PositionOf(labels, *Input1, *Mod1);
  const long c = PositionOf(labels, *Input2, *Mod2);
  if (r < 0 || c < 0 || (int)labels.size() != *N || !ReadLine(f.get(), line)) return FailRead(X, values, count);
  if (*count <= 0 || !*X || !*values) return FailRead(X, values, count);
  const long selected = r * *N + c;
  for (int i = 0; i < *count; ++i) {
    if (!ReadLine(f.get(), line)) return FailRead(X, values, count);
    const char* at = line.c_str();
    double frequency;
    if (!ReadDouble(at, &frequency)) return FailRead(X, values, count);
    (*X)[i] = frequency;  // the export's own unit, kept as written
    // Pairs up to the selected one; the rest of the line is not needed. A line that ends
    // before the selected pair fails the read rather than plotting an invented value.
    for (long e = 0; e <= selected; ++e) {
      double magnitude, phase;
      if (!ReadDouble(at, &magnitude) || !ReadDouble(at, &phase)) return FailRead(X, values, count);
      if (e == selected) {
        const double a = phase / 180 * 3.141592653589;
        (*values)[i] = _complex{magnitude * std::cos(a), magnitude * std::sin(a)};
      }
    }
  }
}

void SMatrixElementCST_FreqArray(int* Input1, int* Mod1, int* Input2, int* Mod2, CString path, double** X,
                                 _complex** values, int* count, int* N) {
  if (path.IsEmpty()) return;
  SMatrixElementCST_FreqArrayCalculation(path, *X, count, N);
  SMatrixElementCST_FreqArrayAllocation(X, values, count);
  SMatrixElementCST_FreqArrayRead(Input1, Mod1, Input2, Mod2, path, X, values, count, N);
}

void read_S_matrix_element_CST(int* Input1, int* Mod1, int* Input2, int* Mod2, CString path, _complex** values,
                               double** X, int* count) {
  *count = -1;
  if (SMatrixElementCST_InpMod(Input1, Mod1, Input2, Mod2, path) < 0) return;
  int N = 0;
  SMatrixElementCST_FreqArray(Input1, Mod1, Input2, Mod2, path, X, values, count, &N);
}

// ---- entry point ----

void read_S_matrix_element(int* Input1, int* Mod1, int* Input2, int* Mod2, CString path, _complex** values,
                           double** X, int* count) {
  read_S_matrix_element_QOR(Input1, Mod1, Input2, Mod2, path, values, X, count);
  if (*count <= 0) read_S_matrix_element_HFSS(Input1, Mod1, Input2, Mod2, path, values, X, count);
  if (*count <= 0) read_S_matrix_element_CST(Input1, Mod1, Input2, Mod2, path, values, X, count);
}
