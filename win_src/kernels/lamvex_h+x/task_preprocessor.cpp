#include "task_preprocessor.h"

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <vector>

#include "side_file.h"
#include "task_values.h"
#include "user_file.h"

namespace {

const int kDefaultCells = 30000000;
const int kLineMax = 500000;          // logical lines of "#include" and "#define"
const int kMaxFormalParams = 58;
const int kMaxPieces = 799999;
const int kMaxIncludeDepth = 64;
const int kIncludePathMax = 260;
const int kNameMax = 511;             // task and output names

std::atomic<int> g_cellCapacity{kDefaultCells};
std::atomic<int> g_failAllocation{QOR_PREPR_ALLOC_NONE};

const char kNoMemoryBuffer[] = "preprocessor: not enough memory for the buffer";
const char kIncludeOutside[] =
    "#include: the file must be in the task folder or in its subfolder %s: %s";
const char kIncludeRule[] = "('..' and drive names are not allowed)";

// A taking of memory at `site`: throws as a failed allocation would when a test asks for it.
void Take(QorPreprAllocation site) {
  if (g_failAllocation.load() == site) throw std::bad_alloc();
}

std::string Fmt(size_t cut, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

// printf into a text of at most `cut` characters.
std::string Fmt(size_t cut, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::string s = QorFormatV(format, ap);
  va_end(ap);
  if (s.size() > cut) s.resize(cut);
  return s;
}

bool IsWordChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// Reads one line with its line feed; a CR before the line feed (or at the end of the file)
// is dropped, so CR LF and LF texts give the same units. Lines longer than the buffer arrive
// in pieces, as fgets delivers them.
bool ReadLine(FILE* f, std::vector<char>& buf, std::string& line) {
  if (!std::fgets(buf.data(), (int)buf.size(), f)) return false;
  line.assign(buf.data());
  size_t n = line.size();
  if (n >= 2 && line[n - 1] == '\n' && line[n - 2] == '\r') {
    line.erase(n - 2, 1);
  } else if (n >= 1 && line[n - 1] == '\r' && std::feof(f)) {
    line.erase(n - 1, 1);
  }
  return true;
}

// The text as a chain of character cells: insertion and deletion at the cursor cost only the
// cells touched. Cell 0 heads the chain; a cell with character 0 ends a unit (one read line).
// Cells are taken in chunks as needed, up to the capacity, so a small task takes little memory
// and a runaway expansion stops at the capacity; deleted cells are reused first.
class CellBuffer {
 public:
  explicit CellBuffer(int capacity) : m_capacity(capacity) { Alloc(0); }
  // True once a chunk of cells could not be taken: the memory ran out before the capacity.
  bool NoMemory() const { return m_bNoMemory; }
  int32_t Next(int32_t c) const { return Link(c); }
  char Ch(int32_t c) const { return m_chunks[(size_t)(c >> kShift)].ch[c & kMask]; }
  bool HasFree() const { return m_free >= 0 || m_used < m_capacity; }

  // Inserts the text after `at` (and an end cell when asked); returns the last inserted cell,
  // `at` for nothing inserted, or -2 when the cells ran out.
  int32_t Insert(int32_t at, const char* s, size_t n, bool endCell) {
    int32_t last = at;
    for (size_t i = 0; i <= n; ++i) {
      if (i == n && !endCell) break;
      int32_t c = Alloc(i < n ? s[i] : 0);
      if (c < 0) return -2;
      Link(c) = Link(last);
      Link(last) = c;
      last = c;
    }
    return last;
  }
  // Unlinks up to n cells after `at` to the free list.
  void Delete(int32_t at, int64_t n) {
    while (n-- > 0) {
      int32_t c = Link(at);
      if (c < 0) return;
      Link(at) = Link(c);
      Link(c) = m_free;
      m_free = c;
    }
  }
  // True when the cells after `at` hold the pattern.
  bool Matches(int32_t at, const char* pattern) const {
    int32_t c = at;
    for (const char* p = pattern; *p; ++p) {
      c = Link(c);
      if (c < 0 || Ch(c) != *p) return false;
    }
    return true;
  }
  // Copies the characters after `at` up to the next end cell: 0 when the end cell was reached
  // (not copied), -2 when more than `max` characters stand before it, -1 when the chain ended.
  int GetUnit(int32_t at, std::string& out, size_t max) const {
    out.clear();
    for (int32_t c = Link(at); c >= 0; c = Link(c)) {
      if (Ch(c) == 0) return 0;
      if (out.size() >= max) return -2;
      out.push_back(Ch(c));
    }
    return -1;
  }

 private:
  static const int kShift = 20;
  static const int32_t kMask = (1 << kShift) - 1;
  struct Chunk {
    std::unique_ptr<char[]> ch;
    std::unique_ptr<int32_t[]> link;
  };
  int32_t& Link(int32_t c) { return m_chunks[(size_t)(c >> kShift)].link[c & kMask]; }
  int32_t Link(int32_t c) const { return m_chunks[(size_t)(c >> kShift)].link[c & kMask]; }

  int32_t Alloc(char ch) {
    int32_t c;
    if (m_free >= 0) {
      c = m_free;
      m_free = Link(c);
    } else {
      if (m_used >= m_capacity) return -1;
      c = m_used;
      if ((c & kMask) == 0) {
        try {
          Take(QOR_PREPR_ALLOC_BUFFER);
          Chunk chunk;
          chunk.ch.reset(new char[(size_t)kMask + 1]);
          chunk.link.reset(new int32_t[(size_t)kMask + 1]);
          m_chunks.push_back(std::move(chunk));
        } catch (...) {
          m_bNoMemory = true;
          return -1;
        }
      }
      ++m_used;
    }
    m_chunks[(size_t)(c >> kShift)].ch[c & kMask] = ch;
    Link(c) = -1;
    return c;
  }

  std::vector<Chunk> m_chunks;
  int32_t m_used = 0;
  int32_t m_free = -1;
  int32_t m_capacity;
  bool m_bNoMemory = false;
};

// One definition, parsed.
struct MacroDef {
  std::string name;
  std::vector<std::string> params;
  std::vector<std::string> pieces;
  std::vector<int> pieceParam;  // formal parameter (0-based) whose actual text precedes the piece
};

// One preprocessing run.
class Preprocessor {
 public:
  Preprocessor(const std::string& folder, int capacity) : m_folder(folder), m_buf(capacity) {}
  int main_preproc(const char* out, const char* in, QorScratchFile* into);
  const std::string& Message() const { return m_message; }

 private:
  int Fail(const std::string& text, int code) {
    m_message = text;
    return code;
  }
  // The buffer is full: out of memory, or at its capacity (`text`, the situation's message).
  int Full(const std::string& text) { return m_buf.NoMemory() ? Fail(kNoMemoryBuffer, -11) : Fail(text, -2); }
  bool IncludesItself(const std::string& path) const;
  int ReadFileInto(FILE* f, int32_t at, bool include);
  void def_sl();
  int def_include();
  int CheckIncludeName(const std::string& name, size_t depth);
  int def_err_dec();
  int def_main_macro();
  int ReadDefinition(int32_t at, std::string& text);
  int def_separ_mac_name(const std::string& text, MacroDef& def, std::string& bodyOut);
  int def_subst_mac(int32_t from, const MacroDef& def);
  int def_macro_list(std::vector<int32_t>& at);
  std::string Join(const std::string& name) const { return m_folder + "/" + name; }

  std::string m_folder;
  CellBuffer m_buf;
  std::string m_message;
  std::string m_task;                // full path of the task file
  std::vector<std::string> m_chain;  // full paths of the included files being scanned
};

// Full path of an existing file; the name itself when the system cannot tell.
std::string FullPath(const std::string& name) {
  char buf[PATH_MAX];
  return realpath(name.c_str(), buf) ? std::string(buf) : name;
}

bool Preprocessor::IncludesItself(const std::string& path) const {
  const std::string full = FullPath(path);
  return full == m_task || std::find(m_chain.begin(), m_chain.end(), full) != m_chain.end();
}

int Preprocessor::ReadFileInto(FILE* f, int32_t at, bool include) {
  std::vector<char> buf(kLineMax);
  std::string line;
  while (ReadLine(f, buf, line)) {
    DeleteComment(line);
    if (include && !m_buf.HasFree()) return Full("Buffer is small");
    at = m_buf.Insert(at, line.data(), line.size(), true);
    if (at < 0) return Full("Small buffer");
  }
  return 0;
}

// "\\" and the rest of its unit become a blank and a line feed, joined with the next unit.
void Preprocessor::def_sl() {
  int32_t p = 0;
  for (int32_t c = m_buf.Next(p); c >= 0; c = m_buf.Next(p)) {
    if (m_buf.Ch(c) == '\\' && m_buf.Matches(p, "\\\\")) {
      int64_t n = 0;
      int32_t e = c;
      while (e >= 0 && m_buf.Ch(e) != 0) {
        ++n;
        e = m_buf.Next(e);
      }
      if (e >= 0) ++n;  // the end cell goes too
      m_buf.Delete(p, n);
      // Deleting freed at least two cells, so this cannot run out.
      p = m_buf.Insert(p, " \n", 2, false);
      continue;
    }
    p = c;
  }
}

int Preprocessor::CheckIncludeName(const std::string& name, size_t depth) {
  size_t total = m_folder.size() + 1 + name.size();
  if (total > (size_t)kIncludePathMax)
    return Fail(Fmt(639, "#include: the file name with the task folder is too long (%u characters, at most %d): %.200s%s",
                    (unsigned)total, kIncludePathMax, name.c_str(), name.size() > 200 ? "..." : ""),
                -7);
  bool bad = name.find(':') != std::string::npos;
  size_t start = 0;
  while (!bad && start <= name.size()) {
    size_t end = name.find_first_of("/\\", start);
    if (end == std::string::npos) end = name.size();
    std::string comp;
    for (size_t i = start; i < end; ++i)
      if (name[i] != ' ' && name[i] != '\t') comp.push_back(name[i]);
    if (comp.size() >= 2 && comp.find_first_not_of('.') == std::string::npos) bad = true;
    start = end + 1;
  }
  if (bad)
    return Fail(Fmt(639, kIncludeOutside, kIncludeRule, name.c_str()), -7);
  if (depth >= (size_t)kMaxIncludeDepth)
    return Fail(Fmt(639, "#include: more than %d nested files (does the file include itself?): %s", kMaxIncludeDepth,
                    name.c_str()),
                -7);
  return 0;
}

int Preprocessor::def_include() {
  def_sl();
  std::vector<int32_t> ends;  // end cells of the include lines whose inserted text is being scanned
  int32_t p = 0;
  for (int32_t c = m_buf.Next(p); c >= 0; c = m_buf.Next(p)) {
    if (m_buf.Ch(c) == '#' && (m_buf.Matches(p, "#include ") || m_buf.Matches(p, "#include\t"))) {
      std::string text;
      if (m_buf.GetUnit(p, text, kLineMax) != 0)
        return Fail("#include: the line is longer than 500000 characters or the text ends inside it", -7);
      m_buf.Delete(p, (int64_t)text.size());
      int32_t endCell = m_buf.Next(p);
      std::string name = text.substr(9);
      name.erase(0, name.find_first_not_of(' ') == std::string::npos ? name.size() : name.find_first_not_of(' '));
      if (!name.empty() && name.back() == '\n') name.pop_back();
      if (int rc = CheckIncludeName(name, ends.size())) return rc;
      std::string path = name;
      std::replace(path.begin(), path.end(), '\\', '/');
      path = Join(path);
      // A subfolder or a file of a received task folder may be a link out of it.
      std::string link;
      if (!QorLiesInTaskFolder(path, m_folder.c_str(), false, &link))
        return Fail(Fmt(639, kIncludeOutside, QorOutsideRule(link, kIncludeRule).c_str(), name.c_str()), -7);
      std::string why;
      QorFileRefusal refusal = kQorFileOpened;
      std::unique_ptr<FILE, int (*)(FILE*)> f(QorOpenRegularStream(path.c_str(), kQorTaskMaxBytes, &why, &refusal),
                                              std::fclose);
      if (!f)
        return Fail(Fmt(639, "can't open include file %s%s", path.c_str(), QorRefusalCause(refusal, why).c_str()), -7);
      if (int rc = ReadFileInto(f.get(), p, true)) {
        // A file that includes itself fills any buffer: say so rather than only that it is full.
        if (rc == -2 && IncludesItself(path))
          return Fail(Fmt(639, "%s: the file %s includes itself (directly or through other files)", m_message.c_str(),
                          name.c_str()),
                      rc);
        return rc;
      }
      if (std::ferror(f.get()))
        return Fail(Fmt(639, "can't read include file %s: %s", path.c_str(), QorUserFileReadError(f.get()).c_str()),
                    -7);
      ends.push_back(endCell);
      m_chain.push_back(FullPath(path));
      def_sl();
      continue;  // the scan resumes at the first inserted character
    }
    while (!ends.empty() && c == ends.back()) {
      ends.pop_back();
      m_chain.pop_back();
    }
    p = c;
  }
  return 0;
}

int Preprocessor::def_macro_list(std::vector<int32_t>& at) {
  at.clear();
  try {
    int32_t p = 0;
    for (int32_t c = m_buf.Next(p); c >= 0; p = c, c = m_buf.Next(c))
      if (m_buf.Ch(c) == '#' && (m_buf.Matches(p, "#define ") || m_buf.Matches(p, "#define\t"))) {
        Take(QOR_PREPR_ALLOC_LIST);
        at.push_back(p);
      }
  } catch (const std::bad_alloc&) {
    at.clear();
    return Fail("preprocessor: not enough memory (list of #define)", -11);
  }
  return 0;
}

int Preprocessor::ReadDefinition(int32_t at, std::string& text) {
  if (m_buf.GetUnit(at, text, kLineMax) != 0)
    return Fail("#define: the line is longer than 500000 characters or the text ends inside it (a '\\\\' at the end of the file?)",
                -4);
  return 0;
}

// Splits "#define name p1; p2; @ body" into the record; `text` has lost its final line feed.
int Preprocessor::def_separ_mac_name(const std::string& text, MacroDef& def, std::string& body) {
  def = MacroDef();
  size_t i = 8;
  auto blank = [&](size_t k) { return k < text.size() && (text[k] == ' ' || text[k] == '\t'); };
  while (blank(i)) ++i;
  if (i >= text.size()) return Fail("Missing separator or mac name", -4);
  if (text[i] == '@') return Fail("Missing formal parameter's", -9);
  while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '@') def.name.push_back(text[i++]);
  for (;;) {
    while (blank(i)) ++i;
    if (i >= text.size()) return Fail("Missing separator", -6);
    if (text[i] == '@') break;
    if (text[i] == ';') return Fail("Missing formal parameter's", -9);
    std::string param;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != ';' && text[i] != '@')
      param.push_back(text[i++]);
    while (blank(i)) ++i;
    if (i >= text.size()) return Fail("Missing separator", -6);
    if (text[i] != ';') return Fail("Missing formal parameter's", -9);
    ++i;
    if ((int)def.params.size() >= kMaxFormalParams) return Fail("Number of formal parameters > BUF_PAR_MAX", -9);
    def.params.push_back(param);
  }
  body = text.substr(i + 1);
  return 0;
}

int Preprocessor::def_err_dec() {
  std::vector<std::string> names;
  std::string parseError;
  std::vector<int32_t> defs;
  if (int rc = def_macro_list(defs)) return rc;
  for (int32_t at : defs) {
    std::string text, body;
    if (int rc = ReadDefinition(at, text)) return rc;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    MacroDef def;
    if (def_separ_mac_name(text, def, body) != 0) {
      std::string head = text.substr(0, std::min<size_t>(159, text.find('\n')));
      parseError = Fmt(599, "%s in: %s", m_message.c_str(), head.c_str());
      break;
    }
    try {
      Take(QOR_PREPR_ALLOC_NAMES);
      names.push_back(def.name);
    } catch (const std::bad_alloc&) {
      return Fail("preprocessor: not enough memory (names of #define)", -11);
    }
  }
  auto redefined = [&](const std::string& n) {
    return Fmt(100000, "Redefined %.200s%s", n.c_str(), n.size() > 200 ? "..." : "");
  };
  if (!parseError.empty()) {
    if (names.size() >= 2 && std::find(names.begin() + 1, names.end(), names[0]) != names.end())
      return Fail(redefined(names[0]), -10);
    return Fail(parseError, -4);
  }
  std::map<std::string, int> count;
  for (const std::string& n : names) ++count[n];
  for (const std::string& n : names)
    if (count[n] > 1) return Fail(redefined(n), -10);
  return 0;
}

// The pieces of the body: cut at every word that names a formal parameter.
int def_set_formal_param(const std::string& body, MacroDef& def) {
  std::string cur;
  int curParam = -1;
  bool first = true;
  for (size_t i = 0; i < body.size();) {
    size_t j = i;
    if (IsWordChar(body[i])) {
      while (j < body.size() && IsWordChar(body[j])) ++j;
    } else {
      ++j;
    }
    std::string tok = body.substr(i, j - i);
    int param = -1;
    if (IsWordChar(tok[0]))
      for (size_t k = 0; k < def.params.size(); ++k)
        if (def.params[k] == tok) {
          param = (int)k;
          break;
        }
    if (param >= 0) {
      if (!(first && cur.empty())) {
        def.pieces.push_back(cur);
        def.pieceParam.push_back(curParam);
        if ((int)def.pieces.size() > kMaxPieces) return -1;
      }
      cur.clear();
      curParam = param;
    } else {
      cur += tok;
    }
    first = false;
    i = j;
  }
  def.pieces.push_back(cur);
  def.pieceParam.push_back(curParam);
  return (int)def.pieces.size() > kMaxPieces ? -1 : 0;
}

// True when the body holds the macro's own name as a word.
bool CallsItself(const MacroDef& def) {
  for (const std::string& piece : def.pieces)
    for (size_t i = 0; i < piece.size();) {
      size_t j = i;
      while (j < piece.size() && IsWordChar(piece[j])) ++j;
      if (j > i && piece.compare(i, j - i, def.name) == 0 && j - i == def.name.size()) return true;
      i = j > i ? j : i + 1;
    }
  return false;
}

int Preprocessor::def_subst_mac(int32_t from, const MacroDef& def) {
  auto withMacro = [&](const char* text) {
    return Fmt(399, "%s (macro %.200s)", text, def.name.c_str());
  };
  const int k = (int)def.params.size();
  int32_t q = from;  // the cell before the next token
  std::string word;
  for (int32_t c = m_buf.Next(q); c >= 0; c = m_buf.Next(q)) {
    if (!IsWordChar(m_buf.Ch(c))) {
      q = c;
      continue;
    }
    word.clear();
    int32_t e = c, last = c;
    while (e >= 0 && IsWordChar(m_buf.Ch(e))) {
      word.push_back(m_buf.Ch(e));
      last = e;
      e = m_buf.Next(e);
    }
    if (word != def.name) {
      q = e >= 0 ? e : last;  // the character that ends a word goes with it
      continue;
    }
    int64_t callLength = (int64_t)word.size();
    std::vector<std::string> actual;
    if (k > 0) {
      int32_t r = e;  // the character after the name is skipped
      callLength += 1;
      for (int a = 0; a < k; ++a) {
        std::string param;
        int depth = 0;
        int32_t x = r >= 0 ? m_buf.Next(r) : -1;
        if (x >= 0 && m_buf.Ch(x) == '\n')
          return Fail(withMacro("Fact parameters: a parameter or ';' is missing"), -5);
        for (;; x = m_buf.Next(x)) {
          if (x < 0 || m_buf.Ch(x) == 0) return Fail(withMacro("Fact parameter's"), -5);
          char ch = m_buf.Ch(x);
          if (ch == '(') ++depth;
          if (ch == ')') --depth;
          if (ch == ';' && depth == 0) break;
          param.push_back(ch);
        }
        callLength += (int64_t)param.size() + 1;
        r = x;
        if (param.size() >= 2 && param.front() == '(' && param.back() == ')') {
          param.front() = ' ';
          param.back() = ' ';
        }
        actual.push_back(param);
      }
    }
    std::string expansion;
    for (size_t i = 0; i < def.pieces.size(); ++i) {
      if (def.pieceParam[i] >= 0) expansion += actual[(size_t)def.pieceParam[i]];
      expansion += def.pieces[i];
    }
    m_buf.Delete(q, callLength);
    if (m_buf.Insert(q, expansion.data(), expansion.size(), false) == -2) {
      if (m_buf.NoMemory()) return Fail(kNoMemoryBuffer, -11);
      // Its own name in the body makes a macro expand without end: name that cause.
      if (CallsItself(def))
        return Fail(Fmt(599, "Small buffer (macro %.200s): macro %.200s expands itself", def.name.c_str(), def.name.c_str()),
                    -2);
      return Fail(withMacro("Small buffer"), -2);
    }
    // The scan resumes at the second character of the inserted text.
    if (!expansion.empty()) q = m_buf.Next(q);
  }
  return 0;
}

int Preprocessor::def_main_macro() {
  std::vector<int32_t> defs;
  if (int rc = def_macro_list(defs)) return rc;
  for (size_t n = defs.size(); n-- > 0;) {
    int32_t at = defs[n];
    std::string text, body;
    if (int rc = ReadDefinition(at, text)) return rc;
    size_t length = text.size();
    if (!text.empty() && text.back() == '\n') text.pop_back();
    MacroDef def;
    if (def_separ_mac_name(text, def, body) != 0) {
      std::string head = text.substr(0, std::min<size_t>(159, text.find('\n')));
      return Fail(Fmt(599, "%s in: %s", m_message.c_str(), head.c_str()), -4);
    }
    if (def_set_formal_param(body, def) != 0) return Fail("Maska num", -4);
    m_buf.Delete(at, (int64_t)length);
    if (int rc = def_subst_mac(at, def)) return rc;
  }
  return 0;
}

int Preprocessor::main_preproc(const char* out, const char* in, QorScratchFile* into) {
  m_message.clear();
  // An output the caller names is its own: a failed run leaves none of an earlier run.
  if (!into) QorRemoveUserFile(out);
  {
    std::string why;
    QorFileRefusal refusal = kQorFileOpened;
    // The task is the user's own choice, a link to it wherever it is included: it is opened by
    // its real place, not beneath its folder as the names it holds are.
    std::unique_ptr<FILE, int (*)(FILE*)> f(QorOpenRegularStream(FullPath(in).c_str(), kQorTaskMaxBytes, &why, &refusal),
                                            std::fclose);
    if (!f) return Fail(Fmt(100000, "file %s isn't open%s", in, QorRefusalCause(refusal, why).c_str()), -7);
    if (m_buf.NoMemory()) return Fail(kNoMemoryBuffer, -11);
    m_task = FullPath(in);
    if (int rc = ReadFileInto(f.get(), 0, false)) return rc;
    if (std::ferror(f.get()))
      return Fail(Fmt(100000, "file %s isn't read: %s", in, QorUserFileReadError(f.get()).c_str()), -7);
  }
  if (int rc = def_include()) return rc;
  std::string work = QorPreprWorkFileName();
  if (m_folder.size() + 1 + work.size() >= 512)
    return Fail(Fmt(100000, "the task folder name is too long (%u characters, at most %u): %.200s...",
                    (unsigned)m_folder.size(), (unsigned)(510 - work.size()), m_folder.c_str()),
                -8);
  if (int rc = def_err_dec()) return rc;
  if (int rc = def_main_macro()) return rc;
  QorUserFileWriter f;
  std::string why;
  QorFileRefusal refusal = kQorFileOpened;
  if (into) into->Truncate();
  else if (!f.Open(out, &why, &refusal))
    return Fail(Fmt(100000, "file %s isn't open%s", out, QorRefusalCause(refusal, why).c_str()), -7);
  bool written = true;
  auto put = [&](const std::string& chunk) { written = (into ? into->Write(chunk) : f.Write(chunk)) && written; };
  std::string chunk;
  for (int32_t c = m_buf.Next(0); c >= 0; c = m_buf.Next(c)) {
    if (m_buf.Ch(c) != 0) chunk.push_back(m_buf.Ch(c));
    if (chunk.size() >= 65536) {
      put(chunk);
      chunk.clear();
    }
  }
  put(chunk);
  if (into ? !written : !f.Commit(&why))
    return Fail(Fmt(100000, "file %s isn't open: %s", out, into ? std::strerror(errno) : why.c_str()), -7);
  return 0;
}

}  // namespace

void QorPreprSetCellCapacity(int cells) { g_cellCapacity = cells > 0 ? cells : kDefaultCells; }

void QorPreprFailAllocationForTest(QorPreprAllocation which) { g_failAllocation = which; }

const char* QorPreprWorkFileName() {
  static const std::string name = [] {
    char buf[64];
    std::snprintf(buf, sizeof buf, "$$vr$$s%lu.prc", (unsigned long)getpid());
    return std::string(buf);
  }();
  return name.c_str();
}

const char* def_err_get(int code) {
  static const char* const texts[] = {"all right",
                                      "very small memory",
                                      "error in buffer",
                                      "error in bracket",
                                      "error in macro define",
                                      "error in fact parameters",
                                      "not separator or error in formal param",
                                      "error when open include file ",
                                      "not memory",
                                      "error in formal parameters",
                                      "redefine macros",
                                      "error not enought memory"};
  if (code > 0 || code < -11) return "";
  return texts[-code];
}

void DeleteComment(std::string& line) {
  size_t at = line.find('!');
  if (at == std::string::npos) return;
  line.erase(at);
  line += " \n";
}

int MainPrepr1(const char* out, const char* task, const char* folder, std::string& message, QorScratchFile* into) {
  message.clear();
  if (std::strlen(task) > (size_t)kNameMax || std::strlen(out) > (size_t)kNameMax || std::strlen(folder) >= (size_t)kLineMax) {
    message = Fmt(100000, "the task file name is too long (more than %d characters): %.200s...", kNameMax, task);
    return -1;
  }
  int rc;
  try {
    Take(QOR_PREPR_ALLOC_TEXTS);
    std::string folderCopy(folder);
    try {
      Preprocessor run(folderCopy, g_cellCapacity);
      rc = run.main_preproc(out, task, into);
      message = run.Message();
    } catch (const std::bad_alloc&) {
      // Any other working memory of the run (lines, macro records, expansions).
      rc = -11;
      message = kNoMemoryBuffer;
    }
  } catch (const std::bad_alloc&) {
    rc = -1;
    message = "Memory allocation";
  }
  if (rc != 0 && message.empty()) {
    message = rc <= -1 && rc >= -11 ? Fmt(100000, "preprocessor error %d (%s)", rc, def_err_get(rc))
                                    : Fmt(100000, "preprocessor error %d", rc);
  }
  return rc;
}

void MainPrepr(CString out, CString task, CString folder, CQorLibError& error, QorScratchFile* into) {
  if (error.IsError()) return;
  if (out.GetLength() > kNameMax || task.GetLength() > kNameMax || folder.GetLength() >= kLineMax) {
    error.PutErrorMessage(
        "The path of the task is too long for the preprocessor (more than 511 characters): move the task to a shorter folder");
    return;
  }
  std::string message;
  MainPrepr1(out, task, folder, message, into);
  if (!message.empty()) error.PutErrorMessage(message.c_str());
}
