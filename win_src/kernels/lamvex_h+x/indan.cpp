/*
 * Turns a task file into a preprocessed copy beside it and reads that copy line by line for the
 * kernel. SetQuzFileName checks the task, fixes and anchors its folder, removes copies left by
 * dead runs and builds this run's copy. GetLine yields normalised lines, skipping blank and "!"
 * lines, up to "#EOF". Each lookup (counting steps, finding step n, then a section in it) closes
 * and reopens the copy so reading starts from the top. Sections must be read in order: "#PARM"
 * first, since topology and output use its values, and "#OUTPUT" after "#TOPOLOGY", whose block
 * list the S-matrix check walks.
 */
#include "indan.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "side_file.h"
#include "task_preprocessor.h"
#include "task_status.h"
#include "task_values.h"
#include "user_file.h"

namespace {

// A line of at most kLineBuffer - 2 characters plus its newline fits the fgets buffer; longer
// lines are refused unless they are comments.
const int kLineBuffer = 20000;
const int kPathMax = 259;

bool Starts(const char* line, const char* key) { return std::strncmp(line, key, std::strlen(key)) == 0; }

// Leading blanks and tabs go; the first run after the first word becomes one blank, every later
// run its first character; the line end stays.
std::string Normalise(const char* s) {
  while (*s == ' ' || *s == '\t') ++s;
  // Example: "  A\t\t B  C\r\n" becomes "A B C\n".
  std::string out;
  bool firstRun = true;
  while (*s) {
    if (*s == ' ' || *s == '\t') {
      out.push_back(firstRun ? ' ' : *s);
      firstRun = false;
      while (*s == ' ' || *s == '\t') ++s;
      continue;
    }
    // A carriage return just before a newline is dropped, so a CRLF blank line becomes "\n" and is
    // skipped by GetLine; a lone CR is kept.
    if (*s == '\r' && s[1] == '\n') {
      ++s;
      continue;
    }
    out.push_back(*s++);
  }
  return out;
}

constexpr char kPreprMark[] = "~$Prepr$~";

// A run killed on a file system without unnamed files leaves its preprocessed copy of the task
// (named with the run's process id) and perhaps its temporary file: the next run of the task
// removes those whose process is gone, when they carry the mark of the file module's own.
void RemoveDeadPreprFiles(const std::string& task) {
  const size_t slash = task.rfind('/');
  // folder keeps its trailing slash, and is empty for a bare name (read as the working folder), so
  // folder + entry rebuilds the path.
  const std::string folder = slash == std::string::npos ? std::string() : task.substr(0, slash + 1);
  const std::string prefix = task.substr(folder.size()) + kPreprMark;
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return;
  std::set<std::string> dead;
  while (const dirent* e = ::readdir(dir)) {
    const std::string entry = e->d_name;
    // Only entries made of the task's file name followed by kPreprMark are considered.
    if (entry.compare(0, prefix.size(), prefix) != 0) continue;
    size_t end = prefix.size();
    while (end < entry.size() && end - prefix.size() < 10 && entry[end] >= '0' && entry[end] <= '9') ++end;
    // No digits, or a leading zero, cannot come from the "%lu" of getpid, so such entries are left
    // alone.
    if (end == prefix.size() || entry[prefix.size()] == '0') continue;
    if (!QorProcessGone(std::strtol(entry.c_str() + prefix.size(), nullptr, 10))) continue;
    // The set keeps each name once, cut after the digits, so a copy and its temporaries of one
    // process lead to one call of each remover.
    dead.insert(entry.substr(0, end));
  }
  ::closedir(dir);
  for (const std::string& name : dead) {
    const std::string path = folder + name;
    QorRemoveMarkedLeftover(path.c_str());
    QorRemoveDeadTemporaries(path.c_str());
  }
}

}  // namespace

// A relative name is put after the working folder, and comes back unchanged if that folder can't
// be read. The path is split at "/"; "." and empty parts are dropped, and ".." removes the part
// before it but never climbs above the root. Example: "/a/./b/../c//d" gives "/a/c/d", and "/.."
// gives "/".
CString QorFullPathName(const char* name) {
  std::string path = name;
  if (path.empty() || path[0] != '/') {
    std::vector<char> cwd(4096);
    if (!getcwd(cwd.data(), cwd.size())) return name;
    path = std::string(cwd.data()) + "/" + path;
  }
  std::vector<std::string> parts;
  size_t start = 1;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string full;
  for (const std::string& p : parts) full += "/" + p;
  return full.empty() ? "/" : full.c_str();
}

CQorKVH_Indan::CQorKVH_Indan() : m_nStep(0), m_pFile(nullptr) {}

CQorKVH_Indan::~CQorKVH_Indan() { DeleteData(); }

// Returns the reader to its state before any task: the copy is closed and removed and the anchored
// folder released, so a new SetQuzFileName starts clean.
void CQorKVH_Indan::DeleteData() {
  m_output.DeleteData();
  m_param.DeleteData();
  m_nStep = 0;
  m_error.Clear();
  ClosePreprFile();
  m_prepr.Remove();
  if (!m_csAnchor.IsEmpty()) QorReleaseUserFolder(m_csAnchor);
  m_csAnchor = m_csCurrentPath = m_csQuzFileName = m_csPreprFileName = "";
}

int CQorKVH_Indan::OpenPreprFile() {
  // An open copy is kept where it is, not rewound; callers that need the top close it first.
  if (m_pFile) return 0;
  if (m_csPreprFileName.IsEmpty()) {
    m_error.PutErrorMessage("You foget set quz file name");
    return -1;
  }
  // The kernel's own file, as long as the preprocessor made it: no bound of its own.
  m_pFile = m_prepr.Reopen();
  if (!m_pFile) {
    m_error.PutErrorMessage(QorFormat("Can't open prepr file %s", (const char*)m_csPreprFileName));
    return -1;
  }
  QorTaskPutTrace("Load prepr.");
  return 0;
}

void CQorKVH_Indan::ClosePreprFile() {
  if (m_pFile) std::fclose(m_pFile);
  m_pFile = nullptr;
  QorTaskPutTrace("UnLoad prepr.");
}

void CQorKVH_Indan::SetCurrentPath() {
  if (m_csQuzFileName.GetLength() > 30000) {
    m_error.PutErrorMessage(QorFormat("very long file name %s", (const char*)m_csQuzFileName));
    return;
  }
  std::string full = QorFullPathName(m_csQuzFileName).GetString();
  size_t at = full.find_last_of("/\\");
  // The folder is the text before the last "/" or "\": "/home/t/a.quz" gives "/home/t"; a
  // separator at position 0 or 1, as in "/a.quz", gives an empty folder.
  m_csCurrentPath = at != std::string::npos && at >= 2 ? full.substr(0, at).c_str() : "";
}

void CQorKVH_Indan::MakePreprFile() {
  QorTaskPutTrace("Load prepr.");
  std::string why;
  // A failure to create the copy goes into m_error, which MainPrepr is handed with the copy.
  if (!m_prepr.Create(m_csPreprFileName, &why))
    m_error.PutErrorMessage(QorFormat("Can't open prepr file %s: %s", (const char*)m_csPreprFileName, why.c_str()));
  MainPrepr(m_csPreprFileName, m_csQuzFileName, m_csCurrentPath, m_error, &m_prepr);
  QorTaskPutTrace("UnLoad prepr.");
}

void CQorKVH_Indan::SetQuzFileName(CString task) {
  // The previous task, its copy and its anchor are dropped before anything of the new one is
  // checked.
  DeleteData();
  std::string why;
  QorFileRefusal refusal = kQorFileOpened;
  if (!QorCheckUserFile(task, -1, &why, &refusal)) {
    if (task.GetLength() >= 260)
      m_error.PutErrorMessage(QorFormat("can't open file %s: the path is %d characters long, at most 259 are supported",
                                        (const char*)task, task.GetLength()));
    else
      m_error.PutErrorMessage(
          QorFormat("can't open file %s%s", (const char*)task, QorRefusalCause(refusal, why).c_str()));
    return;
  }
  m_csQuzFileName = task;
  SetCurrentPath();
  if (IsError()) return;
  // From here on every name of the task (includes, signals, grids, outputs) is opened beneath
  // the folder as it is now, whatever a link in it becomes later.
  if (!m_csCurrentPath.IsEmpty() && QorAnchorUserFolder(m_csCurrentPath)) m_csAnchor = m_csCurrentPath;
  RemoveDeadPreprFiles(task.GetString());
  // The process id keeps two kernels on one task from sharing or deleting each other's copy.
  CString name = QorFormat("%s%s%lu", (const char*)task, kPreprMark, (unsigned long)getpid());
  // The copy's name is the task path, kPreprMark and the decimal process id; its full form must
  // have 1 to 259 characters, or no copy is made.
  unsigned long length = (unsigned long)QorFullPathName(name).GetLength();
  if (length < 1 || length > (unsigned long)kPathMax) {
    m_error.PutErrorMessage(QorFormat("the path to the task is too long: the temporary file %s needs %lu characters, at "
                                      "most 259 are supported; move the task to a shorter folder",
                                      (const char*)name, length));
    return;
  }
  m_csPreprFileName = name;
  MakePreprFile();
}

// Returns 0 with the next normalised line that is not blank or a "!" comment, opening the copy on
// first use. Returns -1 on a line starting with "#EOF" (line holds it, m_error stays clear, the
// file stays open), or with m_error set when the file ends without "#EOF" or a line is too long.
int CQorKVH_Indan::GetLine(CString& line) {
  if (IsError()) return -1;
  if (!m_pFile && OpenPreprFile() != 0) return -1;
  std::vector<char> buf(kLineBuffer);
  for (;;) {
    if (!std::fgets(buf.data(), kLineBuffer, m_pFile)) {
      m_error.PutErrorMessage(QorFormat("Missing %s", "#EOF"));
      ClosePreprFile();
      return -1;
    }
    size_t n = std::strlen(buf.data());
    // A full buffer without a newline means the line goes on, unless the file ends exactly there.
    if (n == (size_t)kLineBuffer - 1 && buf[n - 1] != '\n') {
      int c = std::fgetc(m_pFile);
      if (c != EOF) {
        std::ungetc(c, m_pFile);
        const char* s = buf.data();
        while (*s == ' ' || *s == '\t') ++s;
        // An overlong comment line is read through to its newline and skipped instead of refused.
        if (*s == '!') {
          while ((c = std::fgetc(m_pFile)) != EOF && c != '\n') {
          }
          continue;
        }
        m_error.PutErrorMessage(QorFormat("A line of the task is longer than %d characters: {%.60s...}", kLineBuffer - 2,
                                          buf.data()));
        ClosePreprFile();
        return -1;
      }
    }
    std::string s = Normalise(buf.data());
    if (s.empty() || s == "\n" || s[0] == '!') continue;
    line = s.c_str();
    return Starts(line, "#EOF") ? -1 : 0;
  }
}

// Reads from the current position to "#EOF", counting "#STEP"/"#END_STEP" pairs; a nested or
// unmatched marker sets m_error and gives 0.
int CQorKVH_Indan::CountSteps() {
  int steps = 0;
  bool open = false, output = false;
  std::map<std::string, std::set<std::string>> frequencies;
  CString line;
  for (;;) {
    if (GetLine(line) != 0) {
      if (IsError()) return 0;
      break;  // "#EOF"
    }
    if (Starts(line, "#STEP")) {
      if (open) {
        m_error.PutErrorMessage(QorFormat("Missing %s", "#END_STEP"));
        return 0;
      }
      open = true;
    } else if (Starts(line, "#END_STEP")) {
      if (!open) {
        m_error.PutErrorMessage(QorFormat("Missing %s", "#STEP"));
        return 0;
      }
      open = false;
      ++steps;
    } else if (Starts(line, "#OUTPUT")) {
      output = true;
    } else if (Starts(line, "#END_OUTPUT")) {
      output = false;
    } else if (output && Starts(line, "SMATRIX")) {
      std::vector<std::string> fields;
      const char* text = (const char*)line + 7;
      std::string field;
      for (int used; fields.size() < 2 && (used = QorSearch1Param(text, field)) >= 0; text += used)
        fields.push_back(QorDelBlanks(field));
      if (fields.size() < 2) continue;
      std::string name = fields[0], freq = fields[1];
      // The same default extension ReadSmatrix adds, so "res" and "res.s" count as one file.
      if (name.find('.') == std::string::npos) name += ".s";
      char* end = nullptr;
      double v = std::strtod(freq.c_str(), &end);
      // A frequency that parses completely as a number is rewritten with %.12g, so "1e9" and
      // "1000000000" count once; other text is compared as written.
      if (!freq.empty() && end && *end == 0) freq = QorFormat("%.12g", v).GetString();
      frequencies[name].insert(freq);
    }
  }
  if (open) {
    m_error.PutErrorMessage(QorFormat("Missing %s", "#END_STEP"));
    return 0;
  }
  for (const auto& f : frequencies)
    if (f.second.size() > 99) {
      m_error.PutErrorMessage(QorFormat(
          "%s %s: %d different frequencies in the task, at most 99 fit in one S-matrix file - split the sweep into several %s files",
          "SMATRIX", f.first.c_str(), (int)f.second.size(), "SMATRIX"));
      return 0;
    }
  return steps;
}

int CQorKVH_Indan::GetNStepMax() {
  if (IsError()) return 0;
  // Closing then opening rewinds the copy to its first line; it is closed again after counting.
  ClosePreprFile();
  if (OpenPreprFile() != 0) return 0;
  int steps = CountSteps();
  ClosePreprFile();
  return IsError() ? 0 : steps;
}

int CQorKVH_Indan::GetNStepMax(CString task) {
  SetQuzFileName(task);
  return GetNStepMax();
}

void CQorKVH_Indan::SetStepNumber(int n) {
  if (!IsError()) m_nStep = n;
}

// Rewinds and reads up to the n-th "#STEP" line, leaving the file just after it; an n of 0 or less
// leaves it at the top.
void CQorKVH_Indan::FindStep(int n) {
  if (IsError()) return;
  ClosePreprFile();
  if (OpenPreprFile() != 0) return;
  CString line;
  for (int found = 0; found < n;) {
    if (GetLine(line) != 0) {
      m_error.PutErrorMessage(QorFormat("very big step number %d", n));
      ClosePreprFile();
      return;
    }
    if (Starts(line, "#STEP")) ++found;
  }
}

int CQorKVH_Indan::FindSection() {
  if (IsError()) return 0;
  CString line;
  for (;;) {
    // The search stops at the step's "#END_STEP", so a section of a later step is never found;
    // returning -1 here sets no error, leaving the message to the caller.
    if (GetLine(line) != 0 || Starts(line, "#END_STEP")) {
      ClosePreprFile();
      return -1;
    }
    if (Starts(line, m_csStartMarker)) return 0;
  }
}

int CQorKVH_Indan::FindSection(const char* start, const char* end) {
  m_csStartMarker = start;
  m_csEndMarker = end;
  return FindSection();
}

// Gives 0 with a line inside the section; -1 without error at the end marker, the file staying
// open after it; -1 with a "Missing" message when "#EOF" or "#END_STEP" comes first.
int CQorKVH_Indan::GetLineSection(CString& line) {
  int rc = GetLine(line);
  if (IsError()) return -1;
  if (rc == 0 && Starts(line, m_csEndMarker)) return -1;
  if (rc != 0 || Starts(line, "#END_STEP")) {
    m_error.PutErrorMessage(QorFormat("Missing  %s", (const char*)m_csEndMarker));
    ClosePreprFile();
    return -1;
  }
  return 0;
}

// Collects one group from "BLOCK " to "END_B", each line ending in a newline and the "END_B" line
// left out. A -1 without error at the section's end marker is how the caller's loop ends; any
// other malformed group sets m_error.
int CQorKVH_Indan::GetBlock(CString& text) {
  std::string block;
  text = "";
  CString line;
  if (GetLineSection(line) != 0) return -1;
  if (!Starts(line, "BLOCK ")) {
    m_error.PutErrorMessage(QorFormat("{%s} must {%s} in %s section", (const char*)line, "BLOCK ", "#TOPOLOGY"));
    return -1;
  }
  for (;;) {
    block += line.GetString();
    if (block.back() != '\n') block.push_back('\n');
    int rc = GetLineSection(line);
    if (IsError()) return -1;
    if (rc == 0 && Starts(line, "END_B")) break;
    if (rc != 0 || Starts(line, "BLOCK ")) {
      m_error.PutErrorMessage(QorFormat("Missing  %s", "END_B"));
      return -1;
    }
  }
  text = block.c_str();
  return 0;
}

bool CQorKVH_Indan::OpenSection(int n, const char* start, const char* end) {
  FindStep(n);
  if (IsError()) return false;
  if (FindSection(start, end) != 0) {
    if (IsError()) return false;
    // A "#PARM" missing from a later step gets a message saying each step must give its own
    // parameters.
    if (std::strcmp(start, "#PARM") == 0 && n > 1)
      m_error.PutErrorMessage(QorFormat(
          "Missing section %s in %d step. Every step is an independent task: write X_MIN, X_MAX, Y_MIN, Y_MAX, DELTA, TIME, "
          "FREQ in the section %s of every step",
          start, n, start));
    else
      m_error.PutErrorMessage(QorFormat("Missing section %s in %d step", start, n));
    return false;
  }
  return true;
}

void CQorKVH_Indan::ReadParamSection() {
  for (int i = 1; i <= m_nStep && !IsError(); ++i) ReadParamSection(i);
}

void CQorKVH_Indan::ReadParamSection(int i) {
  if (IsError()) return;
  // m_param is emptied only at step 1, so values from earlier steps stay while later ones are
  // read; ClearSeen runs at every step.
  if (i == 1) m_param.DeleteData();
  if (OpenSection(i, "#PARM", "#END_PARM")) {
    m_param.ClearSeen();
    CString line;
    while (GetLineSection(line) == 0) m_param.Read(line, m_error);
    m_param.IsCorrectly(m_error);
  }
  ClosePreprFile();
}

void CQorKVH_Indan::ReadTopologySection() {
  if (IsError()) return;
  m_topology.DeleteData();
  // The topology takes the parameters already read, so ReadParamSection must run first.
  m_topology.SetParam(&m_param);
  if (OpenSection(m_nStep, "#TOPOLOGY", "#END_TOPOLOGY")) {
    CString text;
    while (GetBlock(text) == 0) m_topology.Read(text, m_error);
    m_topology.IsCorrectly(m_error, m_csCurrentPath);
    if (!IsError()) m_topology.AddPathForFile(m_csCurrentPath);
  }
  ClosePreprFile();
}

void CQorKVH_Indan::ReadLinkListSection() {
  if (IsError()) return;
  m_topology.SetParam(&m_param);
  if (OpenSection(m_nStep, "#LINK_LIST", "#END_LINK")) {
    CString line;
    while (GetLineSection(line) == 0) m_topology.ReadLink(line, m_error);
    m_topology.IsCorrectlyLink(m_error);
  }
  ClosePreprFile();
}

void CQorKVH_Indan::ReadOutputSection() {
  if (IsError()) return;
  m_output.DeleteData();
  // The "#PARM" units scale the output line values, and the folder lets ReadName check where
  // output names lie.
  m_output.SetFreqAndTimeUnit(m_param.rGetFreqUnit(), m_param.rGetTimeUnit());
  m_output.SetTaskFolder(m_csCurrentPath);
  if (OpenSection(m_nStep, "#OUTPUT", "#END_OUTPUT")) {
    CString line;
    while (GetLineSection(line) == 0) m_output.Read(line, m_error);
    m_output.IsCorrectly(m_error);
    if (!IsError()) {
      m_output.AddPath(m_csCurrentPath);
      // The S-matrix check walks the block list built by ReadTopologySection, so the topology must
      // be read before this.
      m_output.CheckSmatrix(m_topology.GetBlockList(), &m_param, m_nStep, m_error);
    }
  }
  ClosePreprFile();
}
