/*
 * Runs CDialog objects on Qt dialogs. DoModal and Create look up the template's setup function and
 * build a QorModalDialog, and QorBuildIn fills it: it wires OK, Cancel and message-map commands to
 * the object, calls OnInitDialog and pushes members into controls. QorModalDialog sends close,
 * Escape and paint back to the CDialog until QorDetach makes it forget the object. Modal runs go
 * through qorRunModal, where an installed answerer can end the dialog in place of a user.
 * QorDetach stops timers, cuts connections and retires control wrappers, and each path that drops
 * a Qt dialog here calls it before deleting the dialog.
 */
#include "dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>

#include <cstdio>

#include "dialog_decorator.h"

namespace {
// The Qt side of one CDialog: closing, Escape and painting go to the dialog object.
class QorModalDialog : public QDialog {
 public:
  // Created without a parent; DoModal reparents it to the owner window afterwards.
  explicit QorModalDialog(CDialog* served) : QDialog(nullptr), m_served(served) {}
  // Called by QorDetach, so a Qt dialog that outlives its CDialog (deleteLater, parent deletion)
  // never calls into a destroyed object; afterwards reject falls back to QDialog::reject and close
  // and paint stop forwarding.
  void forget() { m_served = nullptr; }

  // Escape lands here; the object's OnCancel decides, and the default one calls EndDialog(0),
  // which calls done(0).
  void reject() override {
    if (m_served)
      m_served->OnCancel();
    else
      QDialog::reject();
  }

 protected:
  void closeEvent(QCloseEvent* event) override {
    // The close is refused, so the window stays open unless OnClose ends it; the default OnClose
    // ends it through EndDialog(0).
    event->ignore();
    if (m_served) m_served->OnClose();
  }
  void showEvent(QShowEvent* event) override {
    // Brings the dialog to the front and gives it keyboard focus even when it opens over another
    // window.
    QDialog::showEvent(event);
    raise();
    activateWindow();
  }
  void paintEvent(QPaintEvent* event) override {
    QDialog::paintEvent(event);
    if (m_served) m_served->OnPaint();
  }

 private:
  CDialog* m_served;
};

// A function-local static exists at first use, whatever the order of static initialisation.
QorDialogAnswerer& answerer() {
  static QorDialogAnswerer slot;
  return slot;
}

void reportMissingForm(UINT templateId) { std::fprintf(stderr, "QOR: разметка диалога %u не найдена\n", templateId); }

void decorate(QDialog* dialog) {
  if (QorDialogDecorator d = qor_dialog_decorator()) d(dialog);
}
}  // namespace

void qorSetDialogAnswerer(QorDialogAnswerer a) { answerer() = std::move(a); }

// Returns 0 for a null dialog, else the result of exec.
int qorRunModal(QDialog* dialog) {
  if (!dialog) return 0;
  if (answerer()) {
    QPointer<QDialog> d = dialog;
    // A zero-delay shot with the dialog as context runs once exec's event loop handles events, and
    // is dropped if the dialog is deleted first; the QPointer covers the answer deleting the
    // dialog.
    QTimer::singleShot(0, dialog, [d] {
      // A copy: the answer may run further dialogs, or replace the answerer.
      QorDialogAnswerer a = answerer();
      if (a && d) a(d);
      // A dialog the answer leaves visible is rejected, so exec returns even when the answerer
      // does nothing.
      if (d && d->isVisible()) d->done(QDialog::Rejected);
    });
  }
  return dialog->exec();
}

// Without a QApplication no widgets exist, so null; popups and tooltips are never owners.
QWidget* qorOwnerWindow() {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
  QWidget* active = QApplication::activeWindow();
  if (active && !qobject_cast<QDialog*>(active)) return active;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    const Qt::WindowType type = w->windowType();
    if (type == Qt::Popup || type == Qt::ToolTip) continue;
    if (w->isVisible() && !qobject_cast<QDialog*>(w)) return w;
  }
  return nullptr;
}

CDialog::CDialog(UINT templateId, CWnd* parent) : m_nIDTemplate(templateId), m_pParentWnd(parent) {}

CDialog::~CDialog() {
  // Taken before QorDetach clears m_pQtDialog and m_bOwnsWindow; only a window made by Create is
  // owned, so only that one is deleted here.
  QDialog* owned = m_bOwnsWindow ? m_pQtDialog.data() : nullptr;
  QorDetach();
  delete owned;
  for (auto& entry : m_controls) delete entry.second;
  for (CWndCtrl* c : m_retiredControls) delete c;
}

HWND CDialog::GetSafeHwnd() const { return static_cast<HWND>(m_pQtDialog.data()); }

int CDialog::DoModal() {
  // A template without a registered setup function gives IDCANCEL and no window.
  if (!MfcDialogRegistry::setupFor(m_nIDTemplate)) {
    reportMissingForm(m_nIDTemplate);
    return IDCANCEL;
  }
  // One Qt dialog per object: a modeless window of this object is still open.
  if (m_pQtDialog) return IDCANCEL;
  // A QPointer because the owner window may delete the dialog during exec; deleting a null pointer
  // then does nothing.
  QPointer<QorModalDialog> dialog = new QorModalDialog(this);
  // Passing the dialog's own flags keeps it a separate window while it belongs to the owner.
  if (QWidget* owner = qorOwnerWindow()) dialog->setParent(owner, dialog->windowFlags());
  QorBuildIn(dialog.data());
  decorate(dialog);
  const int result = qorRunModal(dialog);
  // Detach while the dialog is alive, so forget and the disconnects reach it before the delete.
  QorDetach();
  delete dialog.data();
  // Only done(1), which only EndDialog(IDOK) gives, means IDOK; for example an answerer's Rejected
  // or EndDialog(IDCANCEL) both end as IDCANCEL.
  return result == 1 ? IDOK : IDCANCEL;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent) {
  // A zero id or null parent keeps the constructor's value, which the name overload relies on.
  if (templateId) m_nIDTemplate = templateId;
  if (parent) m_pParentWnd = parent;
  if (!MfcDialogRegistry::setupFor(m_nIDTemplate)) {
    reportMissingForm(m_nIDTemplate);
    return FALSE;
  }
  // An already open window counts as success without a second one.
  if (m_pQtDialog) return TRUE;
  auto* dialog = new QorModalDialog(this);
  // Closing keeps the dialog alive; m_bOwnsWindow makes DestroyWindow or the destructor free it.
  dialog->setAttribute(Qt::WA_DeleteOnClose, false);
  QorBuildIn(dialog);
  decorate(dialog);
  m_bOwnsWindow = 1;
  // show, not exec: Create returns at once, and OK or Cancel later hide the window through done
  // while it stays attached.
  dialog->show();
  return TRUE;
}

BOOL CDialog::Create(const char*, CWnd* parent) { return Create(0u, parent); }

void CDialog::OnClose() { EndDialog(0); }

BOOL CDialog::OnInitDialog() { return TRUE; }

void CDialog::OnOK() {
  // A refused value keeps the dialog open; the failing exchange has already shown its message.
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(0); }

void CDialog::EndDialog(int result) {
  // IDOK maps to 1 and every other result to 0; without a Qt dialog nothing happens.
  if (m_pQtDialog) m_pQtDialog->done(result == IDOK ? 1 : 0);
}

BOOL CDialog::UpdateData(BOOL saveAndValidate) {
  CDataExchange dx(this, saveAndValidate);
  DoDataExchange(&dx);
  return dx.m_bFailed ? FALSE : TRUE;
}

// Returns 0 without a dialog. Setting an existing id first kills the old timer, so one id has one
// timer; the callback is ignored and OnTimer(id) is called instead.
UINT CDialog::SetTimer(unsigned id, unsigned elapseMs, void*) {
  if (!m_pQtDialog) return 0;
  KillTimer(id);
  auto* timer = new QTimer(m_pQtDialog);
  timer->setInterval((int)elapseMs);
  // The lambda holds this; QorDetach stops these timers, and the timer is parented to the Qt
  // dialog, so it dies with it.
  QObject::connect(timer, &QTimer::timeout, timer, [this, id] { OnTimer(id); });
  timer->start();
  m_timers[id] = timer;
  return id;
}

BOOL CDialog::KillTimer(unsigned id) {
  auto it = m_timers.find(id);
  if (it == m_timers.end()) return FALSE;
  QPointer<QTimer> timer = it->second;
  m_timers.erase(it);
  // The entry is erased first, so a timer already gone or made for an earlier Qt dialog is
  // forgotten and FALSE returned.
  if (!m_pQtDialog || !timer || timer->parent() != m_pQtDialog) return FALSE;
  timer->stop();
  // deleteLater, because KillTimer may run inside that timer's own timeout handler.
  timer->deleteLater();
  return TRUE;
}

BOOL CDialog::DestroyWindow() {
  OnDestroy();
  QPointer<QDialog> dialog = m_pQtDialog;
  const bool owned = m_bOwnsWindow != 0;
  QorDetach();
  // Only a window made by Create is deleted, and later, since DestroyWindow may be called from one
  // of its handlers; TRUE is returned even with no window.
  if (dialog && owned) {
    dialog->hide();
    dialog->deleteLater();
  }
  return TRUE;
}

// Wrappers are cached per id, so repeated calls give the same pointer until QorDetach retires it;
// an id without a widget gets a wrapper around null.
CWndCtrl* CDialog::GetDlgItem(int controlId) {
  auto it = m_controls.find((UINT)controlId);
  if (it != m_controls.end()) return it->second;
  auto* control = new CWndCtrl(findControl(m_pQtDialog.data(), (UINT)controlId));
  m_controls[(UINT)controlId] = control;
  return control;
}

void CDialog::QorBuildIn(void* qtDialog) {
  if (!qtDialog) return;
  auto* dialog = static_cast<QDialog*>(qtDialog);
  MfcDialogRegistry::SetupFn setup = MfcDialogRegistry::setupFor(m_nIDTemplate);
  // Set before the setup function and OnInitDialog, so lookups made from them find this dialog.
  m_pQtDialog = dialog;
  if (setup) setup(dialog);

  // Connections use the dialog as context, so they end with it, and are stored so QorDetach can
  // cut them earlier.
  if (auto* ok = qobject_cast<QAbstractButton*>(findControl(dialog, IDOK)))
    m_connections.push_back(QObject::connect(ok, &QAbstractButton::clicked, dialog, [this] { OnOK(); }));
  if (auto* cancel = qobject_cast<QAbstractButton*>(findControl(dialog, IDCANCEL)))
    m_connections.push_back(QObject::connect(cancel, &QAbstractButton::clicked, dialog, [this] { OnCancel(); }));

  MfcMessageMap map;
  QorBuildMessageMap(map);
  for (const auto& entry : map.commands) {
    // OK and Cancel already go to the virtual OnOK and OnCancel; a map entry for them would run a
    // second handler.
    if (entry.first == IDOK || entry.first == IDCANCEL) continue;
    QWidget* w = findControl(dialog, entry.first);
    // Copied into the lambda so the handler outlives the local map.
    const std::function<void()> handler = entry.second;
    auto call = [handler] { handler(); };
    // The signal depends on the widget class: a click, a user's edit (not setText), a combo
    // activation or a list item click; other widgets and missing controls stay unwired.
    if (auto* b = qobject_cast<QAbstractButton*>(w))
      m_connections.push_back(QObject::connect(b, &QAbstractButton::clicked, dialog, call));
    else if (auto* e = qobject_cast<QLineEdit*>(w))
      m_connections.push_back(QObject::connect(e, &QLineEdit::textEdited, dialog, call));
    else if (auto* c = qobject_cast<QComboBox*>(w))
      m_connections.push_back(QObject::connect(c, QOverload<int>::of(&QComboBox::activated), dialog, call));
    else if (auto* l = qobject_cast<QListWidget*>(w))
      m_connections.push_back(QObject::connect(l, &QListWidget::itemClicked, dialog, call));
  }

  // OnInitDialog runs first so members it sets reach the controls through UpdateData(FALSE).
  OnInitDialog();
  UpdateData(FALSE);
  if (!dialog->layout()) qorFitLayoutlessDialog(dialog);
}

// Only timers parented to the current Qt dialog are stopped, but every entry is forgotten.
void CDialog::QorDetach() {
  if (m_pQtDialog)
    for (auto& entry : m_timers)
      if (entry.second && entry.second->parent() == m_pQtDialog) entry.second->stop();
  m_timers.clear();
  for (const QMetaObject::Connection& c : m_connections) QObject::disconnect(c);
  m_connections.clear();
  // m_pQtDialog may be any QDialog given to QorBuildIn; only a QorModalDialog has forget.
  if (auto* served = dynamic_cast<QorModalDialog*>(m_pQtDialog.data())) served->forget();
  m_pQtDialog = nullptr;
  m_bOwnsWindow = 0;
  for (auto& entry : m_controls) {
    // Wrappers stay alive for callers holding them but wrap nothing; the next GetDlgItem builds
    // new ones.
    entry.second->qorSetWidget(nullptr);
    m_retiredControls.push_back(entry.second);
  }
  m_controls.clear();
}
