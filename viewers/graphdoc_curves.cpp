// The curve records of the graph document: making, freeing and reading file and expression curves.
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "qormarvodoc.h"

namespace {
// Both separator kinds count, so a token written with either one is recognised.
bool isSeparator(char c) { return c == '/' || c == '\\'; }

// A data token is used as it stands when it names a drive or share (":" anywhere, or two leading
// separators) or, on this platform, an absolute path ("/" first).
bool isAbsoluteToken(const char* t) {
  // For example "C:/data/a.s2p" is kept as it stands because of its colon, and "//srv/a.s2p"
  // because of its two leading separators. A token such as "data/a.s2p" is joined to the document
  // folder in ReadGraph1.
  if (std::strchr(t, ':')) return true;
  if (t[0] == '/') return true;
  return isSeparator(t[0]) && isSeparator(t[1]);
}

// The copy is cut to kTextSize bytes with its terminator, so it always fits the text buffers that
// DocFileNewData gives each record.
void copyBounded(char* to, const char* from) { std::snprintf(to, CQORMARVODoc::kTextSize, "%s", from); }
}  // namespace

// The caller frees any earlier array with DocFileDelData first, as ReplaceCurves does, because
// m_pGraph is overwritten here. Curve k takes its style from default slot k % 16, so curve 17
// looks like curve 1. A negative count gives an empty array.
int CQORMARVODoc::DocFileNewData(int n) {
  if (n < 0) n = 0;
#if QOR_GRAPH_PATTERN
  // new[] destroys the objects already made, in reverse order, should one construction fail.
  m_pPatterns = new c2DArray[n];
#endif
  m_pGraph = new QOR_GR_DOC1[n];
  for (int k = 0; k < n; ++k) {
    const QOR_GR_DOC1& s = m_GrDefault[k % 16];
    QOR_GR_DOC1& g = m_pGraph[k];
    // Zeroing first leaves dFreq and every field not copied below at zero.
    std::memset(&g, 0, sizeof g);
    g.nPoint = s.nReserved;
    g.pX = s.pX;
    g.pS = s.pS;
    g.pExpression = s.pExpression;
    g.Input1 = s.Input1;
    g.Mod1 = s.Mod1;
    g.Input2 = s.Input2;
    g.Mod2 = s.Mod2;
    g.nColor = s.nColor;
    g.nType = s.nType;
    g.nWidth = s.nWidth;
    std::memcpy(g.Point, s.Point, sizeof g.Point);
    g.nPointColor = s.nPointColor;
    g.nPointType = s.nPointType;
    g.nPointWidth = s.nPointWidth;
    g.DrawFlag = s.DrawFlag;
    g.ftLastWrite = s.ftLastWrite;
    // Each record owns three zero-filled text buffers, freed in DocFileDelData, so an unread curve
    // has empty names.
    g.sPathName = new char[kTextSize]();
    g.TFileName = new char[kTextSize]();
    g.GraphicsName = new char[kTextSize]();
  }
  m_nGraph = n;
  return 1;
}

// The rows are taken by value because curves from index 20 on are appended to them. The given rows
// replace the first 20 curves and any later ones are kept after them. For example, with 25 curves
// and 3 rows the document ends with 3 + 5 = 8 curves.
void CQORMARVODoc::ReplaceCurves(std::vector<QorCurveRow> rows) {
  for (int k = 20; k < m_nGraph; ++k) {
    const QOR_GR_DOC1& g = m_pGraph[k];
    rows.push_back(QorCurveRow{g.TFileName, g.GraphicsName, g.DrawFlag, g.Input1, g.Mod1, g.Input2, g.Mod2});
  }
  // The old records are freed only after their texts were copied into the rows. The new records
  // get default styles and no points, and nothing is reread here.
  DocFileDelData();
  DocFileNewData((int)rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    QOR_GR_DOC1& g = m_pGraph[i];
    std::snprintf(g.TFileName, kTextSize, "%s", rows[i].file.c_str());
    std::snprintf(g.GraphicsName, kTextSize, "%s", rows[i].name.c_str());
    g.DrawFlag = rows[i].drawFlag;
    g.Input1 = rows[i].input1;
    g.Mod1 = rows[i].mod1;
    g.Input2 = rows[i].input2;
    g.Mod2 = rows[i].mod2;
  }
}

// The function can be called when no array exists, because the loop tests m_pGraph and deleting
// null does nothing. It also clears the error text and the current curve.
void CQORMARVODoc::DocFileDelData() {
  m_sError[0] = 0;
  m_nCurGraph = 0;
  for (int k = 0; k < m_nGraph && m_pGraph; ++k) {
    QOR_GR_DOC1& g = m_pGraph[k];
    delete[] g.pX;
    delete[] g.pS;
    delete[] g.sPathName;
    delete[] g.TFileName;
    delete[] g.GraphicsName;
    delete g.pExpression;
  }
  delete[] m_pGraph;
  m_pGraph = nullptr;
#if QOR_GRAPH_PATTERN
  delete[] m_pPatterns;  // destroyed from the last to the first
  m_pPatterns = nullptr;
#endif
  m_nGraph = 0;
}

// Curve n is the n-th counted line, counting from 0, where a line counts once del_bl2 leaves it
// non-empty and not starting with "#".
void CQORMARVODoc::ReadGraph(int n) {
  if (n < 0 || n >= m_nGraph || !m_pGraph) return;
  const char* path = GetPathName().c_str();
  // The folder is stored before the open, so sPathName holds it even when the file cannot be read.
  copyBounded(m_pGraph[n].sPathName, DocFolder().c_str());
  FILE* f = QorGraphOpenRead(path);
  if (!f) {
    SetErrorPath("when open file %s", path);
    return;
  }
  std::string line(kTextSize, '\0');
  int found = 0;
  bool haveLine = false;
  while (QorGraphReadLine(f, &line[0])) {
    del_bl2(&line[0]);
    if (line[0] == 0 || line[0] == '#') continue;
    if (found == n) {
      haveLine = true;
      break;
    }
    ++found;
  }
  std::fclose(f);
  // When the file ends early, found is the number of counted lines, and the message reports that
  // number.
  if (!haveLine) {
    char text[sizeof m_sError];
    std::snprintf(text, sizeof text, "when read line number %d in data file %s", found, path);
    put_error_messege(text);
    return;
  }
  ReadGraphLine(n, line.c_str());
}

// The function returns the number of curve lines, counting past kMaxGraphs, and keeps at most
// kMaxGraphs of them. It returns -1 when there is no path, when the open fails or when reading
// fails. Only a too-large file gets a message.
int CQORMARVODoc::ReadCurveLines(std::vector<std::string>* lines) {
  lines->clear();
  if (GetPathName().empty()) return -1;
  std::string reason;
  QorFileRefusal refusal = kQorFileOpened;
  FILE* f = QorGraphOpenRead(GetPathName().c_str(), &reason, &refusal);
  // A document is never that large: reading it would only be reading something else.
  auto readError = [&](const std::string& why) {
    char text[sizeof m_sError];
    std::snprintf(text, sizeof text, "when read data file %s: %s", GetPathName().c_str(), why.c_str());
    put_error_messege(text);
    return -1;
  };
  if (!f) return refusal == kQorFileTooLarge ? readError(reason) : -1;
  std::string buffer(kTextSize, '\0');
  int count = 0;
  while (QorGraphReadLine(f, &buffer[0])) {
    del_bl2(&buffer[0]);
    if (buffer[0] == 0 || buffer[0] == '#') continue;
    // Lines beyond the limit are only counted, for the message.
    if (count < kMaxGraphs) lines->emplace_back(buffer.c_str());
    // The cap keeps the count from overflowing.
    if (count < INT_MAX) ++count;
  }
  // A document that grew past its bound while it was read is not taken for its first part.
  if (std::ferror(f)) count = readError(QorUserFileReadError(f));
  std::fclose(f);
  return count;
}

// Four layouts are tried, longest first. For example, "a.s2p 2 1 1 1" gives 5 and 5 in the first
// two tries, so the third matches: file a.s2p, Input1 2, the rest 1, and the name becomes the file
// name. That overwrites the "2" an earlier try left in GraphicsName.
void CQORMARVODoc::ReadGraphLine(int n, const char* source) {
  QOR_GR_DOC1& g = m_pGraph[n];
  copyBounded(g.sPathName, DocFolder().c_str());
  std::string line(source);
  // The buffer is one byte longer than the line, so any quoted token fits.
  std::string quoted(line.size() + 1, '\0');
  // A leading quoted token, such as a file name with blanks, becomes a single one-character
  // placeholder, so that "%s" reads it as one token.
  const bool hasQuoted = QorGraphTakeQuotedToken(&line[0], &quoted[0]);
  const char* l = line.c_str();
  if (std::sscanf(l, "%s %s %d %d %d %d %d", g.TFileName, g.GraphicsName, &g.DrawFlag, &g.Input1, &g.Mod1,
                  &g.Input2, &g.Mod2) == 7) {
  } else if (std::sscanf(l, "%s %s %d %d %d %d", g.TFileName, g.GraphicsName, &g.Input1, &g.Mod1, &g.Input2,
                         &g.Mod2) == 6) {
    g.DrawFlag = 1;
  } else if (std::sscanf(l, "%s %d %d %d %d", g.TFileName, &g.Input1, &g.Mod1, &g.Input2, &g.Mod2) == 5) {
    copyBounded(g.GraphicsName, g.TFileName);
    g.DrawFlag = 1;
  } else if (std::sscanf(l, "%s", g.TFileName) == 1) {
    g.Input1 = g.Mod1 = g.Input2 = g.Mod2 = 1;
    copyBounded(g.GraphicsName, g.TFileName);
    g.DrawFlag = 1;
  } else {
    char text[sizeof m_sError];
    std::snprintf(text, sizeof text, "when read line number %d in data file %s", n, GetPathName().c_str());
    put_error_messege(text);
    return;
  }
  if (hasQuoted) {
    // The placeholder can only be the first token, which is TFileName. The five-field and
    // one-field forms copied it into GraphicsName, so both fields are restored.
    if (std::strcmp(g.TFileName, "\x01") == 0) copyBounded(g.TFileName, quoted.c_str());
    if (std::strcmp(g.GraphicsName, "\x01") == 0) copyBounded(g.GraphicsName, quoted.c_str());
  }
  // A token wrapped in braces, {...}, is an expression curve; any other token names a data file.
  const size_t length = std::strlen(g.TFileName);
  if (length >= 2 && g.TFileName[0] == '{' && g.TFileName[length - 1] == '}')
    ReadGraph1Expession(n, g.TFileName);
  else
    ReadGraph1(n, g.TFileName, &g.nPoint, &g.pX, &g.pS);
}

// The output pointers let ReadGraph1Expession fill an expression variable's own arrays while
// sPathName and the Input and Mod fields stay the curve's. m_nCurGraph and m_sCurveReadError are
// set before ReadCurveData, so any error recorded during the read belongs to this curve.
void CQORMARVODoc::ReadGraph1(int n, char* fileToken, int* pnPoint, double** ppX, complex** ppS) {
  QOR_GR_DOC1& g = m_pGraph[n];
  const std::string folder = DocFolder();
  copyBounded(g.sPathName, folder.c_str());
  const std::string full = isAbsoluteToken(fileToken) ? std::string(fileToken) : folder + "/" + fileToken;
  // A path this long sets zero points and an error name, and nothing is read.
  if (full.size() > 9983) {
    *pnPoint = 0;
    copyBounded(g.GraphicsName, "Error_file_name_too_long");
    return;
  }
  // sPathName now holds the full data path, which IsDataModific watches.
  copyBounded(g.sPathName, full.c_str());
  m_nCurGraph = n;
  m_sCurveReadError.clear();
  ReadCurveData(n, &g.Input1, &g.Mod1, &g.Input2, &g.Mod2, g.sPathName, ppS, ppX, pnPoint, &g.dFreq);
  // Any point read counts as success and keeps the curve's name. Otherwise the name gets the
  // pattern error first, then the recorded read error, then a plain error.
  if (*pnPoint > 0) return;
#if QOR_GRAPH_PATTERN
  if (m_pPatterns && m_pPatterns[n].IsError()) {
    std::snprintf(g.GraphicsName, kTextSize, "Error_when_read_%s:_%s", fileToken,
                  (const char*)m_pPatterns[n].GetError());
    return;
  }
#endif
  if (!m_sCurveReadError.empty()) {
    std::snprintf(g.GraphicsName, kTextSize, "Error_when_read_%s:_%s", fileToken, m_sCurveReadError.c_str());
    return;
  }
  std::snprintf(g.GraphicsName, kTextSize, "Error_when_read_%s", fileToken);
}

void CQORMARVODoc::ReadGraph1Expession(int n, char* expression) {
  QOR_GR_DOC1& g = m_pGraph[n];
  // The old expression is freed so a reread does not keep two, and nulled so an early return
  // leaves none.
  delete g.pExpression;
  g.pExpression = nullptr;
#if QOR_GRAPH_REFUSE_DOUBLE_BRACES
  if (std::strncmp(expression, "{{", 2) == 0) {
    std::snprintf(g.GraphicsName, kTextSize, "Error_expression_double_braces_write_one_pair_{...}_%s", expression);
    return;
  }
#endif
  g.pExpression = new CQORGrExpression(expression);
  CQORGrExpression* e = g.pExpression;
  if (e->InitData()) {
    std::snprintf(g.GraphicsName, kTextSize, "Error_expression_absent_or_bad_file_name_%s", expression);
    return;
  }
  // Each variable's file is read through ReadGraph1. This leaves sPathName on the last variable's
  // file, so live refresh watches that file.
  for (int i = 0; i < e->GetNVar(); ++i) {
    char* file = e->GetFileName(i);
    int* count = e->GetNPoint(i);
    double** x = e->GetFreqArray(i);
    complex** s = e->GetSMatrArray(i);
    if (!file || !count || !x || !s) {
      std::snprintf(g.GraphicsName, kTextSize, "Error_expression_memory_allocation_error_%s", expression);
      return;
    }
    ReadGraph1(n, file, count, x, s);
    if (*count < 1) {
      std::snprintf(g.GraphicsName, kTextSize, "Error_when_read_file_%s", file);
      return;
    }
  }
  if (!e->IsFreqCorrect()) {
    std::snprintf(g.GraphicsName, kTextSize, "Error_expression_different_freq_array_%s", expression);
    return;
  }
  const int last = e->GetNVar() - 1;
  const int count = *e->GetNPoint(last);
  // g.pX and g.nPoint change only after every check has passed, so a failed expression keeps the
  // earlier X values. The X values come from the last variable.
  delete[] g.pX;
  g.pX = new double[count];
  std::memcpy(g.pX, *e->GetFreqArray(last), sizeof(double) * count);
  g.nPoint = count;
#ifdef QOR_GRAPH_EXPRESSION_VALUE
  // A viewer that plots expressions by its own rule takes their values once, here.
  delete[] g.pS;
  g.pS = new complex[count];
  // Each value is real, with its imaginary part zero.
  for (int j = 0; j < count; ++j) g.pS[j] = complex{QOR_GRAPH_EXPRESSION_VALUE(*e, j), 0.0};
#endif
}
