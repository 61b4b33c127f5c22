/*
 * Keeps side-file names taken from task text inside the task folder. The name's text is checked
 * first, with no leading separator, no ":" and no part made of dots only. Its real place is then
 * checked by resolving links with realpath and comparing that place with the real task folder.
 * QorTaskSideFilePath runs these steps in order: it turns separators into "/", strips a leading
 * copy of the folder, checks the text, joins the name to the folder and checks the real place.
 * QorEpsOutputName and QorRefusalCause build the names and the refusal texts that callers report.
 */
#include "side_file.h"

#include <limits.h>
#include <stdlib.h>
#include <strings.h>

#include <algorithm>
#include <cstring>

#include "task_values.h"

bool QorIsTaskRelativeName(const char* name) {
  std::string n = name ? name : "";
  // An empty name, a leading "/" or "\" and any ":" (a drive name) are refused before the parts
  // are looked at.
  if (n.empty() || n[0] == '/' || n[0] == '\\' || n.find(':') != std::string::npos) return false;
  size_t start = 0;
  // The loop runs while start is at most the size, so the last part is checked even when it is
  // empty; it ends when start reaches size + 1.
  while (start <= n.size()) {
    size_t end = n.find_first_of("/\\", start);
    if (end == std::string::npos) end = n.size();
    std::string comp;
    // Blanks and tabs are dropped so that ". ." counts as dots only; "a/ ../b" gives the part ".."
    // and is refused, while a single "." is allowed.
    for (size_t i = start; i < end; ++i)
      if (n[i] != ' ' && n[i] != '\t') comp.push_back(n[i]);
    // "..", "..." and the like climb out of the folder on some systems.
    if (comp.size() >= 2 && comp.find_first_not_of('.') == std::string::npos) return false;
    start = end + 1;
  }
  return true;
}

namespace {
// "a/b" gives "a", "/x" gives "/" and "x" gives ".".
std::string ParentOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}
}  // namespace

bool QorLiesInTaskFolder(const std::string& path, const char* taskFolder, bool written, std::string* link) {
  char root[PATH_MAX], real[PATH_MAX];
  // Without its folder nothing of the task can be opened either.
  if (!::realpath(taskFolder && *taskFolder ? taskFolder : ".", root)) return true;
  // A link on the way that leads out, even to nothing, is named with where it leads.
  std::string through, target;
  // A link that leads out is refused before realpath is tried, because realpath would fail on a
  // link that points at nothing.
  if (QorUserPathLeavesFolder(taskFolder && *taskFolder ? taskFolder : root, path.c_str(), written, &through,
                              &target)) {
    if (link && !through.empty()) *link = "{" + through + "} is a link to {" + target + "}";
    return false;
  }
  // A written file is judged by its folder, since the file itself may not exist yet.
  std::string at = written ? ParentOf(path) : path;
  // Climbs up to the nearest part that exists; when ParentOf stops changing the path ("." or "/"),
  // nothing could be resolved and the name is accepted.
  while (!::realpath(at.c_str(), real)) {
    const std::string up = ParentOf(at);
    if (up == at) return true;
    at = up;
  }
  const size_t n = std::strlen(root);
  if (n == 1) return true;  // the task folder is "/"
  // The character after the prefix must end the path or be "/", so a root "/tmp/task" does not
  // accept "/tmp/task2/x".
  return std::strncmp(real, root, n) == 0 && (real[n] == 0 || real[n] == '/');
}

std::string QorOutsideRule(const std::string& link, const char* plain) {
  return link.empty() ? plain : "(" + link + ", which leads out of the task folder)";
}

bool QorTaskSideFilePath(const char* name, const char* taskFolder, std::string& path, bool written,
                         std::string* link) {
  std::string n = name ? name : "", folder = taskFolder ? taskFolder : "";
  std::replace(n.begin(), n.end(), '\\', '/');
  std::replace(folder.begin(), folder.end(), '\\', '/');
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  // With folder "t", the name "t/a.sig" becomes "a.sig"; the name must be longer than the folder
  // plus its "/".
  if (!folder.empty() && n.size() > folder.size() + 1 && n.compare(0, folder.size(), folder) == 0 &&
      n[folder.size()] == '/')
    n.erase(0, folder.size() + 1);
  if (!QorIsTaskRelativeName(n.c_str())) return false;
  // The root folder "/" is joined without a doubled slash.
  path = folder.empty() ? n : (folder == "/" ? "/" + n : folder + "/" + n);
  return QorLiesInTaskFolder(path, folder.c_str(), written, link);
}

bool QorHasExtension(const char* name) {
  const char* s = name ? name : "";
  const char* slash = std::strrchr(s, '/');
  const char* back = std::strrchr(s, '\\');
  const char* last = slash > back ? slash : back;
  return std::strchr(last ? last + 1 : s, '.') != nullptr;
}

bool QorEpsOutputName(const char* expression, int block, std::string& name, std::string& error,
                      const char* taskFolder) {
  name.clear();
  const char* expr = expression ? expression : "";
  // A name is read only when the expression begins with "[" and has a "]".
  const char* close = expr[0] == '[' ? std::strchr(expr, ']') : nullptr;
  if (!close) return true;
  name.assign(expr + 1, close);
  if (name.empty()) return true;
  // A task writes grids only: whatever the name says, the file gets the ".eps" extension.
  if (name.size() < 4 || strcasecmp(name.c_str() + name.size() - 4, ".eps") != 0) name += ".eps";
  std::string path, link;
  // Without a task folder only the text rule applies, and no link is looked up.
  if (taskFolder ? QorTaskSideFilePath(name.c_str(), taskFolder, path, true, &link)
                 : QorIsTaskRelativeName(name.c_str()))
    return true;
  error = QorFormat("eps file {%s} for block %d must be in the task folder or in its subfolder %s", name.c_str(), block,
                    QorOutsideRule(link).c_str())
              .GetString();
  return false;
}

std::string QorRefusalCause(QorFileRefusal refusal, const std::string& reason) {
  // A missing file or a refused permission adds nothing to the message; every other refusal adds
  // ": " and the reason.
  return refusal == kQorFileOpened || refusal == kQorFileNotOpened ? std::string() : ": " + reason;
}
