// The application object of a program on the window layer and its INI profile
// ("<application name>.conf" in the suite's settings folder).
#pragma once

#include <map>
#include <string>

#include "core_types.h"

class CWnd;

class CWinApp {
 public:
  virtual BOOL InitInstance() { return TRUE; }
  virtual ~CWinApp() {}

  // A non-empty name replaces the process-wide application name; the name field always
  // points at it afterwards.
  static void SetAppName(const char* name);

  CString GetProfileStringA(const char* section, const char* key, const char* defaultValue = nullptr);
  int GetProfileIntA(const char* section, const char* key, int defaultValue);
  BOOL WriteProfileStringA(const char* section, const char* key, const char* value);
  BOOL WriteProfileInt(const char* section, const char* key, int value);

  const char* m_pszAppName = "";
  CWnd* m_pMainWnd = nullptr;
};

CWinApp* AfxGetApp();

namespace qorprofile {
using Section = std::map<std::string, std::string>;
using Map = std::map<std::string, Section>;

// The process-wide application name ("QOR_Suite" until SetAppName).
const std::string& appName();
// The settings folder of the suite: $APPDATA, else $XDG_CONFIG_HOME, else $HOME/.config,
// followed by "QOR_Suite_Qt"; created when missing.
std::string settingsFolder();
// Path of this program's profile; copies a legacy profile into place when it is missing.
std::string configPath();
// Reads an INI file; a file that cannot be opened reads as an empty map.
Map read(const std::string& path);
// The same for the text of a file.
Map parse(const std::string& text);
// The text of a map as the profile stores it: sorted sections, sorted keys, a blank line after each.
std::string format(const Map& map);
// Forgets the cached profile, so that the next read comes from disk (start of a new test).
void resetCache();
}  // namespace qorprofile
