/*
 * Dispatches commands, command updates and messages through a target's message map. Each call
 * builds the map anew with QorBuildMessageMap and looks up one id, so the handlers reflect the
 * object at that moment. An id without an entry yields false or 0.
 */
#include "message_map.h"

#include <QAction>
#include <QCoreApplication>
#include <QMetaObject>

#include "wnd.h"

namespace {
// Only the parts the handler set are applied, so an action keeps its enabled or checked state when
// the handler calls neither Enable nor SetCheck. The action is made checkable first because Qt
// ignores setChecked on an action that is not checkable.
void applyUpdate(uint32_t id, QAction* action, const std::function<void(CCmdUI*)>& handler) {
  CCmdUI ui(id, action);
  handler(&ui);
  if (ui.m_bEnableSet) action->setEnabled(ui.m_nEnable != 0);
  if (ui.m_bCheckSet) {
    if (!action->isCheckable()) action->setCheckable(true);
    action->setChecked(ui.m_nCheck != 0);
  }
}
}  // namespace

bool qorcmd::updateAction(uint32_t id, QAction* action, CObject* target) {
  if (!action || !target) return false;
  MfcMessageMap map;
  target->QorBuildMessageMap(map);
  auto it = map.updates.find(id);
  if (it == map.updates.end()) return false;
  applyUpdate(id, action, it->second);
  return true;
}

void qorcmd::updateActions(const QMap<uint32_t, QAction*>& actions, CObject* target) {
  if (!target || actions.isEmpty()) return;
  MfcMessageMap map;
  target->QorBuildMessageMap(map);
  if (map.updates.empty()) return;
  for (auto it = actions.cbegin(); it != actions.cend(); ++it) {
    if (!it.value()) continue;
    auto handler = map.updates.find(it.key());
    if (handler != map.updates.end()) applyUpdate(it.key(), it.value(), handler->second);
  }
}

bool qorcmd::dispatchCommand(uint32_t id, CObject* target) {
  if (!target) return false;
  MfcMessageMap map;
  target->QorBuildMessageMap(map);
  auto it = map.commands.find(id);
  if (it == map.commands.end()) return false;
  it->second();
  return true;
}

LRESULT CWnd::SendMessageA(UINT message, WPARAM wParam, LPARAM lParam) {
  MfcMessageMap map;
  QorBuildMessageMap(map);
  auto it = map.messages.find(message);
  // An unhandled message returns 0.
  return it == map.messages.end() ? 0 : (LRESULT)it->second((uint64_t)wParam, (int64_t)lParam);
}

int CWnd::QorPostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return 0;
  CWnd* self = this;
  // The message is handled later by the application's event loop through SendMessageA, so the map
  // is built then. The handler's result is dropped, and a return of 1 only means the message was
  // queued.
  QMetaObject::invokeMethod(
      app, [self, message, wParam, lParam] { self->SendMessageA(message, wParam, lParam); }, Qt::QueuedConnection);
  return 1;
}
