/*
 * Opens port-signal files with the regular-stream opener under the ".t" size cap, and reads them
 * line by line, joining fgets chunks into whole lines.
 */
#include "tline.h"

#include "user_file.h"

QorTFilePtr QorOpenTFile(const char* path, std::string* reason) {
  std::string why;
  QorFileRefusal refusal = kQorFileOpened;
  QorTFilePtr f(QorOpenRegularStream(path, kMaxTFileBytes, &why, &refusal));
  if (!f && reason) *reason = refusal == kQorFileNotOpened ? std::string() : why;
  return f;
}

bool QorReadTLine(FILE* file, std::string& line) {
  line.clear();
  char buffer[4096];
  bool any = false;
  while (std::fgets(buffer, sizeof buffer, file)) {
    any = true;
    line += buffer;
    // A chunk that ends in a newline completes the line; otherwise fgets stopped at the buffer
    // size and the loop reads on.
    if (!line.empty() && line.back() == '\n') break;
  }
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return any;
}
