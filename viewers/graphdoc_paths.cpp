// Document paths of the graph document: the document made beside a bare data file, and the file
// times that live refresh compares.
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <string>
#include <vector>

#include "qormarvodoc.h"

namespace {
// An empty path or one starting with "/" comes back unchanged, and so does any path when getcwd
// fails, for example when the working directory is longer than 4096 bytes.
std::string absolutePath(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  char cwd[4096];
  if (!getcwd(cwd, sizeof cwd)) return path;
  return std::string(cwd) + "/" + path;
}

// Any successful stat counts, so a directory also exists here.
bool fileExists(const std::string& path) {
  struct stat st;
  return stat(QorGraphNativePath(path.c_str()).c_str(), &st) == 0;
}

// For example, "a/b\\c.s2p" gives "c.s2p".
std::string fileNameOf(const std::string& path) {
  const size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}
}  // namespace

// The extension is cut only when the last dot comes after the last separator. With the default
// extensions, "x/y.s2p" becomes "x/y.dop", or "x/y.$op" when "x/y.dop" exists, and "dir.v1/data"
// becomes "dir.v1/data.dop".
CString CQORMARVODoc::SFileNameToDatFileName(const char* path) {
  std::string p(path ? path : "");
  const size_t dot = p.rfind('.');
  const size_t sep = p.find_last_of("/\\");
  const std::string stem = (dot != std::string::npos && (sep == std::string::npos || dot > sep)) ? p.substr(0, dot) : p;
  std::string doc = stem + "." QOR_GRAPH_DOC_EXT;
  // An existing document of that name is kept.
  if (fileExists(doc)) doc = stem + "." QOR_GRAPH_DOC_EXT_TAKEN;
  return CString(doc.c_str());
}

// A file whose first line starts with the magic word is already a document and is left as it is.
// Any other file is a bare data file: the path switches to a derived name, and a new document
// listing that file as its one curve is written there.
void CQORMARVODoc::MakeDocFileName() {
  char text[sizeof m_sError];
  if (GetPathName().empty()) {
    SetPathName(absolutePath(GetTitle()).c_str());
    const char* path = GetPathName().c_str();
    // A file of the title's name that exists already is read as any opened file is, never
    // emptied.
    if (!fileExists(path)) {
      QorUserFileWriter writer;
      if (!OpenDocWriter(writer, path)) return;
      const bool ok = std::fprintf(writer.Stream(), "%s\n!Graphics parameters\n", QOR_GRAPH_MAGIC) >= 0;
      // Commit is reached only when the header was written.
      if (!ok || !writer.Commit()) SetErrorPath("when write in data file %s", path);
      return;
    }
  }
  const std::string dataPath = GetPathName();
  std::string reason;
  QorFileRefusal refusal = kQorFileOpened;
  // Only its first line is read: an opened data file may be of any size.
  FILE* f = QorOpenRegularStream(QorGraphNativePath(dataPath.c_str()).c_str(), -1, &reason, &refusal);
  if (!f) {
    if (refusal == kQorFileNotOpened) {
      SetErrorPath("file not found %s", dataPath.c_str());
    } else {
      std::snprintf(text, sizeof text, "when open file %s: %s", dataPath.c_str(), reason.c_str());
      put_error_messege(text);
    }
    return;
  }
#if QOR_GRAPH_REFUSE_TOS
  // The length test leaves at least one character before ".tos". The compare ignores case, so
  // "A.TOS" is refused too.
  if (dataPath.size() >= 5) {
    std::string tail = dataPath.substr(dataPath.size() - 4);
    for (char& c : tail) c = (char)std::tolower((unsigned char)c);
    if (tail == ".tos") {
      std::fclose(f);
      SetErrorPath("%s is a document of QORZEB (signals), not of QOR_WQ - open it in QORZEB", dataPath.c_str());
      return;
    }
  }
#endif
  std::string first(kTextSize, '\0');
  // Only the start of the first line is read, which is all the prefix compare needs.
  const bool haveFirst = std::fgets(&first[0], kTextSize, f) != nullptr;
  std::fclose(f);
  if (haveFirst && std::strncmp(first.c_str(), QOR_GRAPH_MAGIC, std::strlen(QOR_GRAPH_MAGIC)) == 0) return;

  const std::string docPath = absolutePath(SFileNameToDatFileName(dataPath.c_str()).GetString());
  SetPathName(docPath.c_str());
  // The alternative name exists as well: a graph document made there before (for whatever data
  // file) is made anew for this one; any other file of that name is left alone.
  if (fileExists(docPath) && !IsDocFileName(docPath.c_str())) {
    SetErrorPath("when open file for write %s", docPath.c_str());
    return;
  }
  QorUserFileWriter writer;
  if (!OpenDocWriter(writer, docPath.c_str())) return;
  FILE* out = writer.Stream();
  // Each "&&" stops the writing at the first failed fprintf.
  bool written = std::fprintf(out, "%s\n!Graphics parameters\n", QOR_GRAPH_MAGIC) >= 0;
#if QOR_GRAPH_NEW_DOC_PARAMETERS
  written = written && std::fprintf(out, "#PointDrawFlag %d\n#nXType %d\n#nYType %d\n#Xmin %s\n#Xmax %s\n#Ymin %s\n"
                                         "#Ymax %s\n#nAFlagX %d\n#nAFlagY %d\n",
                                    m_nPointDrawFlag, m_nXType, m_nYType, QorGraphNumberText(m_Xmin).c_str(),
                                    QorGraphNumberText(m_Xmax).c_str(), QorGraphNumberText(m_Ymin).c_str(),
                                    QorGraphNumberText(m_Ymax).c_str(), m_nAFlagX, m_nAFlagY) >= 0;
#endif
  written = written && std::fprintf(out, "!Graphics data\n!file name : %s\n" QOR_GRAPH_DATA_COMMENT
                                         "\n" QOR_GRAPH_COLUMNS_COMMENT "\n",
                                    docPath.c_str()) >= 0;
  if (!written) {
    // Abandon drops the partial output instead of committing it.
    writer.Abandon();
    std::snprintf(text, sizeof text, "when write line number %d in data file %s", 0, docPath.c_str());
    put_error_messege(text);
    return;
  }
  // The data file is written by its bare name. ReadGraph1 resolves that name against the document
  // folder, which is the data file's own folder. The five ones are DrawFlag, Input1, Mod1, Input2
  // and Mod2.
  const std::string name = fileNameOf(dataPath);
  std::string label = name;
  del_bl3(&label[0]);
  const bool ok = std::fprintf(out, "%s %s 1 1 1 1 1\n", QorGraphTokenText(name.c_str()).c_str(), label.c_str()) >= 0;
  if (!ok || !writer.Commit()) SetErrorPath("when write in data file %s", docPath.c_str());
}

// A null path or a failed stat gives zero. For example, tv_sec 0 gives 116444736000000000 ticks,
// that is high 0x019DB1DE and low 0xD53E8000.
FILETIME CQORMARVODoc::LastWriteTime(const char* path) {
  FILETIME t{0, 0};
  struct stat st;
  if (!path || stat(QorGraphNativePath(path).c_str(), &st) != 0) return t;
  // 100-ns steps since 1601, as the Windows file time counts.
  const unsigned long long ticks = (unsigned long long)(st.st_mtim.tv_sec + 11644473600LL) * 10000000ULL +
                                   (unsigned long long)st.st_mtim.tv_nsec / 100ULL;
  t.dwLowDateTime = (DWORD)(ticks & 0xffffffffULL);
  t.dwHighDateTime = (DWORD)(ticks >> 32);
  return t;
}

// The stored times are updated as they are compared, so a change is reported once. There is no
// early exit, so every watched time is renewed in one call. Curves with DrawFlag 0 are skipped and
// keep their old times.
int CQORMARVODoc::IsDataModific() {
  int changed = 0;
  auto differs = [](const FILETIME& a, const FILETIME& b) {
    return a.dwLowDateTime != b.dwLowDateTime || a.dwHighDateTime != b.dwHighDateTime;
  };
  const FILETIME doc = LastWriteTime(GetPathName().c_str());
  if (differs(doc, m_ftDocFile)) {
    m_ftDocFile = doc;
    changed = 1;
  }
  for (int i = 0; i < m_nGraph && m_pGraph; ++i) {
    QOR_GR_DOC1& g = m_pGraph[i];
    if (!g.DrawFlag) continue;
    const FILETIME t = LastWriteTime(g.sPathName);
    if (differs(t, g.ftLastWrite)) {
      g.ftLastWrite = t;
      changed = 1;
    }
  }
  return changed;
}

// At most 15 characters of the first line are read, and only the magic prefix is compared.
int CQORMARVODoc::IsDocFileName(const char* path) {
  if (!path || !*path) return 0;
  FILE* f = QorGraphOpenRead(path);
  if (!f) return 0;
  char first[16] = {0};
  const bool read = std::fgets(first, sizeof first, f) != nullptr;
  std::fclose(f);
  return read && std::strncmp(first, QOR_GRAPH_MAGIC, std::strlen(QOR_GRAPH_MAGIC)) == 0 ? 1 : 0;
}

namespace {
bool isSep(char c) { return c == '/' || c == '\\'; }

// The components of a path: the first one (empty when the path begins with a separator), then
// the folders and the file name; an empty component between two separators counts.
std::vector<std::string> components(const std::string& p) {
  std::vector<std::string> out;
  std::string cur;
  // For example, "/a/b/c.s2p" gives "", "a", "b", "c.s2p", and "C:\\x" gives "C:", "x".
  for (char c : p) {
    if (isSep(c)) {
      out.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  out.push_back(cur);
  return out;
}

// Case is ignored, so "C:" matches "c:".
bool sameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower((unsigned char)a[i]) != std::tolower((unsigned char)b[i])) return false;
  return true;
}
}  // namespace

// The result is the index just past the first separator, or 0 when there is none; for example
// "a/b" gives 2.
int CQORMARVODoc::SelectDirName(const char* path) {
  if (!path) return 0;
  for (int i = 0; path[i]; ++i)
    if (isSep(path[i])) return i + 1;
  return 0;
}

// For example, "a\\b/c" gives 2.
int CQORMARVODoc::CalcNDirInPathName(const char* path) {
  if (!path) return 0;
  int n = 0;
  for (int i = 0; path[i]; ++i)
    if (isSep(path[i])) ++n;
  return n;
}

// The path is rewritten relative to the document's folder. It stays as it is unless both paths
// contain a separator and share their first component. For example, with document
// "/home/u/doc.dop", "/home/u/data/a.s2p" becomes "data/a.s2p" and "/home/v/a.s2p" becomes
// "../v/a.s2p".
void CQORMARVODoc::MakeRelatPathSFile(char* path) {
  if (!path) return;
  const std::string d = GetPathName();
  const std::string p = path;
  if (SelectDirName(d.c_str()) == 0 || SelectDirName(p.c_str()) == 0) return;
  const std::vector<std::string> dc = components(d), pc = components(p);
  if (!sameName(dc[0], pc[0])) return;  // another drive or share
  // Both paths have a separator, so each has at least two components and the subtraction cannot
  // wrap.
  const size_t dFolders = dc.size() - 2, pFolders = pc.size() - 2;
  size_t common = 0;
  while (common < std::min(dFolders, pFolders) && sameName(dc[1 + common], pc[1 + common])) ++common;
  // The tail of P after its first component and its common folders, separators as P wrote them.
  size_t cut = 0;
  // Each search steps past one separator. That skips common + 1 of them: the one ending the first
  // component, then one per common folder.
  for (size_t skipped = 0; skipped < common + 1; ++skipped) cut = p.find_first_of("/\\", cut) + 1;
  std::string result;
  for (size_t k = common; k < dFolders; ++k) result += "../";
  result += p.substr(cut);
  // The caller's buffer must hold kTextSize bytes.
  std::snprintf(path, kTextSize, "%s", result.c_str());
}

void CQORMARVODoc::AddGraphicsInDoc(char* path) {
  if (!path) return;
  char text[sizeof m_sError];
  // The line is added by replacing the document with its old text and the line, so that a link
  // is never written through and a failed write leaves the old document whole.
  const std::string docPath = QorGraphNativePath(GetPathName().c_str());
  std::string old, reason;
  QorUserFileWriter writer;
  // A document that is not there yet is made, as an append would make it.
  if ((fileExists(docPath) && !QorReadUserFile(docPath.c_str(), kMaxGraphDocBytes, &old, &reason)) ||
      !writer.Open(docPath.c_str(), &reason) || !writer.Stream()) {
    std::snprintf(text, sizeof text, "when open file for add %s to %s: %s", path, GetPathName().c_str(),
                  reason.c_str());
    put_error_messege(text);
    return;
  }
  // The caller's buffer itself is made relative, so the caller sees the new form afterwards.
  MakeRelatPathSFile(path);
  std::string name = fileNameOf(path);
  del_bl3(&name[0]);
  // The old text goes back unchanged, and the new line follows only if that write succeeded.
  const bool ok = writer.Write(old) && std::fprintf(writer.Stream(), "\n!New S_Matrix file was add.\n%s %s 1 1 1 1 1\n",
                                                    QorGraphTokenText(path).c_str(), name.c_str()) >= 0;
  if (!ok || !writer.Commit()) {
    std::snprintf(text, sizeof text, "when write line number %s in data file %s", path, GetPathName().c_str());
    put_error_messege(text);
  }
}

// The document's path must already be the new one. Each relative token was relative to the old
// folder. For example, going from "/p/a/doc.dop" to "/p/b/doc.dop", "d.s2p" becomes "/p/a/d.s2p"
// and then "../a/d.s2p".
void CQORMARVODoc::RebaseGraphPaths(const char* oldPath) {
  if (!oldPath || !*oldPath) return;
  const std::string old = oldPath;
  const size_t cut = old.find_last_of("/\\");
  if (cut == std::string::npos) return;
  const std::string folder = old.substr(0, cut + 1);
  std::vector<char> buffer(kTextSize);
  for (int i = 0; i < m_nGraph && m_pGraph; ++i) {
    char* t = m_pGraph[i].TFileName;
    if (!t || !t[0] || t[0] == '{') continue;
    const bool absolute = std::strchr(t, ':') || t[0] == '/' || (isSep(t[0]) && isSep(t[1]));
    std::string joined = absolute ? std::string(t) : folder + t;
    // A joined path that would not fit keeps the token as it was.
    if (joined.size() > kTextSize - 1) joined = t;
    std::snprintf(buffer.data(), kTextSize, "%s", joined.c_str());
    MakeRelatPathSFile(buffer.data());
    std::snprintf(t, kTextSize, "%s", buffer.data());
  }
}

// The command runs in the document folder and inherits handles. Both handles are closed at once,
// so nothing waits for the process. The function returns 0 when the start fails, otherwise the
// result of the last close.
int CQORMARVODoc::CreatProc(char* commandLine) {
  const std::string folder = DocFolder();
  std::memset(&m_ProcessInformation, 0, sizeof m_ProcessInformation);
  STARTUPINFOA startup;
  std::memset(&startup, 0, sizeof startup);
  startup.cb = sizeof startup;
  if (!QorCreateProcess(nullptr, commandLine, nullptr, nullptr, TRUE, 0, nullptr, folder.c_str(), &startup,
                        &m_ProcessInformation))
    return 0;
  int result = 1;
  if (m_ProcessInformation.hThread) result = CloseHandle(m_ProcessInformation.hThread);
  if (m_ProcessInformation.hProcess) result = CloseHandle(m_ProcessInformation.hProcess);
  m_ProcessInformation.hThread = m_ProcessInformation.hProcess = nullptr;
  return result;
}

int CQORMARVODoc::RunExeFile(char* program) {
  if (!program) return 0;
  while (*program == ' ' || *program == '\t' || *program == '\n') ++program;
  const std::string document = GetPathName().empty() ? GetTitle() : GetPathName();
  std::string line;
  // A program name starting with a quote, or one naming no existing file, is taken as a command
  // line and used unquoted. For example, "tool -v" gives tool -v "/d/x.dop", while an existing
  // "/opt/tool" is wrapped in quotes.
  if (program[0] == '"' || !fileExists(program))
    line = std::string(program) + " \"" + document + "\"";
  else
    line = "\"" + std::string(program) + "\" \"" + document + "\"";
  if (line.size() > kTextSize - 1) line.resize(kTextSize - 1);
  return CreatProc(&line[0]);
}

std::string QorGraphTokenText(const char* token) {
  std::string t;
  bool blank = false;
  for (const char* p = token ? token : ""; *p; ++p) {
    if (*p == '\n' || *p == '\r' || *p == '"') continue;
    blank = blank || *p == ' ' || *p == '\t';
    t.push_back(*p);
  }
  return blank ? "\"" + t + "\"" : t;
}

// Only a quoted token at the very start is taken. For example, the line "my a.s2p" label 1 leaves
// the placeholder followed by " label 1", and the token my a.s2p. An unclosed quote returns false
// and leaves the line as it was.
bool QorGraphTakeQuotedToken(char* line, char* token) {
  if (!line || line[0] != '"') return false;
  const char* close = std::strchr(line + 1, '"');
  if (!close) return false;
  const size_t length = std::min<size_t>(close - line - 1, CQORMARVODoc::kTextSize - 1);
  std::memcpy(token, line + 1, length);
  token[length] = 0;
  line[0] = '\x01';
  std::memmove(line + 1, close + 1, std::strlen(close + 1) + 1);
  return true;
}
