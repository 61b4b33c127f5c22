#include "s_remt.h"

#include <algorithm>
#include <cctype>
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

#include "user_file.h"

namespace {

using CFilePtr = std::unique_ptr<FILE, int (*)(FILE*)>;

// The bound of the element read in progress on this thread, and the cause of the first of its
// passes that stopped early.
thread_local long long t_sourceBound = kMaxSMatrixSourceBytes;
thread_local std::string t_sourceReadError;
// The (port, mode) of the element's row or column that the suite's own file lacks; 0 when none.
thread_local std::pair<int, int> t_missingMode{0, 0};

// A pass that stopped at the bound or at a read error looks like the end of the file to the
// line readers: the cause is kept, so that what was read is not taken for the whole file.
int CloseText(FILE* f) {
  if (std::ferror(f) && t_sourceReadError.empty()) t_sourceReadError = QorUserFileReadError(f);
  return std::fclose(f);
}

// A device or a pipe named as an export would keep the line readers going for ever.
CFilePtr OpenText(const CString& path) {
  if (path.IsEmpty()) return CFilePtr(nullptr, &CloseText);
  return CFilePtr(QorOpenRegularStream(path, t_sourceBound, nullptr), &CloseText);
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

// ---- the data of an HFSS export ----

// The Touchstone option line ("# GHz S RI R 50") of an export: frequency unit and pair format.
// Without one the export is read as the plain HFSS layout: GHz, real and imaginary parts.
enum PairFormat { kRealImag, kMagAngle, kDbAngle };
struct ExportOptions {
  bool touchstone = false;
  double unit = 1e9;
  PairFormat format = kRealImag;
};

bool SameWord(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (std::toupper((unsigned char)*a) != std::toupper((unsigned char)*b)) return false;
  return *a == *b;
}

// Frequency factor to Hz of a unit word; 0 when the word is none.
double UnitFactor(const char* word) {
  static const struct {
    const char* name;
    double factor;
  } kUnits[] = {{"HZ", 1.0}, {"KHZ", 1e3}, {"MHZ", 1e6}, {"GHZ", 1e9}, {"THZ", 1e12}};
  for (const auto& u : kUnits)
    if (SameWord(word, u.name)) return u.factor;
  return 0.0;
}

// Touchstone's defaults (GHz, magnitude and angle) for what the line leaves out.
void ParseOptionLine(const std::string& line, ExportOptions* options) {
  options->touchstone = true;
  options->unit = 1e9;
  options->format = kMagAngle;
  std::string copy = line.substr(line.find('#') + 1);
  for (char* word = std::strtok(&copy[0], " \t\r\n"); word; word = std::strtok(nullptr, " \t\r\n")) {
    if (const double f = UnitFactor(word)) options->unit = f;
    if (SameWord(word, "RI")) options->format = kRealImag;
    if (SameWord(word, "MA")) options->format = kMagAngle;
    if (SameWord(word, "DB")) options->format = kDbAngle;
  }
}

// The first option line of the file, if any.
ExportOptions ReadExportOptions(const CString& path) {
  ExportOptions options;
  CFilePtr f = OpenText(path);
  std::string line;
  while (f && ReadLine(f.get(), line)) {
    const size_t first = line.find_first_not_of(" \t");
    if (first != std::string::npos && line[first] == '#') {
      ParseOptionLine(line, &options);
      break;
    }
  }
  return options;
}

// The numbers of an export's data part: comments ("!" to the end of the line) and option lines
// between them are passed over. False at the end or at a word that is not a number.
bool NextNumber(FILE* f, double* value) {
  int c;
  for (;;) {
    c = std::fgetc(f);
    if (c == EOF) return false;
    if (std::isspace(c)) continue;
    if (c == '!' || c == '#') {
      while (c != EOF && c != '\n') c = std::fgetc(f);
      continue;
    }
    break;
  }
  std::string word;
  while (c != EOF && !std::isspace(c) && c != '!') {
    word.push_back((char)c);
    c = std::fgetc(f);
  }
  if (c == '!') std::ungetc(c, f);
  char* end = nullptr;
  const double v = std::strtod(word.c_str(), &end);
  if (end != word.c_str() + word.size()) return false;
  *value = v;
  return true;
}

// One pair of the export as a complex value.
_complex PairValue(const ExportOptions& options, double a, double b) {
  if (options.format == kRealImag) return _complex{a, b};
  const double magnitude = options.format == kDbAngle ? std::pow(10.0, a / 20.0) : a;
  const double angle = b * M_PI / 180.0;
  return _complex{magnitude * std::cos(angle), magnitude * std::sin(angle)};
}

// Frequency factor to Hz named on the first line of a CST export ("Frequency / GHz"); 1 when
// none is named.
double CstFrequencyFactor(const std::string& first) {
  const size_t key = first.find("Frequency");
  if (key == std::string::npos) return 1.0;
  size_t at = first.find_first_of("/[", key);
  if (at == std::string::npos || at > key + 24) return 1.0;
  at = first.find_first_not_of(" \t", at + 1);
  if (at == std::string::npos) return 1.0;
  size_t end = at;
  while (end < first.size() && std::isalpha((unsigned char)first[end])) ++end;
  const double factor = UnitFactor(first.substr(at, end - at).c_str());
  return factor > 0 ? factor : 1.0;
}

bool IsBlankLine(const std::string& line) { return line.find_first_not_of(" \t\r") == std::string::npos; }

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
  t_missingMode = {0, 0};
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
    // A mode that no frequency of the file has for its port is the cause to name.
    auto modes = [&](int port) {
      int most = 0;
      for (int f = 0; f < nf; ++f)
        if (port >= 1 && port <= inputs[f].nInput) most = std::max(most, int(inputs[f].nMode[port - 1]));
      return most;
    };
    if (nf > 0 && modes(*Input1) > 0 && modes(*Input1) < *Mod1)
      t_missingMode = {*Input1, *Mod1};
    else if (nf > 0 && modes(*Input2) > 0 && modes(*Input2) < *Mod2)
      t_missingMode = {*Input2, *Mod2};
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
  // Only the frequencies are checked here; an incomplete row fails the reading pass. The data
  // end where a frequency does not rise: Touchstone's noise parameters follow the matrices so.
  int frequencies = 0;
  double a, previous = 0;
  while (NextNumber(f.get(), &a)) {
    if (frequencies > 0 && !(a > previous)) break;
    previous = a;
    ++frequencies;
    for (long e = 0; e < 2L * *N * *N; ++e)
      if (!NextNumber(f.get(), &a)) break;
  }
  *count = frequencies;
}

void SMatrixElementHFSS_FreqArrayAllocation(double** X, _complex** values, int* count) {
  AllocatePoints(X, values, count);
}

void SMatrixElementHFSS_FreqArrayRead(int* Input1, int* Mod1, int* Input2, int* Mod2, CString path, double** X,
                                      _complex** values, int* count, int* N) {
  if (*count <= 0 || path.IsEmpty()) return;
  const ExportOptions options = ReadExportOptions(path);
  CFilePtr f = OpenText(path);
  PortModeList map;
  if (!f || !ReadHfssHeader(f.get(), map) || (int)map.size() != *N) return FailRead(X, values, count);
  const long r = PositionOf(map, *Input1, *Mod1);
  const long c = PositionOf(map, *Input2, *Mod2);
  if (r < 0 || c < 0) return FailRead(X, values, count);
  // A Touchstone two-port lists S11, S21, S12, S22: column after column.
  const long selected = options.touchstone && *N == 2 ? c * *N + r : r * *N + c;
  for (int i = 0; i < *count; ++i) {
    double frequency;
    if (!NextNumber(f.get(), &frequency)) return FailRead(X, values, count);
    (*X)[i] = frequency * options.unit;
    for (long e = 0; e < (long)*N * *N; ++e) {
      double a, b;
      if (!NextNumber(f.get(), &a) || !NextNumber(f.get(), &b)) return FailRead(X, values, count);
      if (e == selected) (*values)[i] = PairValue(options, a, b);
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
    if (lines >= 2 && !IsBlankLine(line)) ++frequencies;  // blank lines carry no frequency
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
  // The view plots Hz: the unit the first line names converts the frequencies.
  const double unit = CstFrequencyFactor(line);
  ParseCstLabels(line, labels);
  const long r = PositionOf(labels, *Input1, *Mod1);
  const long c = PositionOf(labels, *Input2, *Mod2);
  if (r < 0 || c < 0 || (int)labels.size() != *N || !ReadLine(f.get(), line)) return FailRead(X, values, count);
  if (*count <= 0 || !*X || !*values) return FailRead(X, values, count);
  const long selected = r * *N + c;
  for (int i = 0; i < *count; ++i) {
    do {
      if (!ReadLine(f.get(), line)) return FailRead(X, values, count);
    } while (IsBlankLine(line));
    const char* at = line.c_str();
    double frequency;
    if (!ReadDouble(at, &frequency)) return FailRead(X, values, count);
    (*X)[i] = frequency * unit;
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
  QorReadSMatrixElement(Input1, Mod1, Input2, Mod2, path, values, X, count, kMaxSMatrixSourceBytes);
}

void QorReadSMatrixElement(int* Input1, int* Mod1, int* Input2, int* Mod2, CString path, _complex** values,
                           double** X, int* count, long long maxBytes) {
  t_sourceReadError.clear();
  struct BoundScope {
    long long kept = t_sourceBound;
    ~BoundScope() { t_sourceBound = kept; }
  } scope;
  t_sourceBound = maxBytes;
  // A file that stopped one reader stops the next ones at the same bound: it is not tried again.
  read_S_matrix_element_QOR(Input1, Mod1, Input2, Mod2, path, values, X, count);
  if (*count <= 0 && t_sourceReadError.empty())
    read_S_matrix_element_HFSS(Input1, Mod1, Input2, Mod2, path, values, X, count);
  if (*count <= 0 && t_sourceReadError.empty())
    read_S_matrix_element_CST(Input1, Mod1, Input2, Mod2, path, values, X, count);
  if (!t_sourceReadError.empty()) {
    Free_S_matrix_element(values, X);
    *count = -1;
  }
}

std::string QorSMatrixSourceReadError() { return t_sourceReadError; }

bool QorSMatrixMissingMode(int* port, int* mode) {
  if (t_missingMode.first <= 0) return false;
  *port = t_missingMode.first;
  *mode = t_missingMode.second;
  return true;
}
