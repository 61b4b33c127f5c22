// Starting another program from a classic command line. The program named first is resolved
// to the suite's executable beside the running one; the line is split into an argument list
// and started without a shell.
#pragma once

#include <string>
#include <vector>

#include "core_types.h"

struct SECURITY_ATTRIBUTES {
  DWORD nLength;
  void* lpSecurityDescriptor;
  BOOL bInheritHandle;
};

struct STARTUPINFOA {
  DWORD cb;
  char* lpReserved;
  char* lpDesktop;
  char* lpTitle;
  DWORD dwX, dwY, dwXSize, dwYSize, dwXCountChars, dwYCountChars, dwFillAttribute, dwFlags;
  WORD wShowWindow, cbReserved2;
  BYTE* lpReserved2;
  HANDLE hStdInput, hStdOutput, hStdError;
};

// The handles are the started process's id (never null for a started process); they need
// no closing, CloseHandle accepts them for the callers' sake.
struct PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;
  DWORD dwProcessId;
  DWORD dwThreadId;
};

std::string QorResolveProgramName(const char* name);

BOOL QorCreateProcess(const char* applicationName, char* commandLine, SECURITY_ATTRIBUTES* processAttributes,
                      SECURITY_ATTRIBUTES* threadAttributes, int inheritHandles, DWORD creationFlags,
                      void* environment, const char* currentDirectory, STARTUPINFOA* startupInfo,
                      PROCESS_INFORMATION* processInformation);

// TRUE for a non-null handle of a started process.
BOOL CloseHandle(HANDLE handle);

namespace qorlaunch {
// The suite's executable for a program name given the Windows way ("VELDOR.EXE", "Halvix.exe",
// "qor_kvx", "QuzDesigner.exe"): compared case-insensitively without a trailing ".exe".
// Empty when the name is none of the suite's programs.
std::string suiteExecutable(const std::string& name);
// The folder of the running executable with a trailing "/", empty when unknown.
std::string executableFolder();
// Resolution against a given folder (the running executable's folder in QorResolveProgramName).
std::string resolveIn(const std::string& name, const std::string& folder);
// Splits a command line the way a Windows program receives its arguments: blanks and tabs
// separate, double quotes group, backslashes escape only quotes.
std::vector<std::string> splitCommandLine(const std::string& commandLine);
}  // namespace qorlaunch
