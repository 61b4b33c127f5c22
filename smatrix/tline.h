// Line access to port-signal files (".t"): whole lines of any length, with the line end
// (LF or CR LF) removed, and the test that tells a data row from a header line.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

struct QorTFileCloser {
  void operator()(FILE* f) const {
    if (f) std::fclose(f);
  }
};
// An open ".t" file, closed when it goes out of scope.
using QorTFilePtr = std::unique_ptr<FILE, QorTFileCloser>;

// A port-signal file has one line per time step: far more than any run writes is not read.
constexpr long long kMaxTFileBytes = 4LL << 30;

// Opens a ".t" file for reading when it is a regular file (a pipe would hold the open, a device
// would never end); its reads stop at kMaxTFileBytes, where the stream's error flag is set. An
// empty pointer when refused, with the cause in *reason unless the system refused the open.
QorTFilePtr QorOpenTFile(const char* path, std::string* reason);

// Reads the next line into line; false at the end of the file.
bool QorReadTLine(FILE* file, std::string& line);

// Data rows begin with a blank; everything else is a header or comment line.
inline bool QorIsTDataRow(const std::string& line) {
  return !line.empty() && (line[0] == ' ' || line[0] == '\t');
}

// True when line begins with prefix.
inline bool QorTLineHas(const std::string& line, const char* prefix) {
  return line.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}
