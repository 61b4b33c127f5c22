// Dialog classes of the window layer on Qt Widgets: the registry that turns template ids into
// Qt forms and control ids into widget object names, the dialog lifecycle (modal and
// modeless runs, timers), control wrappers and the data exchange between members and controls.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <vector>

#include "message_map.h"
#include "wnd.h"

class QScrollArea;
class QTimer;
class CWndCtrl;
class CDialog;

#define IDOK 1
#define IDCANCEL 2

// Process-wide tables filled by each program once at start, before the first dialog.
class MfcDialogRegistry {
 public:
  // Builds one template's widgets on the given QDialog (passed untyped, as a form's setupUi takes it).
  typedef void (*SetupFn)(void* dialog);

  static void registerDialog(UINT templateId, SetupFn setup);
  // Control ids are global within a program: one id names one object name in every form.
  static void registerControlName(UINT controlId, const char* objectName);
  static SetupFn setupFor(UINT templateId);
  static const char* controlName(UINT controlId);
};

// The widget below the given one (a QWidget*, untyped) whose object name the control id is
// registered under, or null.
QWidget* findControl(void* widget, UINT controlId);

// The window that owns modal dialogs: the active non-dialog window, else the first visible
// non-dialog top-level window, else null.
QWidget* qorOwnerWindow();

// Every modal Qt dialog of the layer (dialogs, property sheets, message boxes, file and font
// dialogs) runs through qorRunModal. An installed answerer receives each one once its event
// loop runs and ends it as a user would; tests install one so that nothing waits for a user.
// A dialog the answerer leaves open is rejected. An empty answerer restores real user input.
typedef std::function<void(QDialog*)> QorDialogAnswerer;
void qorSetDialogAnswerer(QorDialogAnswerer answerer);
int qorRunModal(QDialog* dialog);

// The record passed to DoDataExchange.
class CDataExchange {
 public:
  CDataExchange(CDialog* dialog, BOOL saveAndValidate) : m_pDlgWnd(dialog), m_bSaveAndValidate(saveAndValidate) {}

  // Shows why the value of the last exchanged control is refused, gives that control the
  // focus and marks the exchange as failed; every later exchange of this record does nothing.
  void Fail(const QString& message);

  CDialog* m_pDlgWnd;
  BOOL m_bSaveAndValidate;  // 1: controls into members; 0: members into controls
  UINT m_idLastControl = 0;
  BOOL m_bFailed = FALSE;
};

class CDialog : public CWnd {
 public:
  explicit CDialog(UINT templateId, CWnd* parent = nullptr);
  ~CDialog() override;

  void QorBuildMessageMap(MfcMessageMap&) override {}
  HWND GetSafeHwnd() const override;
  BOOL DestroyWindow() override;

  virtual int DoModal();
  virtual BOOL Create(UINT templateId, CWnd* parent = nullptr);
  virtual BOOL Create(const char* templateName, CWnd* parent = nullptr);
  virtual void OnClose();
  virtual BOOL OnInitDialog();
  virtual void DoDataExchange(CDataExchange*) {}
  virtual void OnOK();
  virtual void OnCancel();
  virtual void OnPaint() {}
  virtual BOOL OnNotify(uint64_t, int64_t, LRESULT*) { return FALSE; }
  virtual void OnTimer(uint64_t) {}

  void EndDialog(int result);
  // FALSE when a value of a control was refused (the message has been shown).
  BOOL UpdateData(BOOL saveAndValidate = TRUE);
  UINT SetTimer(unsigned id, unsigned elapseMs, void* callback);
  BOOL KillTimer(unsigned id);

  // Never null: an id without control gives a wrapper around nothing.
  CWndCtrl* GetDlgItem(int controlId);
  int GetDlgItemTextA(int controlId, char* buffer, int size);
  void SetDlgItemTextA(int controlId, const char* text);
  void SetWindowTextA(const char* text);

  void QorBuildIn(void* qtDialog);
  void QorDetach();
  QDialog* qorDialog() const { return m_pQtDialog; }
  UINT qorTemplateId() const { return m_nIDTemplate; }

 protected:
  UINT m_nIDTemplate;
  QPointer<QDialog> m_pQtDialog;
  int m_bOwnsWindow = 0;
  std::map<UINT, QPointer<QTimer>> m_timers;
  CWnd* m_pParentWnd;
  std::map<UINT, CWndCtrl*> m_controls;

 private:
  // Wrappers of earlier Qt dialogs: a caller may still hold one, so they live (wrapping
  // nothing) until the dialog object goes.
  std::vector<CWndCtrl*> m_retiredControls;
  // Signals of the Qt dialog wired to this object; cut at the detach.
  std::vector<QMetaObject::Connection> m_connections;
};

// A control of a dialog, reached by control id. Its widget may be null or vanish with its
// dialog; every operation then does nothing.
class CWndCtrl : public CWnd {
 public:
  explicit CWndCtrl(QWidget* widget = nullptr) : m_pWidget(widget) {}

  CDC* GetDC() override;
  void ReleaseDC(CDC* dc) override;
  void SetFont(CFont* font, int redraw = TRUE) override;
  void SetFocus() override;

  // Returns non-zero when the control was disabled before.
  BOOL EnableWindow(BOOL enable = TRUE);
  int GetWindowTextA(char* buffer, int size) const;
  void SetWindowTextA(const char* text);

  QWidget* qorWidget() const { return m_pWidget; }
  void qorSetWidget(QWidget* widget) { m_pWidget = widget; }

 protected:
  QPointer<QWidget> m_pWidget;
};

class CProgressCtrl : public CWndCtrl {
 public:
  // The previous position; 0 when the control is not a progress bar.
  int SetPos(int position);
};

// 8-bit texts enter widgets in the platform's local code page (UTF-8), so file names survive
// a round trip; bytes that are not UTF-8 are read as CP1251, the code page of the suite's
// task files, so that texts taken from them still read right.
QString qorTextFrom8Bit(const char* text);
QByteArray qorTextTo8Bit(const QString& text);
// The longest prefix of at most maxBytes bytes that does not cut a UTF-8 character.
int qorCut8Bit(const char* text, int length, int maxBytes);

QString widgetText(const QWidget* widget);
// Texts put into labels and into disabled or read-only fields pass the interface translation.
void setWidgetText(QWidget* widget, const QString& text);

void DDX_Control(CDataExchange* dx, int controlId, CWndCtrl& control);
void DDX_Check(CDataExchange* dx, int controlId, int& value);
void DDX_Radio(CDataExchange* dx, int firstControlId, int& value);
void DDX_Text(CDataExchange* dx, int controlId, int& value);
void DDX_Text(CDataExchange* dx, int controlId, long& value);
void DDX_Text(CDataExchange* dx, int controlId, unsigned& value);
void DDX_Text(CDataExchange* dx, int controlId, float& value);
void DDX_Text(CDataExchange* dx, int controlId, double& value);
void DDX_Text(CDataExchange* dx, int controlId, CString& value);
void DDX_Text(CDataExchange* dx, int controlId, char* buffer, int size);
void DDV_MaxChars(CDataExchange* dx, CString& value, int count);
void DDV_MaxChars(CDataExchange* dx, char* buffer, int count);
void DDV_MinMaxInt(CDataExchange* dx, int value, int minimum, int maximum);
void DDV_MinMaxDouble(CDataExchange* dx, const double& value, double minimum, double maximum);

// Layout-less forms: their controls move into a scroll area that fits the screen; the first
// show stretches the form to its texts. "QOR_DIALOG_DEBUG" prints the sizes.
void qorFitLayoutlessDialog(QDialog* dialog);
void qorRefitAfterShow(QDialog* dialog, QWidget* container, QScrollArea* scrollArea);
// A wanted window size cut to 95 % of the available width and 92 % of its height.
QSize qorFitToScreen(const QSize& wanted, const QSize& available);
