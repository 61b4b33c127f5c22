#include "task_values.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

int QorSearch1Param(const char* text, std::string& out) {
  out.clear();
  int round = 0, square = 0, curly = 0;
  for (int i = 0; i < 30000 && text[i]; ++i) {
    char c = text[i];
    switch (c) {
      case '(': ++round; break;
      case ')': --round; break;
      case '[': ++square; break;
      case ']': --square; break;
      case '{': ++curly; break;
      case '}': --curly; break;
      case ';':
        if (round == 0 && square == 0 && curly == 0) {
          out.assign(text, (size_t)i);
          return i + 1;
        }
        break;
      default: break;
    }
  }
  out.clear();
  return -1;
}

std::string QorDelBlanks(const std::string& text) {
  std::string r;
  r.reserve(text.size());
  for (char c : text)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') r.push_back(c);
  return r;
}

int QorEvalParam(const std::string& text, double& value, std::string& cleaned) {
  cleaned = QorDelBlanks(text);
  std::vector<char> work(cleaned.begin(), cleaned.end());
  work.push_back(0);
  value = 0;
  return i1nte_atof_1(work.data(), &value);
}

CString QorFormat(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  va_list ap2;
  va_copy(ap2, ap);
  int n = std::vsnprintf(nullptr, 0, format, ap);
  va_end(ap);
  std::vector<char> buf(n > 0 ? (size_t)n + 1 : 1, 0);
  if (n > 0) std::vsnprintf(buf.data(), buf.size(), format, ap2);
  va_end(ap2);
  return CString(buf.data());
}

bool QorIsFullPath(const char* name) {
  return name[0] == '/' || name[0] == '\\' || std::strchr(name, ':') != nullptr;
}

CString QorJoinPath(const CString& folder, const CString& name) { return folder + "/" + name; }
