/*
 * Starts another program from a Windows-style process request. With no application name,
 * QorCreateProcess resolves the command line's first token through resolveIn against the running
 * executable's folder and puts it back quoted. splitCommandLine then yields the program and
 * arguments for a detached QProcess. An optional environment block replaces the child's
 * environment, and the child's id fills every PROCESS_INFORMATION field.
 */
#include "launch.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <unistd.h>

#include <cctype>
#include <climits>

namespace {
// Rows match by name alone, so an old name such as "veldor" may share another program's
// executable.
struct SuiteName {
  const char* name;        // lower case, without ".exe"
  const char* executable;  // as built into the program folder
};

// Every name under which one suite program starts another, old names included.
const SuiteName kSuiteNames[] = {
    {"quzdesigner", "QuzDesigner"}, {"lamvex_x", "lamvex_x"}, {"lamvex_h", "lamvex_h"},
    {"qor_wq", "qor_wq"},           {"qorzeb", "qorzeb"},     {"qormarvo", "qormarvo"},
    {"halvix", "halvix"},           {"labgen", "labgen"},     {"veldor", "halvix"},
    {"qor_kvx", "lamvex_x"},        {"qor_kvh", "lamvex_h"},
};

// Only A to Z change, so matching ignores case for ASCII letters alone.
std::string lowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
  return s;
}

// Strips a last extension reading ".exe" in any case: "Halvix.EXE" gives "Halvix", while
// "tool.exe.bak" stays whole.
std::string withoutExe(const std::string& s) {
  const size_t dot = s.rfind('.');
  if (dot != std::string::npos && lowerAscii(s.substr(dot)) == ".exe") return s.substr(0, dot);
  return s;
}

bool isRegularFile(const std::string& path) {
  QFileInfo info(QString::fromLocal8Bit(path.c_str()));
  return info.exists() && !info.isDir();
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Program-name resolution applied to the first token of a command line.
std::string resolveProgramImpl(const std::string& name) {
  return qorlaunch::resolveIn(name, qorlaunch::executableFolder());
}
}  // namespace

// "VELDOR.EXE" becomes "veldor", which the table maps to "halvix".
std::string qorlaunch::suiteExecutable(const std::string& name) {
  const std::string key = lowerAscii(withoutExe(name));
  for (const SuiteName& n : kSuiteNames)
    if (key == n.name) return n.executable;
  return std::string();
}

std::string qorlaunch::executableFolder() {
  char buffer[PATH_MAX + 1];
  // readlink adds no terminating NUL, so its returned length builds the string; a result filling
  // PATH_MAX may be cut short and counts as unknown.
  const ssize_t n = readlink("/proc/self/exe", buffer, PATH_MAX);
  if (n <= 0 || n >= PATH_MAX) return std::string();
  std::string path(buffer, (size_t)n);
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Tries, in order, the name as a path, then that path with "\" turned to "/", then inside folder
// the base name's suite executable or else its lower-cased form without ".exe".
// "C:\Tools\VELDOR.EXE" fails as both paths and yields folder + "halvix"; anything not found comes
// back unchanged.
std::string qorlaunch::resolveIn(const std::string& name, const std::string& folder) {
  if (name.empty()) return name;
  const size_t sep = name.find_last_of("/\\");
  if (sep != std::string::npos) {
    if (isRegularFile(name)) return name;
    // A path written on Windows names its folders with "\".
    if (name.find('\\') != std::string::npos) {
      std::string unixPath = name;
      for (char& c : unixPath)
        if (c == '\\') c = '/';
      if (isRegularFile(unixPath)) return unixPath;
    }
  }
  const std::string base = sep == std::string::npos ? name : name.substr(sep + 1);
  std::string program = suiteExecutable(base);
  if (program.empty()) program = lowerAscii(withoutExe(base));
  if (!folder.empty() && !program.empty()) {
    const std::string candidate = folder + program;
    if (isRegularFile(candidate)) return candidate;
  }
  return name;
}

std::vector<std::string> qorlaunch::splitCommandLine(const std::string& line) {
  std::vector<std::string> args;
  size_t i = 0;
  const size_t n = line.size();
  bool first = true;
  while (true) {
    while (i < n && isBlank(line[i])) ++i;
    if (i >= n) break;
    std::string arg;
    if (first) {
      // The program name has no escapes: a quote runs to the next quote.
      first = false;
      bool quoted = false;
      while (i < n && (quoted || !isBlank(line[i]))) {
        if (line[i] == '"')
          quoted = !quoted;
        else
          arg += line[i];
        ++i;
      }
      args.push_back(arg);
      continue;
    }
    bool quoted = false;
    while (i < n && (quoted || !isBlank(line[i]))) {
      if (line[i] == '\\') {
        size_t slashes = 0;
        while (i < n && line[i] == '\\') {
          ++slashes;
          ++i;
        }
        if (i < n && line[i] == '"') {
          arg.append(slashes / 2, '\\');
          if (slashes % 2) {
            arg += '"';
            ++i;
          }
        } else {
          arg.append(slashes, '\\');
        }
        continue;
      }
      if (line[i] == '"') {
        if (quoted && i + 1 < n && line[i + 1] == '"') {
          arg += '"';  // "" inside quotes is one literal quote
          i += 2;
          continue;
        }
        // The quote itself is dropped: a"b c"d is the single argument ab cd.
        quoted = !quoted;
        ++i;
        continue;
      }
      arg += line[i++];
    }
    args.push_back(arg);
  }
  return args;
}

std::string QorResolveProgramName(const char* name) { return resolveProgramImpl(name ? name : ""); }

BOOL QorCreateProcess(const char* applicationName, char* commandLine, SECURITY_ATTRIBUTES*, SECURITY_ATTRIBUTES*,
                      int, DWORD, void* environment, const char* currentDirectory, STARTUPINFOA*,
                      PROCESS_INFORMATION* processInformation) {
  std::string line = commandLine ? commandLine : "";
  const bool noAppName = !applicationName || !*applicationName;
  if (noAppName && line.find_first_not_of(" \t") != std::string::npos) {
    size_t i = line.find_first_not_of(" \t");
    std::string program, rest;
    if (line[i] == '"') {
      // An unclosed quote makes the whole rest of the line the program.
      const size_t close = line.find('"', i + 1);
      program = line.substr(i + 1, close == std::string::npos ? std::string::npos : close - i - 1);
      rest = close == std::string::npos ? std::string() : line.substr(close + 1);
    } else {
      const size_t end = line.find_first_of(" \t", i);
      program = line.substr(i, end == std::string::npos ? std::string::npos : end - i);
      rest = end == std::string::npos ? std::string() : line.substr(end);
    }
    const std::string resolved = resolveProgramImpl(program);
    // Quoting keeps a resolved path with spaces as one token; rest keeps its separating blank.
    if (resolved != program) line = "\"" + resolved + "\"" + rest;
  }

  // No shell ever sees the line: it becomes a program and an argument list.
  std::vector<std::string> args = qorlaunch::splitCommandLine(line);
  QString program;
  // The line's first token is always taken as the program's own name and left out of the
  // arguments, even when applicationName is given.
  if (!noAppName)
    program = QString::fromLocal8Bit(applicationName);
  else if (!args.empty())
    program = QString::fromLocal8Bit(args.front().c_str());
  if (program.isEmpty()) return FALSE;
  QStringList arguments;
  for (size_t k = 1; k < args.size(); ++k) arguments << QString::fromLocal8Bit(args[k].c_str());

  QProcess process;
  process.setProgram(program);
  process.setArguments(arguments);
  if (currentDirectory && *currentDirectory) process.setWorkingDirectory(QString::fromLocal8Bit(currentDirectory));
  if (environment) {
    // A classic environment block: "NAME=value" texts, each ended by a NUL, the block by another.
    QProcessEnvironment env;
    // The search for '=' starts one character in, so a name beginning with '=' keeps it, and an
    // entry with no later '=' is skipped. The block replaces the whole inherited environment.
    for (const char* p = static_cast<const char*>(environment); *p; p += std::strlen(p) + 1) {
      const char* eq = std::strchr(p + 1, '=');
      if (eq) env.insert(QString::fromLocal8Bit(p, (qsizetype)(eq - p)), QString::fromLocal8Bit(eq + 1));
    }
    process.setProcessEnvironment(env);
  }
  qint64 pid = 0;
  // Nothing waits for the child; a failed start returns FALSE and leaves processInformation
  // untouched.
  if (!process.startDetached(&pid)) return FALSE;
  if (processInformation) {
    processInformation->hProcess = reinterpret_cast<HANDLE>((intptr_t)pid);
    processInformation->hThread = reinterpret_cast<HANDLE>((intptr_t)pid);
    processInformation->dwProcessId = (DWORD)pid;
    processInformation->dwThreadId = (DWORD)pid;
  }
  return TRUE;
}

// Nothing is closed; only a null handle gives FALSE.
BOOL CloseHandle(HANDLE handle) { return handle ? TRUE : FALSE; }
