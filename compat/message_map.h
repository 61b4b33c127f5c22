// Message maps: per-object tables of command, command-update and message handlers, built
// afresh by the object's QorBuildMessageMap for every dispatch and update pass.
#pragma once

#include <QMap>

#include <cstdint>
#include <functional>
#include <map>

#include "core_types.h"

class QAction;
class CCmdUI;

class MfcMessageMap {
 public:
  std::map<uint32_t, std::function<void()>> commands;
  std::map<uint32_t, std::function<void(CCmdUI*)>> updates;
  std::map<uint32_t, std::function<int64_t(uint64_t, int64_t)>> messages;
};

// What an update handler asks of one command's action.
class CCmdUI {
 public:
  CCmdUI(uint32_t id, QAction* action) : m_nID(id), m_pAction(action) {}
  void Enable(int on = TRUE) {
    m_nEnable = on;
    m_bEnableSet = 1;
  }
  void SetCheck(int check = 1) {
    m_nCheck = check;
    m_bCheckSet = 1;
  }

  uint32_t m_nID;
  QAction* m_pAction;
  int32_t m_nEnable = 1;
  int32_t m_bEnableSet = 0;
  int32_t m_nCheck = 0;
  int32_t m_bCheckSet = 0;
};

namespace qorcmd {
// Runs the target's update handler for the id on the action; false when there is none.
bool updateAction(uint32_t id, QAction* action, CObject* target);
// The same for every pair, with one map built for the whole pass.
void updateActions(const QMap<uint32_t, QAction*>& actions, CObject* target);
// Calls the target's command handler for the id; false when there is none.
bool dispatchCommand(uint32_t id, CObject* target);
}  // namespace qorcmd
