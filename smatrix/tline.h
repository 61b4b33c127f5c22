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
