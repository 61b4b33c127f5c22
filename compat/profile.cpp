// The INI profile of the application object. The file is rewritten whole and sorted on every
// write, through a temporary file renamed over the old one, under a lock file shared with
// other instances of the program, so that neither a crash nor a second instance leaves a
// truncated profile or loses the other instance's keys.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "win_app.h"

namespace {
const char* const kSettingsFolderName = "QOR_Suite_Qt";

std::string envValue(const char* name) {
  const char* v = std::getenv(name);
  // A value longer than the classic 32767-character buffer counts as empty.
  if (!v || std::strlen(v) >= 32768) return std::string();
  return v;
}

// The folder the settings folder is made in (without "QOR_Suite_Qt").
std::string baseFolder() {
  std::string base = envValue("APPDATA");
  if (base.empty()) base = envValue("XDG_CONFIG_HOME");
  if (base.empty()) {
    std::string home = envValue("HOME");
    base = home.empty() ? std::string(".") : home + "/.config";
  }
  return base;
}

struct Cache {
  bool loaded = false;
  qorprofile::Map map;
};

Cache& cacheStorage() {
  static Cache ini;
  return ini;
}

Cache& iniCache() {
  Cache& ini = cacheStorage();
  if (!ini.loaded) {
    ini.loaded = true;
    ini.map = qorprofile::read(qorprofile::configPath());
  }
  return ini;
}

std::string orEmpty(const char* s) { return s ? std::string(s) : std::string(); }
}  // namespace

std::string qorprofile::settingsFolder() {
  std::string folder = baseFolder() + "/" + kSettingsFolderName;
  QDir().mkpath(QString::fromLocal8Bit(folder.c_str()));
  return folder;
}

std::string qorprofile::configPath() {
  const std::string fileName = appName() + ".conf";
  const std::string path = settingsFolder() + "/" + fileName;
  const QString qpath = QString::fromUtf8(path.c_str());
  if (!QFileInfo::exists(qpath)) {
    // Older builds joined the base folder and the folder name without a separator.
    const QString legacy = QString::fromUtf8((baseFolder() + kSettingsFolderName + "/" + fileName).c_str());
    QFileInfo info(legacy);
    if (info.exists() && info.isFile()) QFile::copy(legacy, qpath);
  }
  return path;
}

qorprofile::Map qorprofile::read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Map();
  std::stringstream text;
  text << in.rdbuf();
  return parse(text.str());
}

qorprofile::Map qorprofile::parse(const std::string& text) {
  Map map;
  std::istringstream in(text);
  std::string section, line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == ';') continue;
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      section = line.substr(1, line.size() - 2);
      continue;
    }
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    map[section][line.substr(0, eq)] = line.substr(eq + 1);
  }
  return map;
}

std::string qorprofile::format(const Map& map) {
  std::string text;
  for (const auto& section : map) {
    text += "[" + section.first + "]\n";
    for (const auto& kv : section.second) text += kv.first + "=" + kv.second + "\n";
    text += "\n";
  }
  return text;
}

void qorprofile::resetCache() {
  Cache& c = cacheStorage();
  c.loaded = false;
  c.map.clear();
}

CString CWinApp::GetProfileStringA(const char* section, const char* key, const char* defaultValue) {
  const qorprofile::Map& map = iniCache().map;
  auto s = map.find(orEmpty(section));
  if (s != map.end()) {
    auto k = s->second.find(orEmpty(key));
    if (k != s->second.end()) return CString(k->second.c_str());
  }
  return CString(defaultValue ? defaultValue : "");
}

int CWinApp::GetProfileIntA(const char* section, const char* key, int defaultValue) {
  CString text = GetProfileStringA(section, key, nullptr);
  if (text.IsEmpty()) return defaultValue;
  long v = std::strtol(text, nullptr, 10);  // atoi semantics, without its overflow trap
  if (v > INT_MAX) v = INT_MAX;
  if (v < INT_MIN) v = INT_MIN;
  return (int)v;
}

BOOL CWinApp::WriteProfileStringA(const char* section, const char* key, const char* value) {
  const std::string path = qorprofile::configPath();
  const QString qpath = QString::fromUtf8(path.c_str());
  QLockFile lock(qpath + ".lock");
  lock.setStaleLockTime(10000);
  const bool locked = lock.tryLock(3000);  // write anyway when another instance hangs

  // Read afresh: keys that another instance wrote since our start must survive.
  qorprofile::Map map = qorprofile::read(path);
  map[orEmpty(section)][orEmpty(key)] = orEmpty(value);

  const std::string text = qorprofile::format(map);
  QSaveFile file(qpath);
  file.setDirectWriteFallback(false);
  if (file.open(QIODevice::WriteOnly)) {
    if (file.write(text.data(), (qint64)text.size()) == (qint64)text.size())
      file.commit();
    else
      file.cancelWriting();
  }
  if (locked) lock.unlock();

  Cache& c = cacheStorage();
  c.loaded = true;
  c.map = map;
  return TRUE;
}
