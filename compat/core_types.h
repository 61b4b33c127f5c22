// Core value and base types of the window class layer: the 8-bit string, the root
// object, the exceptions and the Win32 records the layer's interfaces pass.
#pragma once

#include <cstdint>
#include <cstring>
#include <cstdlib>

class MfcMessageMap;

typedef int32_t BOOL;
typedef uint32_t UINT;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint16_t WORD;
typedef uint8_t BYTE;
typedef uint32_t COLORREF;  // 0x00BBGGRR, red in the low byte
typedef intptr_t LPARAM;
typedef uintptr_t WPARAM;
typedef intptr_t LRESULT;
typedef void* HWND;
typedef void* HDC;
typedef void* HANDLE;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#define RGB(r, g, b) ((COLORREF)(((BYTE)(r)) | (((WORD)((BYTE)(g))) << 8) | (((DWORD)((BYTE)(b))) << 16)))
#define GetRValue(c) ((BYTE)((c) & 0xFF))
#define GetGValue(c) ((BYTE)(((c) >> 8) & 0xFF))
#define GetBValue(c) ((BYTE)(((c) >> 16) & 0xFF))

struct tagPOINT { LONG x; LONG y; };
struct tagSIZE { LONG cx; LONG cy; };
struct tagRECT { LONG left; LONG top; LONG right; LONG bottom; };
typedef tagPOINT POINT;
typedef tagSIZE SIZE;
typedef tagRECT RECT;

struct tagTEXTMETRICA {
  LONG tmHeight, tmAscent, tmDescent, tmInternalLeading, tmExternalLeading;
  LONG tmAveCharWidth, tmMaxCharWidth, tmWeight, tmOverhang;
  LONG tmDigitizedAspectX, tmDigitizedAspectY;
  BYTE tmFirstChar, tmLastChar, tmDefaultChar, tmBreakChar;
  BYTE tmItalic, tmUnderlined, tmStruckOut, tmPitchAndFamily, tmCharSet;
};
typedef tagTEXTMETRICA TEXTMETRIC;

struct LOGFONTA {
  LONG lfHeight, lfWidth, lfEscapement, lfOrientation, lfWeight;
  BYTE lfItalic, lfUnderline, lfStrikeOut, lfCharSet;
  BYTE lfOutPrecision, lfClipPrecision, lfQuality, lfPitchAndFamily;
  char lfFaceName[32];
};
typedef LOGFONTA LOGFONT;

struct tagCREATESTRUCTA {
  void* lpCreateParams;
  HANDLE hInstance;
  HANDLE hMenu;
  HWND hwndParent;
  int32_t cy, cx, y, x;
  LONG style;
  const char* lpszName;
  const char* lpszClass;
  DWORD dwExStyle;
};
typedef tagCREATESTRUCTA CREATESTRUCT;

// A point of the layer, passed by value to the views' mouse handlers.
class CPoint : public tagPOINT {
 public:
  CPoint() { x = 0; y = 0; }
  CPoint(int32_t ax, int32_t ay) { x = ax; y = ay; }
  CPoint(const tagPOINT& p) { x = p.x; y = p.y; }
  bool operator==(const CPoint& o) const { return x == o.x && y == o.y; }
  bool operator!=(const CPoint& o) const { return !(*this == o); }
};

// Names only: they appear in hook signatures and carry nothing.
class CPrintInfo;
class CArchive;
class CDumpContext;

// 8-bit text handle. Buffers are immutable and never released, so copies share one
// buffer and a text may be formatted from itself.
class CString {
 public:
  CString() : m_psz(qor_cstr_empty()) {}
  CString(const char* s) : m_psz(qor_cstr_dup(s)) {}
  CString& operator=(const char* s) { m_psz = qor_cstr_dup(s); return *this; }

  operator const char*() const { return m_psz; }
  const char* GetString() const { return m_psz; }
  int GetLength() const { return (int)std::strlen(m_psz); }
  BOOL IsEmpty() const { return m_psz[0] == 0; }

  CString& operator+=(const CString& s) { m_psz = qor_cstr_cat(m_psz, s.m_psz); return *this; }
  CString& operator+=(const char* s) { m_psz = qor_cstr_cat(m_psz, s ? s : ""); return *this; }
  CString& operator+=(char c);

  friend CString operator+(const CString& a, const CString& b) { return CString::adopt(qor_cstr_cat(a.m_psz, b.m_psz)); }
  friend CString operator+(const CString& a, const char* b) { return CString::adopt(qor_cstr_cat(a.m_psz, b ? b : "")); }
  friend CString operator+(const char* a, const CString& b) { return CString::adopt(qor_cstr_cat(a ? a : "", b.m_psz)); }

  friend bool operator==(const CString& a, const CString& b) { return std::strcmp(a.m_psz, b.m_psz) == 0; }
  friend bool operator==(const CString& a, const char* b) { return std::strcmp(a.m_psz, b ? b : "") == 0; }
  friend bool operator==(const char* a, const CString& b) { return std::strcmp(a ? a : "", b.m_psz) == 0; }
  friend bool operator!=(const CString& a, const CString& b) { return !(a == b); }
  friend bool operator!=(const CString& a, const char* b) { return !(a == b); }
  friend bool operator!=(const char* a, const CString& b) { return !(a == b); }

  void Format(const char* format, ...)
#if defined(__GNUC__)
      __attribute__((format(printf, 2, 3)))
#endif
      ;

  static char* qor_cstr_cat(const char* a, const char* b);
  static const char* qor_cstr_empty() {
    static const char empty[1] = {0};
    return empty;
  }

 private:
  static const char* qor_cstr_dup(const char* s);
  static CString adopt(const char* buffer) { CString r; r.m_psz = buffer; return r; }
  const char* m_psz;
};

class CObject {
 public:
  virtual ~CObject() {}
  virtual void QorBuildMessageMap(MfcMessageMap&) {}
};

class CException {
 public:
  virtual ~CException() {}
  virtual BOOL GetErrorMessage(char* buffer, UINT size, UINT* helpContext = nullptr) const;
  virtual const char* what() const = 0;
};

class CMemoryException : public CException {
 public:
  const char* what() const override { return "Not enough memory"; }
};

// Installs the handler that makes every failed operator new throw CMemoryException*.
// Called from static initialisation of core_types.cpp and again by the application object,
// so it holds even where the linker drops unreferenced static initialisers.
void QorInstallNewHandler();
