/*
 * Keeps the BLOCK entries of a topology text as a singly linked list, where a node with nBlock 0
 * is the empty tail. Add reads the "BLOCK n;" header, stores the body, appends a fresh tail and
 * lets CParser read the body by its keyword into a type, geometry, optional expressions or polygon
 * vertices, reporting problems through CQorLibError. A block number is stored as -n until SetLink
 * makes it positive with its origin, so IsCorrectlyLink can find blocks that were never linked.
 * IsCorrectly checks for duplicate numbers and for output names; Save, the copy operations and the
 * counters walk the list up to the tail.
 */
#include "block_list.h"

#include <cmath>
#include <cstring>
#include <string>

#include "indan_param.h"
#include "side_file.h"
#include "task_values.h"

namespace {

// Longest body Prepare accepts, counted in characters.
const int kBodyMax = 19999;
const double kTwoPiLimit = 6.283185307180586;  // 2 pi plus 1e-12

enum Kind {
  K_FILE, K_FILE_N, K_FILE_B, K_FILE_Y,
  K_RECT, K_RECT_N, K_RECT_B, K_RECT_Y,
  K_CIRCLE, K_CIRCLE_N, K_CIRCLE_B, K_CIRCLE_Y,
  K_POLYGON, K_POLYGON_N, K_POLYGON_B, K_POLYGON_Y,
  K_RECT_S, K_CIRCLE_S, K_POLYGON_S,
  K_RECT_MOVE, K_CIRCLE_MOVE, K_POLYGON_MOVE,
  K_INPUT_X, K_INPUT_Y,
  K_COUNT
};

// Indices follow Kind; the trailing space keeps a keyword from being a prefix of a longer one,
// e.g. "RECT_STAT " does not match "RECT_STAT_N ...".
const char* const kKeywords[K_COUNT] = {
    "FILE ", "FILE_N ", "FILE_B ", "FILE_Y ",
    "RECT_STAT ", "RECT_STAT_N ", "RECT_STAT_B ", "RECT_STAT_Y ",
    "CIRCLE_STAT ", "CIRCLE_STAT_N ", "CIRCLE_STAT_B ", "CIRCLE_STAT_Y ",
    "POLYGON_STAT ", "POLYGON_STAT_N ", "POLYGON_STAT_B ", "POLYGON_STAT_Y ",
    "RECT_STAT_S ", "CIRCLE_STAT_S ", "POLYGON_STAT_S ",
    "RECT_MOVE ", "CIRCLE_MOVE ", "POLYGON_MOVE ",
    "INPUT_X ", "INPUT_Y "};

// Exact comparison against csBlock, which holds the bare keyword once a FILE block has been read.
bool IsFileKind(const char* keyword) {
  for (int k = K_FILE; k <= K_FILE_Y; ++k)
    if (std::strcmp(keyword, kKeywords[k]) == 0) return true;
  return false;
}

}  // namespace

// Parses one block body into its node.
class CQorKVH_BlockList::CParser {
 public:
  // m_n is the positive block number, since Add stores the number negated.
  CParser(CQorKVH_BlockList& node, CQorLibError& error, CQorKVH_IndanParam& param)
      : m(node), m_error(error), m_param(param), m_n(-node.nBlock), m_body((const char*)node.csBlock) {}

  void Parse();

 private:
  void Fail(const CString& text) { m_error.PutErrorMessage(text); }
  bool Failed() const { return m_error.IsError() != 0; }
  // Cleans the parameter part (all kinds but POLYGON) and checks the length.
  bool Prepare(Kind kind);
  // A negative result from QorSearch1Param means no further parameter was found; otherwise the
  // cursor moves past the consumed characters.
  bool Split(std::string& out) {
    int used = QorSearch1Param(m_pos, out);
    if (used < 0) return false;
    m_pos += used;
    return true;
  }
  bool ReadType();
  bool ReadNumbers(int count, const double* factors, double* out);
  bool Number(const std::string& raw, const std::string& context, double factor, double& value);
  void ReadOptional(std::initializer_list<CString*> targets);
  // Type and four numbers (the first two times f1, the others times f2) into Xmin to Ymax.
  bool ReadGeometry(Kind kind, double f1, double f2, double* v);
  void ReadRect(Kind kind);
  void ReadCircle(Kind kind);
  void ReadPolygon(Kind kind);
  void ReadInput(Kind kind);
  void ReadFile(Kind kind);
  void TypeOfVariant(Kind kind);
  CString In(const char* what, double a, double b) {
    return QorFormat("In{%s%d;} %s", "BLOCK ", m_n, QorFormat(what, a, b).GetString());
  }

  CQorKVH_BlockList& m;
  CQorLibError& m_error;
  CQorKVH_IndanParam& m_param;
  int m_n;
  std::string m_body;  // the body as handed over
  std::string m_work;  // the body as parsed (parameter part cleaned)
  // Points into m_work, so every reassignment of m_work (in Prepare and ReadPolygon) is followed
  // at once by resetting this pointer.
  const char* m_pos = nullptr;
};

bool CQorKVH_BlockList::CParser::Prepare(Kind kind) {
  if ((int)m_body.size() > kBodyMax) {
    Fail(QorFormat("Block %d is too long: %d characters (max %d)", m_n, (int)m_body.size(), kBodyMax));
    return false;
  }
  size_t k = std::strlen(kKeywords[kind]);
  // The keyword is kept as written and only the parameters lose their blanks; parsing starts right
  // after the keyword.
  m_work = m_body.substr(0, k) + QorDelBlanks(m_body.substr(k));
  m_pos = m_work.c_str() + k;
  return true;
}

bool CQorKVH_BlockList::CParser::ReadType() {
  std::string type;
  if (!Split(type)) {
    Fail("Missing separator ;");
    return false;
  }
  type = QorDelBlanks(type);
  // The raw type text is kept even for the three named types; any other text makes the block an
  // expression type.
  m.csEpsExpr = type.c_str();
  if (type == "METAL")
    m.nType = QOR_BLOCK_METAL;
  else if (type == "ABSORBER")
    m.nType = QOR_BLOCK_ABSORBER;
  else if (type == "MAGNETIC")
    m.nType = QOR_BLOCK_MAGNETIC;
  else
    m.nType = QOR_BLOCK_EXPRESSION;
  return true;
}

bool CQorKVH_BlockList::CParser::Number(const std::string& raw, const std::string& context, double factor, double& value) {
  std::string cleaned;
  double v;
  // A nonzero result is an evaluation error; the message carries the evaluator's error and the
  // cleaned text.
  if (QorEvalParam(raw, v, cleaned) != 0) {
    Fail(QorFormat("In{%s}%s{%s}", context.c_str(), expr_get_error(), cleaned.c_str()));
    return false;
  }
  value = v * factor;
  return true;
}

// Each position has its own factor; reading stops at the first failure, leaving the later outputs
// unset.
bool CQorKVH_BlockList::CParser::ReadNumbers(int count, const double* factors, double* out) {
  for (int i = 0; i < count; ++i) {
    std::string raw;
    if (!Split(raw)) {
      Fail(QorFormat("Missing separator ';' in {%s}", m_body.c_str()));
      return false;
    }
    if (!Number(raw, m_work, factors[i], out[i])) return false;
  }
  return true;
}

void CQorKVH_BlockList::CParser::ReadOptional(std::initializer_list<CString*> targets) {
  for (CString* t : targets) {
    std::string raw;
    // Targets after the first missing parameter keep their previous values.
    if (!Split(raw)) return;  // the first missing one ends the block
    *t = QorDelBlanks(raw).c_str();
  }
}

bool CQorKVH_BlockList::CParser::ReadGeometry(Kind kind, double f1, double f2, double* v) {
  if (!Prepare(kind) || !ReadType()) return false;
  // A rectangle scales all four numbers by the length unit; a circle scales Rmin and Rmax by the
  // length unit and FImin and FImax by the angle unit.
  const double factors[4] = {f1, f1, f2, f2};
  if (!ReadNumbers(4, factors, v)) return false;
  m.Xmin = v[0];
  m.Xmax = v[1];
  m.Ymin = v[2];
  m.Ymax = v[3];
  return true;
}

void CQorKVH_BlockList::CParser::ReadRect(Kind kind) {
  double f = m_param.rGetLongUnit();
  double v[4];
  if (!ReadGeometry(kind, f, f, v)) return;
  // Messages divide by the factor to show the user's units; e.g. with unit 0.001 and input 5, v is
  // 0.005 but the message shows 5.
  if (!(v[0] < v[1])) return Fail(In("Xmin(%lg) >= Xmax(%lg)", v[0] / f, v[1] / f));
  if (!(v[2] < v[3])) return Fail(In("Ymin(%lg) >= Ymax(%lg)", v[2] / f, v[3] / f));
  if (kind == K_RECT_MOVE)
    ReadOptional({&m.csMuExpr, &m.csDzExpr, &m.csHxExpr, &m.csHyExpr, &m.csVx, &m.csVy, &m.csW,
                  &m.csFileNameMechanicalFreedomDegree, &m.csForceRo, &m.csForceSigma});
  else
    ReadOptional({&m.csMuExpr, &m.csDzExpr, &m.csHxExpr, &m.csHyExpr, &m.csForceRo, &m.csForceSigma});
}

void CQorKVH_BlockList::CParser::ReadCircle(Kind kind) {
  double f = m_param.rGetLongUnit(), a = m_param.rGetAngleUnit();
  double v[4];
  if (!ReadGeometry(kind, f, a, v)) return;
  if (!(v[0] < v[1])) return Fail(In("Rmin(%lg) >= Rmax(%lg)", v[0] / f, v[1] / f));
  if (!(v[0] >= 0)) return Fail(QorFormat("In{%s%d;} Rmin(%lg) < 0.0", "BLOCK ", m_n, v[0] / f));
  // For MOVE kinds the order check runs after the FImin and FImax range checks, so those errors
  // are reported first.
  CString fiOrder = In("FImin(%lg) >= FImax(%lg)", v[2] / a, v[3] / a);
  if (kind != K_CIRCLE_MOVE && !(v[2] < v[3])) return Fail(fiOrder);
  if (!(v[2] >= 0)) return Fail(QorFormat("In{%s%d;} FImin(%lg) < 0", "BLOCK ", m_n, v[2] / a));
  // The limit applies to the scaled value, i.e. in internal angle units.
  if (!(v[3] <= kTwoPiLimit)) return Fail(QorFormat("In{%s%d;} FImax(%lg) > 2*PI", "BLOCK ", m_n, v[3] / a));
  if (kind == K_CIRCLE_MOVE && !(v[2] < v[3])) return Fail(fiOrder);
  if (kind == K_CIRCLE_MOVE)
    ReadOptional({&m.csMuExpr, &m.csDzExpr, &m.csHxExpr, &m.csHyExpr, &m.csVx, &m.csVy, &m.csW,
                  &m.csFileNameMechanicalFreedomDegree, &m.csForceRo, &m.csForceSigma, &m.csDzExprOut,
                  &m.csForceConductivity});
  else
    ReadOptional({&m.csMuExpr, &m.csDzExpr, &m.csHxExpr, &m.csHyExpr, &m.csForceRo, &m.csForceSigma, &m.csDzExprOut,
                  &m.csForceConductivity});
}

void CQorKVH_BlockList::CParser::ReadPolygon(Kind kind) {
  // Polygon texts are cleaned parameter by parameter: vertex lines need their line feeds.
  m_work = m_body;
  m_pos = m_work.c_str() + std::strlen(kKeywords[kind]);
  if (!ReadType()) return;
  if (kind == K_POLYGON_MOVE) {
    for (CString* t : {&m.csVx, &m.csVy, &m.csW}) {
      std::string raw;
      if (!Split(raw)) return Fail(QorFormat("Missing separator ';' in {%s}", m_body.c_str()));
      *t = QorDelBlanks(raw).c_str();
    }
  }
  // Vertex lines begin after the first line feed; a SkipEOL result of 0 means the body has no line
  // feed at all.
  const char* lines = m_body.c_str() + CQorKVH_BlockList::SkipEOL(m_body.c_str());
  if (CQorKVH_BlockList::SkipEOL(m_body.c_str()) == 0)
    return Fail(QorFormat("Missing lines %s x; y; for %s in {%s}", "L ", "POLYGON_STAT ", m_body.c_str()));
  // The count is the number of line feeds after the header line, so each vertex line is counted by
  // the line feed that ends it.
  int count = CQorKVH_BlockList::CalcEOL(lines);
  if (count < 3)
    return Fail(QorFormat("Number's of lines %s x; y; < 3 for %s in {%s}", "L ", "POLYGON_STAT ", m_body.c_str()));
  double f = m_param.rGetLongUnit();
  // The arrays are sized before the vertices are read; a failure part way leaves the later entries
  // at 0.
  m.pX.assign((size_t)count, 0.0);
  m.pY.assign((size_t)count, 0.0);
  m.nXY = count;
  for (int i = 0; i < count; ++i) {
    // ReadXY: one vertex line "L x; y;".
    if (std::strncmp(lines, "L ", 2) != 0)
      return Fail(QorFormat("Unknow keyword {%s} for %s, use %s x; y;", lines, "POLYGON_STAT ", "L "));
    const char* eol = std::strchr(lines, '\n');
    std::string line(lines, eol ? (size_t)(eol - lines) : std::strlen(lines));
    std::string context = lines;
    const char* p = line.c_str() + 2;
    double xy[2];
    for (double& v : xy) {
      std::string raw;
      int used = QorSearch1Param(p, raw);
      if (used < 0) return Fail(QorFormat("Missing separator ';' in {%s}", m_body.c_str()));
      p += used;
      if (!Number(raw, context, f, v)) return;
    }
    m.pX[(size_t)i] = xy[0];
    m.pY[(size_t)i] = xy[1];
    // Moves past the line feed, or to the end of the text when the line was the last one.
    lines = eol ? eol + 1 : lines + line.size();
  }
}

void CQorKVH_BlockList::CParser::ReadInput(Kind kind) {
  bool isX = kind == K_INPUT_X;
  // INPUT blocks record their keyword before parsing, and nType is replaced by the input kind
  // after ReadType.
  m.csBlock = kKeywords[kind];
  if (!Prepare(kind) || !ReadType()) return;
  m.nType = isX ? QOR_BLOCK_INPUT_LEFT : QOR_BLOCK_INPUT_TOP;
  std::string type = m.csEpsExpr.GetString();
  if (!type.empty() && type != "METAL" && type != "MAGNETIC")
    return Fail(QorFormat("%s%d; first parameters in %s must be %s, %s or NULL", "BLOCK ", m_n, type.c_str(), "METAL",
                          "MAGNETIC"));
  // The first pair is a length span and the second a time span, e.g. Tmin and Tmax are scaled by
  // the time unit.
  double f = m_param.rGetLongUnit(), t = m_param.rGetTimeUnit();
  const double factors[4] = {f, f, t, t};
  double v[4];
  if (!ReadNumbers(4, factors, v)) return;
  m.Xmin = v[0];
  m.Xmax = v[1];
  m.Ymin = v[2];
  m.Ymax = v[3];
  // For INPUT_X the first pair is reported as Y, otherwise as X.
  if (!(v[0] < v[1]))
    return Fail(In(isX ? "Ymin(%lg) >= Ymax(%lg)" : "Xmin(%lg) >= Xmax(%lg)", v[0] / f, v[1] / f));
  if (!(v[2] < v[3])) return Fail(In("Tmin(%lg) >= Tmax(%lg)", v[2] / t, v[3] / t));
  std::string raw;
  // The fifth parameter is optional; when present, text starting with '[' is kept without
  // evaluation. The sixth is then required, and the seventh is optional.
  if (!Split(raw)) return;  // amplitude, phase and W are optional
  std::string vx = QorDelBlanks(raw);
  m.csVx = vx.c_str();
  double value;
  if (vx.empty() || vx[0] != '[') {
    if (!Number(vx, m_work, 1.0, value)) return;
  }
  if (!Split(raw)) return Fail(QorFormat("Missing separator ';' in {%s}", m_body.c_str()));
  m.csVy = QorDelBlanks(raw).c_str();
  if (!Number(raw, m_work, 1.0, value)) return;
  if (!Split(raw)) return;
  std::string w = QorDelBlanks(raw);
  m.csW = w.c_str();
  if (!Number(w, m_work, 1.0, value)) return;
  // W must keep 1 + W above 0; e.g. W = -1 is refused while W = -0.5 passes.
  if (!w.empty() && 1 + value <= 0) return Fail(QorFormat("Error: input epsilon must be > 0 (block %d)", m_n));
  // W must not refer to t or f.
  if (QorExprUsesTorF(w.c_str()))
    return Fail(QorFormat("Error: the 8th parameter W {%s} of the input (block %d) must not depend on t or f; use a number "
                          "or your own variables",
                          w.c_str(), m_n));
}

void CQorKVH_BlockList::CParser::ReadFile(Kind kind) {
  // The first parameter of a FILE block is a file name stored in csEpsExpr, and the type is always
  // expression.
  m.csBlock = kKeywords[kind];
  if (!Prepare(kind)) return;
  std::string name;
  if (!Split(name)) return Fail("Missing separator ;");
  m.csEpsExpr = QorDelBlanks(name).c_str();
  m.nType = QOR_BLOCK_EXPRESSION;
}

void CQorKVH_BlockList::CParser::TypeOfVariant(Kind kind) {
  // Expression-type blocks pass every variant; a named type fails, and the _S variants are
  // reported under their _Y keyword.
  if (m.nType == QOR_BLOCK_EXPRESSION) return;
  const char* keyword = kKeywords[kind];
  const char* what = "Y (loss)";
  switch (kind) {
    case K_RECT_N: case K_CIRCLE_N: case K_POLYGON_N:
      return Fail(QorFormat("In{%s%d;} for type {%s} must be only concentration of electron distribution ", "BLOCK ", m_n,
                            keyword));
    case K_RECT_B: case K_CIRCLE_B: case K_POLYGON_B:
      what = "B(Tl)";
      break;
    case K_RECT_S: keyword = kKeywords[K_RECT_Y]; break;
    case K_CIRCLE_S: keyword = kKeywords[K_CIRCLE_Y]; break;
    case K_POLYGON_S: keyword = kKeywords[K_POLYGON_Y]; break;
    default: break;
  }
  Fail(QorFormat("In{%s%d;} for type {%s} must be only %s distribution ", "BLOCK ", m_n, keyword, what));
}

void CQorKVH_BlockList::CParser::Parse() {
  int kind = 0;
  while (kind < K_COUNT && std::strncmp(m_body.c_str(), kKeywords[kind], std::strlen(kKeywords[kind])) != 0) ++kind;
  if (kind == K_COUNT)
    return Fail(QorFormat("Unknown keyword {%s} in %s %d; use following keywords "
                          "{%s,%s,%s,%s,%s,%s,%s,%s,%s,%s,%s,%s,%s,%s,%s,%s,%s,%s,%s,%s}",
                          m_body.c_str(), "BLOCK ", m_n, "RECT_STAT", "RECT_STAT_N", "RECT_STAT_B", "RECT_STAT_Y",
                          "CIRCLE_STAT", "CIRCLE_STAT_N", "CIRCLE_STAT_B", "CIRCLE_STAT_Y", "POLYGON_STAT",
                          "POLYGON_STAT_N", "POLYGON_STAT_B", "POLYGON_STAT_Y", "RECT_MOVE", "CIRCLE_MOVE",
                          "POLYGON_MOVE", "INPUT_X", "INPUT_Y", "FILE", "FILE_N", "FILE_B"));
  Kind k = (Kind)kind;
  switch (k) {
    case K_FILE: case K_FILE_N: case K_FILE_B: case K_FILE_Y:
      return ReadFile(k);
    case K_INPUT_X: case K_INPUT_Y:
      return ReadInput(k);
    // MOVE kinds record their keyword before reading, while STAT kinds record it only after a
    // successful read.
    case K_RECT_MOVE:
      m.csBlock = kKeywords[k];
      return ReadRect(k);
    case K_CIRCLE_MOVE:
      m.csBlock = kKeywords[k];
      return ReadCircle(k);
    case K_POLYGON_MOVE:
      m.csBlock = kKeywords[k];
      return ReadPolygon(k);
    default:
      break;
  }
  // STAT kinds and their variants: the base reader, the keyword, then the variant's type test.
  if (k == K_RECT || k == K_RECT_N || k == K_RECT_B || k == K_RECT_Y || k == K_RECT_S)
    ReadRect(k);
  else if (k == K_CIRCLE || k == K_CIRCLE_N || k == K_CIRCLE_B || k == K_CIRCLE_Y || k == K_CIRCLE_S)
    ReadCircle(k);
  else
    ReadPolygon(k);
  if (!Failed()) m.csBlock = kKeywords[k];
  if (k != K_RECT && k != K_CIRCLE && k != K_POLYGON) TypeOfVariant(k);
}

CQorKVH_BlockList::CQorKVH_BlockList() { ResetNode(); }

CQorKVH_BlockList::~CQorKVH_BlockList() { DeleteData(); }

void CQorKVH_BlockList::ResetNode() {
  nBlock = 0;
  nType = QOR_BLOCK_METAL;
  csBlock = csEpsExpr = csVx = csVy = csW = "";
  csMuExpr = csDzExpr = csHxExpr = csHyExpr = csForceRo = csForceSigma = csDzExprOut = csForceConductivity =
      csFileNameMechanicalFreedomDegree = "";
  Xmin = Xmax = Ymin = Ymax = X0 = Y0 = 0;
  nXY = 0;
  pX.clear();
  pY.clear();
  nMemory = 0;
}

void CQorKVH_BlockList::DeleteData() {
  // Unlink iteratively: a long list must not recurse once per node.
  std::unique_ptr<CQorKVH_BlockList> rest = std::move(next);
  while (rest) rest = std::move(rest->next);
  ResetNode();
}

void CQorKVH_BlockList::Add(CString& text, CQorLibError& error, CQorKVH_IndanParam* param) {
  if (error.IsError()) return;
  CQorKVH_BlockList* node = this;
  // Finds the first empty node; a filled node with no successor means the list has lost its tail.
  while (node->nBlock != 0) {
    if (!node->next) {
      error.PutErrorMessage("BlockList add next");
      return;
    }
    node = node->next.get();
  }
  const char* s = text;
  size_t length = std::strlen(s);
  std::string number;
  // "BLOCK " is six characters, and the number runs up to ';' on the same line; e.g. "BLOCK
  // 12;\nRECT_STAT ..." gives 12 and a body starting at RECT_STAT.
  size_t i = 6;
  bool ok = length > 6;
  for (; ok && i < length && s[i] != ';'; ++i) {
    if (s[i] == '\n') ok = false;
    number.push_back(s[i]);
  }
  if (!ok || i >= length) {
    error.PutErrorMessage(QorFormat("Missing separator ';' at {%s}, must be %s n;", s, "BLOCK "));
    return;
  }
  // Text that atoi cannot read gives 0 and is refused along with negative numbers.
  int n = std::atoi(number.c_str());
  if (n <= 0) {
    error.PutErrorMessage(QorFormat("%s number at {%s %d;}, must be >= 1", "BLOCK ", "BLOCK ", n));
    return;
  }
  node->nBlock = -n;
  const char* eol = std::strchr(s + i, '\n');
  const char* body = eol ? eol + 1 : s + length;
  // Without a body the node is cleared again, so it stays the tail.
  if (!*body) {
    node->nBlock = 0;
    error.PutErrorMessage(QorFormat("Missing string at %s %d ", "BLOCK ", n));
    return;
  }
  node->csBlock = body;
  // The new tail is added before parsing, so a block that fails to parse still stays in the list.
  node->next.reset(new CQorKVH_BlockList());
  node->Read(error, param);
}

void CQorKVH_BlockList::Read(CQorLibError& error, CQorKVH_IndanParam* param) {
  if (error.IsError()) return;
  if (!param) {
    error.PutErrorMessage("pointer for parametrs is NULL");
    return;
  }
  CParser(*this, error, *param).Parse();
}

void CQorKVH_BlockList::IsCorrectly(CQorLibError& error, const char* taskFolder) {
  if (error.IsError()) return;
  // Each pair is compared by absolute value, because linked and unlinked numbers differ in sign.
  for (CQorKVH_BlockList* a = this; a && a->nBlock != 0; a = a->next.get())
    for (CQorKVH_BlockList* b = a->next.get(); b && b->nBlock != 0; b = b->next.get())
      if (std::abs(a->nBlock) == std::abs(b->nBlock)) {
        error.PutErrorMessage(QorFormat("Dublicated %s %d in %s section", "BLOCK ", std::abs(a->nBlock), "#TOPOLOGY"));
        return;
      }
  // A grid a block would write outside the task folder is refused before any output is made.
  for (CQorKVH_BlockList* a = this; a && a->nBlock != 0; a = a->next.get()) {
    std::string name, refused;
    // FILE blocks are skipped; for other blocks QorEpsOutputName fills the refusal text that is
    // reported.
    if (!IsFileKind(a->csBlock) && !QorEpsOutputName(a->csEpsExpr, std::abs(a->nBlock), name, refused, taskFolder)) {
      error.PutErrorMessage(refused.c_str());
      return;
    }
  }
}

// Matches the exact sign: -n finds an unlinked block and n finds a linked one.
CQorKVH_BlockList* CQorKVH_BlockList::FindBlock(int n) {
  for (CQorKVH_BlockList* a = this; a && a->nBlock != 0; a = a->next.get())
    if (a->nBlock == n) return a;
  return nullptr;
}

void CQorKVH_BlockList::SetLink(int n, double x0, double y0, CQorLibError& error) {
  if (error.IsError()) return;
  if (n <= 0) {
    error.PutErrorMessage(QorFormat("%s %d i in %s section must >= 1", "BLOCK ", n, "#LINK_LIST"));
    return;
  }
  // Linking flips an unlinked block positive; finding +n instead means the block was linked twice.
  if (CQorKVH_BlockList* b = FindBlock(-n)) {
    b->nBlock = n;
    b->X0 = x0;
    b->Y0 = y0;
  } else if (FindBlock(n)) {
    error.PutErrorMessage(QorFormat("dublicated %s %d i in %s section", "BLOCK ", n, "#LINK_LIST"));
  } else {
    error.PutErrorMessage(QorFormat("%s %d is absent in %s section", "BLOCK ", n, "#TOPOLOGY"));
  }
}

void CQorKVH_BlockList::IsCorrectlyLink(CQorLibError& error) {
  if (error.IsError()) return;
  for (CQorKVH_BlockList* a = this; a && a->nBlock != 0; a = a->next.get())
    if (a->nBlock < 0) {
      error.PutErrorMessage(QorFormat("%s %d is absent in %s section", "BLOCK ", -a->nBlock, "#LINK_LIST"));
      return;
    }
}

int CQorKVH_BlockList::CalcEOL(const char* text) {
  int n = 0;
  for (; *text; ++text)
    if (*text == '\n') ++n;
  return n;
}

// Offset just past the first line feed, or 0 when there is none; e.g. "ab\ncd" gives 3.
int CQorKVH_BlockList::SkipEOL(const char* text) {
  const char* eol = std::strchr(text, '\n');
  return eol ? (int)(eol - text) + 1 : 0;
}

CString CQorKVH_BlockList::expr_del_Blanks2(const char* text) { return QorDelBlanks(text).c_str(); }

void CQorKVH_BlockList::AddFileEpsExtention() {
  const char* s = csEpsExpr;
  const char* slash = std::strrchr(s, '/');
  const char* back = std::strrchr(s, '\\');
  // The extension test looks only after the last '/' or '\', so "dir.v2/grid" gets ".eps" while
  // "grid.txt" does not.
  const char* last = slash > back ? slash : back;
  if (!std::strchr(last ? last + 1 : s, '.')) csEpsExpr += ".eps";
}

// An empty name counts as full, so AddCurrentPath leaves it unchanged.
int CQorKVH_BlockList::IsFullName() const { return csEpsExpr.IsEmpty() || QorIsFullPath(csEpsExpr) ? 1 : 0; }

void CQorKVH_BlockList::AddCurrentPath(CString& folder) {
  if (!IsFullName()) csEpsExpr = QorJoinPath(folder, csEpsExpr);
}

void CQorKVH_BlockList::AddPathForFile(CString& folder) {
  for (CQorKVH_BlockList* a = this; a && a->nBlock != 0; a = a->next.get())
    if (IsFileKind(a->csBlock)) {
      a->AddFileEpsExtention();
      a->AddCurrentPath(folder);
    }
}

void CQorKVH_BlockList::Save(CString& out) {
  // Each block is saved as five text lines, then one numeric line (X0, Xmax, Xmin, Y0, Ymax, Ymin,
  // then the integers), then nXY vertex lines.
  std::string s = "#BlockListBegin\n";
  for (CQorKVH_BlockList* a = this; a && a->nBlock != 0; a = a->next.get()) {
    for (const CString* t : {&a->csBlock, &a->csEpsExpr, &a->csVx, &a->csVy, &a->csW}) {
      s += t->GetString();
      s += "\n";
    }
    s += QorFormat("%lg %lg %lg %lg %lg %lg %d %d %d %d\n", a->X0, a->Xmax, a->Xmin, a->Y0, a->Ymax, a->Ymin, a->nBlock,
                   a->nMemory, a->nType, a->nXY)
             .GetString();
    for (int i = 0; i < a->nXY; ++i) s += QorFormat("%lg %lg\n", a->pX[(size_t)i], a->pY[(size_t)i]).GetString();
  }
  s += "#BlockListEnd";
  out = s.c_str();
}

void CQorKVH_BlockList::CopyBlock(const CQorKVH_BlockList& o) {
  nBlock = o.nBlock;
  nType = o.nType;
  csBlock = o.csBlock;
  csEpsExpr = o.csEpsExpr;
  Xmin = o.Xmin;
  Xmax = o.Xmax;
  Ymin = o.Ymin;
  Ymax = o.Ymax;
  X0 = o.X0;
  Y0 = o.Y0;
  nXY = o.nXY;
  pX = o.pX;
  pY = o.pY;
  csVx = o.csVx;
  csVy = o.csVy;
  csW = o.csW;
  csMuExpr = o.csMuExpr;
  csDzExpr = o.csDzExpr;
  csHxExpr = o.csHxExpr;
  csHyExpr = o.csHyExpr;
  csForceRo = o.csForceRo;
  csForceSigma = o.csForceSigma;
  csDzExprOut = o.csDzExprOut;
  csForceConductivity = o.csForceConductivity;
  csFileNameMechanicalFreedomDegree = o.csFileNameMechanicalFreedomDegree;
  nMemory = o.nMemory;
}

void CQorKVH_BlockList::Add(CQorKVH_BlockList& other) {
  CQorKVH_BlockList* node = this;
  while (node->nBlock != 0 && node->next) node = node->next.get();
  for (CQorKVH_BlockList* a = &other; a && a->nBlock != 0; a = a->next.get()) {
    node->CopyBlock(*a);
    node->next.reset(new CQorKVH_BlockList());
    node = node->next.get();
  }
}

CQorKVH_BlockList& CQorKVH_BlockList::operator=(CQorKVH_BlockList& other) {
  // The self-check is needed because DeleteData would empty the source before Add could copy it.
  if (&other == this) return *this;
  DeleteData();
  Add(other);
  return *this;
}

int CQorKVH_BlockList::GetBlockNumber() {
  int n = 0;
  for (CQorKVH_BlockList* a = this; a && a->nBlock != 0; a = a->next.get()) ++n;
  return n;
}

int CQorKVH_BlockList::GetnMemoryAll() {
  int n = 0;
  for (CQorKVH_BlockList* a = this; a && a->nBlock != 0; a = a->next.get()) n += a->nMemory;
  return n;
}
