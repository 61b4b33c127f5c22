#include "win_app.h"

#include <cstdio>

namespace {
// Set at static initialisation, before any program code runs; a function-local static so
// that other modules' static initialisers may already call SetAppName.
std::string& g_appName() {
  static std::string name = "QOR_Suite";
  return name;
}

struct AppModuleInit {
  AppModuleInit() {
    g_appName();
    QorInstallNewHandler();
  }
} g_appModuleInit;
}  // namespace

CWinApp* AfxGetApp() {
  static CWinApp app;
  return &app;
}

const std::string& qorprofile::appName() { return g_appName(); }

void CWinApp::SetAppName(const char* name) {
  if (name && *name) g_appName() = name;
  AfxGetApp()->m_pszAppName = g_appName().c_str();
}

BOOL CWinApp::WriteProfileInt(const char* section, const char* key, int value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%d", value);
  return WriteProfileStringA(section, key, buffer);
}
