// File, colour and font dialogs and message boxes of the window layer, on Qt's standard
// dialogs and the suite's colour picker. Every modal one runs through qorRunModal, so tests
// answer them with a scripted answerer.
#pragma once

#include <QFont>
#include <QList>
#include <QString>

#include <string>

#include "core_types.h"

class CWnd;
class CDC;
class QColor;
class QIcon;
class QWidget;

#define MB_OK 0x00000000u
#define MB_OKCANCEL 0x00000001u
#define MB_YESNO 0x00000004u
#define MB_ICONSTOP 0x00000010u
#define MB_ICONERROR MB_ICONSTOP
#define MB_ICONQUESTION 0x00000020u
#define MB_ICONEXCLAMATION 0x00000030u
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONINFORMATION 0x00000040u
#define IDYES 6
#define IDNO 7

#define OFN_OVERWRITEPROMPT 0x00000002u
#define OFN_HIDEREADONLY 0x00000004u
#define OFN_PATHMUSTEXIST 0x00000800u
#define OFN_FILEMUSTEXIST 0x00001000u
#define CC_RGBINIT 0x00000001u
#define CC_FULLOPEN 0x00000002u
#define CF_SCREENFONTS 0x00000001u
#define CF_INITTOLOGFONTSTRUCT 0x00000040u
#define CF_EFFECTS 0x00000100u

// The classic message box: returns IDOK, IDCANCEL, IDYES or IDNO. Where no box can be shown
// (no widget application, or a thread other than the GUI thread) the text goes to standard
// error and the answer is the caller's safe choice: No for Yes/No, Cancel for OK/Cancel.
int AfxMessageBox(const char* text, UINT type = MB_OK, UINT helpId = 0);
int qorMessageBox(const QString& text, UINT type);

// The process-wide plain-message function; programs may install their own.
typedef void (*QorMessageHandler)(const char* text);
QorMessageHandler& qor_message_handler_slot();
// A box in the GUI thread, standard error elsewhere.
void qorDefaultMessage(const char* text);

// The colour chooser CColorDialog runs; the look-and-feel layer installs the suite's picker at
// start-up. Without one, Qt's colour dialog serves.
typedef bool (*QorColorPicker)(QWidget* parent, const QColor& initial, QColor* result, const QString& title);
void qor_set_color_picker(QorColorPicker picker);
QorColorPicker qor_color_picker();

// A classic filter ("Text (*.txt)|*.txt|All (*.*)|*.*||") as a Qt name filter.
QString qorQtFileFilter(const char* classicFilter);

class CFileDialog {
 public:
  CFileDialog(BOOL openFileDialog, const char* defaultExtension = nullptr, const char* fileName = nullptr,
              DWORD flags = 0, const char* filter = nullptr, CWnd* parent = nullptr);
  virtual ~CFileDialog() {}
  virtual int DoModal();
  // In the local 8-bit code page (UTF-8), ready for the file functions.
  CString GetPathName() const { return CString(m_strPathName.c_str()); }
  // The caption the dialog shows (8-bit, CP1251); empty leaves Qt's own. Shown in the interface
  // language when the dictionary knows it.
  void SetTitle(const char* title) { m_strTitle = title ? title : ""; }

  BOOL m_bOpenFileDialog;
  std::string m_strDefExt;
  std::string m_strFileName;
  std::string m_strFilter;
  std::string m_strPathName;
  CWnd* m_pParentWnd;
  std::string m_strTitle;
};

class CColorDialog {
 public:
  explicit CColorDialog(COLORREF initial = 0, DWORD flags = 0, CWnd* parent = nullptr)
      : m_clrColor(initial), m_pParentWnd(parent) {
    (void)flags;
  }
  virtual ~CColorDialog() {}
  virtual int DoModal();
  COLORREF GetColor() const { return m_clrColor; }

  COLORREF m_clrColor;
  CWnd* m_pParentWnd;
};

class CFontDialog {
 public:
  explicit CFontDialog(const LOGFONTA* initial = nullptr, DWORD flags = 0, CDC* printer = nullptr, CWnd* parent = nullptr);
  virtual ~CFontDialog() {}
  virtual int DoModal();
  void GetCurrentFont(LOGFONTA* font) const {
    if (font) *font = m_lf;
  }

  LOGFONTA m_lf;
  CWnd* m_pParentWnd;
};

// The font a LOGFONT describes, and the LOGFONT of a chosen font.
QFont qorFontFromLogFont(const LOGFONTA& lf);
LOGFONTA qorLogFontFromFont(const QFont& font);

class CImageList {
 public:
  CImageList() {}
  ~CImageList();
  CImageList(const CImageList&) = delete;
  CImageList& operator=(const CImageList&) = delete;

  QList<QIcon>* m_pIcons = nullptr;
};
