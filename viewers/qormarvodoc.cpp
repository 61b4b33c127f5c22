// The graph document: its fields, default curve styles, parameter block and document file.
#include "qormarvodoc.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "user_file.h"
#include "win_app.h"

namespace {
// Only space, tab and newline count as blanks; a carriage return does not, which is why
// QorGraphReadLine turns a Windows line end into a newline.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Relaxed order is enough, because the counter is only totalled and never orders other data.
std::atomic<long long> g_linesRead{0};

}  // namespace

long long QorGraphLinesRead() { return g_linesRead.load(); }

bool QorGraphReadLine(FILE* f, char* buffer) {
  // fgets stops after kTextSize - 1 characters, so a longer line arrives over several calls and
  // each part is counted as a line. "abc\r\n" ends up as "abc\n".
  if (!std::fgets(buffer, CQORMARVODoc::kTextSize, f)) return false;
  g_linesRead.fetch_add(1, std::memory_order_relaxed);
  size_t n = std::strlen(buffer);
  if (n >= 2 && buffer[n - 2] == '\r' && buffer[n - 1] == '\n') {
    buffer[n - 2] = '\n';
    buffer[n - 1] = 0;
  }
  return true;
}

std::string QorGraphNumberText(double v) {
  // "%lg" itself where it is exact, so such values are written as they always were.
  char text[32];
  // Takes the fewest digits that read back exactly: 0.1 stays "0.1" at six digits, while 1.0000001
  // prints "1" at six and needs fifteen. Seventeen digits always round-trip a double, so the last
  // try keeps its text.
  for (int digits : {6, 15, 16, 17}) {
    std::snprintf(text, sizeof text, "%.*g", digits, v);
    double back;
    if (std::sscanf(text, "%lg", &back) == 1 && back == v) break;
  }
  return text;
}

std::string QorGraphNativePath(const char* path) {
  std::string p(path ? path : "");
  // Backslashes become forward slashes, and a null path becomes empty.
  std::replace(p.begin(), p.end(), '\\', '/');
  return p;
}

FILE* QorGraphOpenRead(const char* path, std::string* reason, QorFileRefusal* refusal) {
  return QorOpenRegularStream(QorGraphNativePath(path).c_str(), kMaxGraphDocBytes, reason, refusal);
}

CQORMARVODoc::CQORMARVODoc() : m_EditorFileName("winword.exe") {
  // The font starts zeroed, so every field not set below is 0; m_GrDefault is zeroed too before
  // its styles are set.
  std::memset(&m_sDrawTextFont, 0, sizeof m_sDrawTextFont);
  std::strcpy(m_sDrawTextFont.lfFaceName, "Times New Roman");
  m_sDrawTextFont.lfWeight = 400;
  m_sDrawTextFont.lfQuality = 2;
  m_sDrawTextFont.lfPitchAndFamily = 0x20;
  m_sError[0] = 0;
  m_ftDocFile = FILETIME{0, 0};
  std::memset(&m_ProcessInformation, 0, sizeof m_ProcessInformation);
  std::memset(m_GrDefault, 0, sizeof m_GrDefault);
  SetDefaultLineColorWidthType();
}

CQORMARVODoc::~CQORMARVODoc() { DocFileDelData(); }

void CQORMARVODoc::SetDefaultLineColorWidthType() {
  for (int s = 0; s < 16; ++s) QorDefaultSlotStyle(m_GrDefault[s], s, 50, m_sDrawPointColor);
}

void CQORMARVODoc::put_error_messege(const char* text) {
  // Copying through "%s" means a % in text is not read as a format, and the text is cut at 299
  // characters.
  std::snprintf(m_sError, sizeof m_sError, "%s", text ? text : "");
}

void CQORMARVODoc::SetErrorPath(const char* format, const char* path) {
  char text[sizeof m_sError];
  std::snprintf(text, sizeof text, format, path);
  put_error_messege(text);
}

std::string CQORMARVODoc::DocFolder() const {
  // The path is first cut to 9999 characters. With no separator the whole name is returned:
  // "d/g.qor" gives "d", while "g.qor" gives "g.qor".
  std::string path = GetPathName().substr(0, kTextSize - 1);
  const size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(0, cut);
}

void CQORMARVODoc::SetGraphColor() {
  for (int i = 0; i < m_nGraph && m_pGraph; ++i) m_pGraph[i].nPointColor = m_sDrawPointColor;
}

// ---- line helpers ----

void CQORMARVODoc::del_bl2(char* line) {
  // Normalises the line in place. Leading blanks go and every blank becomes a space; runs of
  // blanks outside brackets and quotes shrink to one, and a trailing space is dropped. A "!" as
  // the first non-blank empties the line, and one after a blank at top level, outside quotes, ends
  // it. "  #Xmin   5  ! note\n" becomes "#Xmin 5", while "a!b" and "[x !y]" keep their "!".
  if (!line) return;
  int depth = 0;
  size_t w = 0;
  // A quoted file token keeps its blanks as brackets do.
  bool kept = false, afterBlank = false, quoted = false;
  for (size_t r = 0; r < kTextSize && line[r]; ++r) {
    const char c = line[r];
    if (c == '"') quoted = !quoted;
    if (isBlank(c)) {
      if (!kept || (depth == 0 && !quoted && afterBlank)) continue;
      line[w++] = ' ';
      afterBlank = true;
      continue;
    }
    if (c == '!') {
      if (!kept) {
        w = 0;
        break;
      }
      if (depth == 0 && !quoted && afterBlank) break;
    }
    if (c == '[') ++depth;
    if (c == ']') --depth;
    line[w++] = c;
    kept = true;
    afterBlank = false;
  }
  if (w < kTextSize) line[w] = 0;
  if (w > 0 && line[w - 1] == ' ') line[w - 1] = 0;
}

void CQORMARVODoc::del_bl3(char* line) {
  if (!line) return;
  size_t w = 0;
  // Removes every blank, so a curve name written by WriteDocFile stays one field.
  for (size_t r = 0; line[r]; ++r)
    if (!isBlank(line[r])) line[w++] = line[r];
  line[w] = 0;
}

// Returns 0 both for a line that starts with a non-blank and for one of blanks only.
int CQORMARVODoc::skip_blank(const char* line) {
  for (int i = 0; line[i]; ++i)
    if (!isBlank(line[i])) return i;
  return 0;
}

// Gives the index of the first blank, or 0 when there is none.
int CQORMARVODoc::skip_number(const char* line) {
  for (int i = 0; line[i]; ++i)
    if (isBlank(line[i])) return i;
  return 0;
}

// Skips a two-token header, then three tokens for each group before group n, and returns the index
// just past the last skipped token; n of 0 or less skips two, like n = 1. In "7 0.25 1 0.5 0.6 2
// 0.7 0.8", n = 2 skips five tokens and returns 16, the blank before "2".
int CQORMARVODoc::skip_ntdt_itd(const char* line, int n) {
  // No line of the buffer holds kTextSize tokens: a larger n reaches the same end, without overflow.
  const int tokens = 2 + 3 * std::max(0, std::min(n, (int)kTextSize) - 1);
  // An empty or all-blank line gives 0. A line that ends in the blanks after a token gives the
  // index just past that token, and one that ends inside a token before the last one needed gives
  // that token's start.
  int pos = 0, lastStart = 0;
  for (int t = 0; t < tokens; ++t) {
    const int afterToken = pos;
    while (line[pos] && isBlank(line[pos])) ++pos;
    if (!line[pos]) return t == 0 ? 0 : afterToken;  // ran out in the blanks after a token
    lastStart = pos;
    while (line[pos] && !isBlank(line[pos])) ++pos;
    if (!line[pos] && t + 1 < tokens) return lastStart;  // ran out inside the last token
  }
  return pos;
}

double CQORMARVODoc::gets_f1(const char* line) {
  // The first two fields are a step number and a time; the result is 0.0 unless both read.
  int step = 0;
  double time = 0.0;
  if (std::sscanf(line, "%d%lg", &step, &time) != 2) return 0.0;
  return time;
}

// Reads group n as an integer and two numbers and returns the first (k = 0) or the second (k = 1);
// with the line above, n = 2 and k = 1 give 0.8. It gives 0.0 when the tokens cannot be skipped,
// when k is another value or when the needed field is missing.
double CQORMARVODoc::gets_sss(const char* line, int n, int k) {
  const int pos = skip_ntdt_itd(line, n);
  if (pos == 0 || (k != 0 && k != 1)) return 0.0;
  int input = 0;
  double v[2] = {0.0, 0.0};
  const int read = std::sscanf(line + pos, "%d%lg%lg", &input, &v[0], &v[1]);
  return read >= 2 + k ? v[k] : 0.0;
}

// ---- parameter block ----

bool CQORMARVODoc::FormatParameterBlock(char eol, std::string* block) const {
  char line[kTextSize];
  std::string out;
  // Rejects a line that snprintf failed on or cut short, because the length is then negative or at
  // least the buffer size.
  auto add = [&](int length) {
    if (length < 0 || length >= kTextSize) return false;
    out.append(line, length);
    out.push_back(eol);
    return true;
  };
  const LOGFONT& f = m_sDrawTextFont;
#if QOR_GRAPH_X_AXIS_KEYS
  if (!add(std::snprintf(line, sizeof line, "%s %s", "#dXAxiesUnit", QorGraphNumberText(dXAxiesUnit).c_str())) ||
      !add(std::snprintf(line, sizeof line, "%s %s", "#dXAxiesName", dXAxiesName.c_str())))
    return false;
#endif
  bool ok = add(std::snprintf(line, sizeof line, "%s %d; %d;", "#PointDrawFlag", m_nPointDrawFlag, m_nPointReduceFlag)) &&
            add(std::snprintf(line, sizeof line, "%s %d", "#nXType", m_nXType)) &&
            add(std::snprintf(line, sizeof line, "%s %d", "#nYType", m_nYType)) &&
            add(std::snprintf(line, sizeof line, "%s %s", "#Xmin", QorGraphNumberText(m_Xmin).c_str())) &&
            add(std::snprintf(line, sizeof line, "%s %s", "#Xmax", QorGraphNumberText(m_Xmax).c_str())) &&
            add(std::snprintf(line, sizeof line, "%s %s", "#Ymin", QorGraphNumberText(m_Ymin).c_str())) &&
            add(std::snprintf(line, sizeof line, "%s %s", "#Ymax", QorGraphNumberText(m_Ymax).c_str())) &&
            add(std::snprintf(line, sizeof line, "%s %d", "#nAFlagX", m_nAFlagX)) &&
            add(std::snprintf(line, sizeof line, "%s %d", "#nAFlagY", m_nAFlagY)) &&
            add(std::snprintf(line, sizeof line, "%s %s", "#EditorFileName", m_EditorFileName.GetString())) &&
            add(std::snprintf(line, sizeof line, "%s %s;%ld;%ld;%ld;%ld;%ld;%d;%d;%d;%d;", "#sDrawTextFont",
                              f.lfFaceName, (long)f.lfHeight, (long)f.lfWidth, (long)f.lfEscapement,
                              (long)f.lfOrientation, (long)f.lfWeight, f.lfItalic, f.lfUnderline, f.lfStrikeOut,
                              f.lfQuality)) &&
            add(std::snprintf(line, sizeof line, "%s %d;", "#sDrawTextColor", m_sDrawTextColor)) &&
            add(std::snprintf(line, sizeof line, "%s %d;", "#sDrawBckgrdColor", m_sDrawBckgrdColor)) &&
            add(std::snprintf(line, sizeof line, "%s %d;", "#sDrawAxiesColor", m_sDrawAxiesColor)) &&
            add(std::snprintf(line, sizeof line, "%s %d;", "#sDrawGridColor", m_sDrawGridColor));
  if (!ok) return false;
  // The last line holds the point colour and 16 triples of colour, type and width: 49 numbers, the
  // count the reader demands before it takes any slot style.
  int length = std::snprintf(line, sizeof line, "%s %d;", "#sDrawPointColor", m_sDrawPointColor);
  for (int s = 0; s < 16; ++s)
    length += std::snprintf(line + length, sizeof line - length, " %d; %d; %d;", m_GrDefault[s].nColor,
                            m_GrDefault[s].nType, m_GrDefault[s].nWidth);
  if (!add(length)) return false;
  // The whole block must fit the buffer that reads the profile copy back.
  if (out.size() >= kTextSize) return false;
  *block = out;
  return true;
}

int CQORMARVODoc::SetOneReadGraphParameters(char* line) {
  // Lines are normalised first, so comment lines emptied by del_bl2 and curve lines fail the "#"
  // test and give 0. Any other "#" line gives 1, even with an unknown key.
  del_bl2(line);
  if (line[0] != '#') return 0;
  // key matches by prefix and returns the rest of the line with its separating blank; %d and %lg
  // skip that blank.
  auto key = [line](const char* k) { return std::strncmp(line, k, std::strlen(k)) == 0 ? line + std::strlen(k) : nullptr; };
  auto readInt = [](const char* v, int* field) {
    int x;
    // A value that does not read leaves the field as it was.
    if (std::sscanf(v, "%d", &x) == 1) *field = x;
  };
  auto readDouble = [](const char* v, double* field) {
    double x;
    if (std::sscanf(v, "%lg", &x) == 1) *field = x;
  };
  const char* v;
  if ((v = key("#PointDrawFlag"))) {
    int a, b;
    const int n = std::sscanf(v, "%d;%d;", &a, &b);
    if (n >= 1) m_nPointDrawFlag = a;
    if (n >= 2) m_nPointReduceFlag = b;
  }
#if QOR_GRAPH_X_AXIS_KEYS
  if ((v = key("#dXAxiesUnit"))) readDouble(v, &dXAxiesUnit);
  if ((v = key("#dXAxiesName"))) dXAxiesName = v;  // the separating blank belongs to the caption
#endif
  if ((v = key("#nXType"))) readInt(v, &m_nXType);
  if ((v = key("#nYType"))) readInt(v, &m_nYType);
  if ((v = key("#Xmin"))) readDouble(v, &m_Xmin);
  if ((v = key("#Xmax"))) readDouble(v, &m_Xmax);
  if ((v = key("#Ymin"))) readDouble(v, &m_Ymin);
  if ((v = key("#Ymax"))) readDouble(v, &m_Ymax);
  if ((v = key("#nAFlagX"))) readInt(v, &m_nAFlagX);
  if ((v = key("#nAFlagY"))) readInt(v, &m_nAFlagY);
  if ((v = key("#EditorFileName"))) m_EditorFileName = v;
  if ((v = key("#sDrawTextFont"))) {
    // The face name runs from just after the blank to the first ";", at most 31 characters.
    // Numbers missing after it keep the font's current values, since each one is read into a copy
    // of its field.
    const size_t start = v - line;
    const char* semicolon = nullptr;
    for (size_t k = start; k < kTextSize - 1 && line[k]; ++k)
      if (line[k] == ';') {
        semicolon = line + k;
        break;
      }
    if (semicolon && semicolon != v) {
      LOGFONT& f = m_sDrawTextFont;
      const size_t faceLength = std::min<size_t>(31, semicolon - (v + 1));
      std::memcpy(f.lfFaceName, v + 1, faceLength);
      f.lfFaceName[faceLength] = 0;
      long h = f.lfHeight, w = f.lfWidth, e = f.lfEscapement, o = f.lfOrientation, wt = f.lfWeight;
      int it = f.lfItalic, un = f.lfUnderline, st = f.lfStrikeOut, q = f.lfQuality;
      std::sscanf(semicolon + 1, "%ld;%ld;%ld;%ld;%ld;%d;%d;%d;%d;", &h, &w, &e, &o, &wt, &it, &un, &st, &q);
      f.lfHeight = (LONG)h;
      f.lfWidth = (LONG)w;
      f.lfEscapement = (LONG)e;
      f.lfOrientation = (LONG)o;
      f.lfWeight = (LONG)wt;
      f.lfItalic = (BYTE)it;
      f.lfUnderline = (BYTE)un;
      f.lfStrikeOut = (BYTE)st;
      f.lfQuality = (BYTE)q;
    }
  }
  if ((v = key("#sDrawTextColor"))) readInt(v, &m_sDrawTextColor);
  if ((v = key("#sDrawBckgrdColor"))) readInt(v, &m_sDrawBckgrdColor);
  if ((v = key("#sDrawAxiesColor"))) readInt(v, &m_sDrawAxiesColor);
  if ((v = key("#sDrawGridColor"))) readInt(v, &m_sDrawGridColor);
  if ((v = key("#sDrawPointColor"))) {
    int values[49];
    int count = 0, used = 0;
    // %n moves past each "int;" item. A number not followed by ";" leaves used at 0 and ends the
    // count without that number.
    while (count < 49 && std::sscanf(v, "%d;%n", &values[count], &used) == 1 && used > 0) {
      ++count;
      v += used;
      used = 0;
    }
    // The slot styles change only when all 49 numbers read, while the point colour needs just the
    // first. Every slot's point colour is reset either way.
    if (count == 49) {
      for (int s = 0; s < 16; ++s) {
        m_GrDefault[s].nColor = values[1 + 3 * s];
        m_GrDefault[s].nType = values[2 + 3 * s];
        m_GrDefault[s].nWidth = values[3 + 3 * s];
      }
    }
    if (count >= 1) m_sDrawPointColor = values[0];
    for (int s = 0; s < 16; ++s) m_GrDefault[s].nPointColor = m_sDrawPointColor;
  }
  return 1;
}

void CQORMARVODoc::ReadGraphParameters() {
  // Every line of the document passes through the key reader, including curve lines, which it
  // ignores; when the file does not open, nothing changes.
  FILE* f = QorGraphOpenRead(GetPathName().c_str());
  if (!f) return;
  std::string buffer(kTextSize, '\0');
  while (QorGraphReadLine(f, &buffer[0])) SetOneReadGraphParameters(&buffer[0]);
  std::fclose(f);
  SetGraphColor();
}

void CQORMARVODoc::ReadGraphParametersDefault() {
  CString stored = AfxGetApp()->GetProfileStringA(QOR_GRAPH_PROFILE_KEY, QOR_GRAPH_PROFILE_KEY, "");
  std::string value(stored.GetString());
  // The profile holds the block with "\x01" ending each line, as WriteDocFile stores it. Text
  // after the last "\x01", such as a line cut by the 9999-character limit, is not read.
  if (value.size() >= kTextSize) value.resize(kTextSize - 1);
  size_t start = 0, end;
  while ((end = value.find('\x01', start)) != std::string::npos) {
    std::string line = value.substr(start, end - start) + "\n";
    // Padded with NULs to at least kTextSize bytes, since del_bl2 may scan that far.
    line.resize(std::max<size_t>(line.size() + 1, kTextSize), '\0');
    SetOneReadGraphParameters(&line[0]);
    start = end + 1;
  }
}

// ---- the document file ----

bool CQORMARVODoc::OpenDocWriter(QorUserFileWriter& writer, const char* path) {
  std::string reason;
  QorFileRefusal refusal = kQorFileOpened;
  if (writer.Open(QorGraphNativePath(path).c_str(), &reason, &refusal) && writer.Stream()) return true;
  char text[sizeof m_sError];
  // The writer's reason is added to the message only for a link or a read-only file.
  if (refusal == kQorFileIsLink || refusal == kQorFileReadOnly)
    std::snprintf(text, sizeof text, "when open file for write %s: %s", path, reason.c_str());
  else
    std::snprintf(text, sizeof text, "when open file for write %s", path);
  put_error_messege(text);
  return false;
}

int CQORMARVODoc::WriteDocFile() {
  const char* path = GetPathName().c_str();
  // The document is replaced whole: a failed write leaves the old one as it was.
  QorUserFileWriter writer;
  if (!OpenDocWriter(writer, path)) return 1;
  FILE* f = writer.Stream();
  auto fail = [&](const char* format) {
    writer.Abandon();
    SetErrorPath(format, path);
    return 1;
  };
  std::string block;
  if (!FormatParameterBlock('\n', &block)) return fail("when write in data file %s");
  // The heading lines begin with "!", so del_bl2 empties them when the parameters are read back.
  if (std::fprintf(f, "%s\n!Graphics parameters\n", QOR_GRAPH_MAGIC) < 0 ||
      std::fputs(block.c_str(), f) < 0)
    return fail("when write in data file %s");
  std::string profileBlock;
  if (!FormatParameterBlock('\x01', &profileBlock)) return fail("when write in data file %s");
  // The profile copy is stored before the curve lines are written, so a later failure still leaves
  // it updated.
  AfxGetApp()->WriteProfileStringA(QOR_GRAPH_PROFILE_KEY, QOR_GRAPH_PROFILE_KEY, profileBlock.c_str());
  if (std::fprintf(f, "!Graphics data\n!file name : %s\n" QOR_GRAPH_DATA_COMMENT "\n" QOR_GRAPH_COLUMNS_COMMENT "\n",
                   path) < 0)
    return fail("when write data file %s");
  for (int i = 0; i < m_nGraph && m_pGraph; ++i) {
    QOR_GR_DOC1& g = m_pGraph[i];
    // An empty name, or one starting with "Error_", is replaced by the file token. Blanks are then
    // removed so the name stays one field.
    if (g.GraphicsName[0] == 0 || std::strncmp(g.GraphicsName, "Error_", 6) == 0)
      std::snprintf(g.GraphicsName, kTextSize, "%s", g.TFileName);
    del_bl3(g.GraphicsName);
    if (std::fprintf(f, "%s %s %d %d %d %d %d\n", QorGraphTokenText(g.TFileName).c_str(), g.GraphicsName, g.DrawFlag,
                     g.Input1, g.Mod1, g.Input2, g.Mod2) < 0) {
      writer.Abandon();
      char text[sizeof m_sError];
      std::snprintf(text, sizeof text, "when write line number %d in data file %s", i, path);
      put_error_messege(text);
      return 1;
    }
  }
  // A write that only fails when the buffered lines reach the disk is a failure all the same.
  if (!writer.Commit()) {
    SetErrorPath("when write data file %s", path);
    return 1;
  }
  return 0;
}

// Returns the curve line count as ReadCurveLines gives it, or -1 when the file does not open.
int CQORMARVODoc::ReadNGraph() {
  std::vector<std::string> lines;
  return ReadCurveLines(&lines);
}

void CQORMARVODoc::ReadDocFile() {
  m_sError[0] = 0;
  MakeDocFileName();
  char kept[sizeof m_sError];
  // The name error is saved across DocFileDelData, which runs even in that case, and is put back
  // before returning.
  std::memcpy(kept, m_sError, sizeof kept);
  DocFileDelData();
  if (kept[0]) {
    std::memcpy(m_sError, kept, sizeof kept);
    return;
  }
  // One pass over the document: reading each curve's line afresh would scan the file once per curve.
  std::vector<std::string> lines;
  const int n = ReadCurveLines(&lines);
  if (n <= 0) {
    if (!m_sError[0]) put_error_messege("number of graphic = 0");
    return;
  }
  // ReadCurveLines keeps at most kMaxGraphs lines but counts them all, so a larger document is
  // caught here and refused before any curve is read.
  if (n > kMaxGraphs) {
    char text[sizeof m_sError];
    std::snprintf(text, sizeof text, "number of graphic %d is more than %d in data file %s", n, (int)kMaxGraphs,
                  GetPathName().c_str());
    put_error_messege(text);
    return;
  }
  DocFileNewData(n);
  // Records for all n curves are allocated before any of them is read from its stored line.
  for (int i = 0; i < n; ++i) ReadGraphLine(i, lines[(size_t)i].c_str());
  IsDataModific();
}
