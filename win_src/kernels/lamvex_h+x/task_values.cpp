/*
 * Cuts keyword-line parameters at the first ";" outside brackets, strips blanks and hands the text
 * to i1nte_atof_1. QorReadLineParam chains these steps: it advances the caller's text pointer past
 * each parameter and scales the value. The CQorLibError overloads turn failures into messages in
 * the holder, built with QorFormat.
 */
#include "task_values.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

int QorSearch1Param(const char* text, std::string& out) {
  out.clear();
  int round = 0, square = 0, curly = 0;
  // Brackets are only counted, not matched. In "a)(b;" the depth returns to zero at the ";" and
  // the text splits there, while a ";" inside "(a;b)" does not split it. The scan stops after
  // 30,000 characters or at the terminating zero.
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
          // For "2*(a;b);c" the result is "2*(a;b)" with 8 characters used, the ";" included.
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

std::string QorFormatV(const char* format, va_list ap) {
  va_list ap2;
  va_copy(ap2, ap);
  // The first pass only measures the output. It works on a copy because one vsnprintf consumes a
  // va_list, and ap is still needed below.
  int n = std::vsnprintf(nullptr, 0, format, ap2);
  va_end(ap2);
  std::string s;
  if (n > 0) {
    // The extra byte takes vsnprintf's terminating zero, which the next resize drops again.
    s.resize((size_t)n + 1);
    std::vsnprintf(&s[0], s.size(), format, ap);
    s.resize((size_t)n);
  }
  return s;
}

CString QorFormat(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::string s = QorFormatV(format, ap);
  va_end(ap);
  return CString(s.c_str());
}

bool QorIsFullPath(const char* name) {
  return name[0] == '/' || name[0] == '\\' || std::strchr(name, ':') != nullptr;
}

CString QorJoinPath(const CString& folder, const CString& name) { return folder + "/" + name; }

int QorReadLineParam(CQorLibError& error, const CString& line, const char*& text, double factor, double& value) {
  std::string param, cleaned;
  int used = QorSearch1Param(text, param);
  if (used < 0) {
    error.PutErrorMessage(QorFormat("Missing separator ';' in {%s}", (const char*)line));
    return -1;
  }
  // The pointer moves past the ";" before evaluation, so it stays advanced even when evaluation
  // fails.
  text += used;
  double v;
  if (QorEvalParam(param, v, cleaned) != 0) {
    error.PutErrorMessage(QorFormat("In{%s}{%s}%s", (const char*)line, cleaned.c_str(), expr_get_error()));
    return -1;
  }
  value = v * factor;
  return 0;
}

int QorSearch1Param(CQorLibError& error, CString& out, const char* text) {
  std::string param;
  int used = QorSearch1Param(text, param);
  if (used < 0) {
    error.PutErrorMessage("Missing separator ;");
    return -1;
  }
  out = param.c_str();
  return used;
}
