#include "core_types.h"

#include <cstdarg>
#include <cstdio>
#include <new>

const char* CString::qor_cstr_dup(const char* s) {
  if (!s) s = "";
  size_t n = std::strlen(s);
  char* p = static_cast<char*>(std::malloc(n + 1));
  std::memcpy(p, s, n + 1);
  return p;
}

char* CString::qor_cstr_cat(const char* a, const char* b) {
  size_t na = std::strlen(a), nb = std::strlen(b);
  char* p = static_cast<char*>(std::malloc(na + nb + 1));
  std::memcpy(p, a, na);
  std::memcpy(p + na, b, nb);
  p[na + nb] = 0;
  return p;
}

CString& CString::operator+=(char c) {
  size_t n = std::strlen(m_psz);
  char* p = static_cast<char*>(std::malloc(n + 2));
  std::memcpy(p, m_psz, n);
  p[n] = c;
  p[n + 1] = 0;
  m_psz = p;
  return *this;
}

void CString::Format(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  va_list ap2;
  va_copy(ap2, ap);
  int len = std::vsnprintf(nullptr, 0, format, ap);
  va_end(ap);
  if (len < 0) {
    va_end(ap2);
    m_psz = qor_cstr_empty();
    return;
  }
  char* p = static_cast<char*>(std::malloc((size_t)len + 1));
  // The old buffer stays alive, so an argument taken from this very string is still valid.
  std::vsnprintf(p, (size_t)len + 1, format, ap2);
  va_end(ap2);
  m_psz = p;
}

BOOL CException::GetErrorMessage(char* buffer, UINT size, UINT* helpContext) const {
  if (helpContext) *helpContext = 0;
  if (buffer && size != 0) {
    std::strncpy(buffer, what(), size - 1);
    buffer[size - 1] = 0;
  }
  return TRUE;
}

namespace {
// A static instance: when memory is exhausted there may be none left to make a new one.
CMemoryException g_outOfMemory;

void qorNewHandler() { throw &g_outOfMemory; }

struct QorNewHandlerInstaller {
  QorNewHandlerInstaller() { QorInstallNewHandler(); }
} g_newHandlerInstaller;
}  // namespace

void QorInstallNewHandler() { std::set_new_handler(qorNewHandler); }
