// Document paths of the graph document: the document made beside a bare data file, and the file
// times that live refresh compares.
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "qormarvodoc.h"

namespace {
std::string absolutePath(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  char cwd[4096];
  if (!getcwd(cwd, sizeof cwd)) return path;
  return std::string(cwd) + "/" + path;
}

bool fileExists(const std::string& path) {
  struct stat st;
  return stat(QorGraphNativePath(path.c_str()).c_str(), &st) == 0;
}

std::string fileNameOf(const std::string& path) {
  const size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}
}  // namespace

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

void CQORMARVODoc::MakeDocFileName() {
  char text[sizeof m_sError];
  if (GetPathName().empty()) {
    SetPathName(absolutePath(GetTitle()).c_str());
    const char* path = GetPathName().c_str();
    FILE* f = std::fopen(QorGraphNativePath(path).c_str(), "w");
    if (!f) {
      SetErrorPath("when open file for write %s", path);
      return;
    }
    const bool ok = std::fprintf(f, "%s\n!Graphics parameters\n", QOR_GRAPH_MAGIC) >= 0;
    if (std::fclose(f) != 0 || !ok) SetErrorPath("when write in data file %s", path);
    return;
  }
  const std::string dataPath = GetPathName();
  FILE* f = std::fopen(QorGraphNativePath(dataPath.c_str()).c_str(), "r");
  if (!f) {
    SetErrorPath("file not found %s", dataPath.c_str());
    return;
  }
#if QOR_GRAPH_REFUSE_TOS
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
  const bool haveFirst = std::fgets(&first[0], kTextSize, f) != nullptr;
  std::fclose(f);
  if (haveFirst && std::strncmp(first.c_str(), QOR_GRAPH_MAGIC, std::strlen(QOR_GRAPH_MAGIC)) == 0) return;

  const std::string docPath = absolutePath(SFileNameToDatFileName(dataPath.c_str()).GetString());
  SetPathName(docPath.c_str());
  FILE* out = std::fopen(QorGraphNativePath(docPath.c_str()).c_str(), "w");
  if (!out) {
    SetErrorPath("when open file for write %s", docPath.c_str());
    return;
  }
  if (std::fprintf(out, "%s\n!Graphics parameters\n!Graphics data\n!file name : %s\n" QOR_GRAPH_DATA_COMMENT
                        "\n" QOR_GRAPH_COLUMNS_COMMENT "\n",
                   QOR_GRAPH_MAGIC, docPath.c_str()) < 0) {
    std::fclose(out);
    std::snprintf(text, sizeof text, "when write line number %d in data file %s", 0, docPath.c_str());
    put_error_messege(text);
    return;
  }
  const std::string name = fileNameOf(dataPath);
  const bool ok = std::fprintf(out, "%s %s 1 1 1 1 1\n", name.c_str(), name.c_str()) >= 0;
  if (std::fclose(out) != 0 || !ok) SetErrorPath("when write in data file %s", docPath.c_str());
}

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
