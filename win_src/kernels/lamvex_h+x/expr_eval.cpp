// Expression evaluator and integer interpreter of the task language.
#include "expr_eval.h"

#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace {

// Value given for a failed overflowing operation (the largest float).
const double kHuge = 3.4028234663852886e38;
// Largest argument of exp, sinh and cosh (ln of the largest double).
const double kExpLimit = 709.782712893384;
const double kTrigLimit = 65536.0;
const double kDegree = 0.017453292519943295;
// From 2^52 on every double is a whole number.
const double kWholeFrom = 4503599627370496.0;
const int kNumberMax = 40;
const long kWhileMax = 10000000;

const char* const kErrorText[] = {
    "all right",
    "overflow in function exp",
    "argument LOG <= 0 (bad)",
    "overflow in function sin (argument > 65536)",
    "overflow in function cos (argument > 65536)",
    "overflow in function tan (argument > 65536 or = pi/2",
    "overflow",
    "argument SQRT < 0 (bad)",
    "overflow in function sinh",
    "overflow in function cosh",
    "overflow in function tanh",
    "argument ASIN > 1 (bad)",
    "argument ACOS > 1 (bad)",
    "overflow",
    "argument LOG10 <=0 (bad)",
    "division by zero in x/y",
    "x^y: x<0 with a fractional y, or 0^y with y<=0",
    "abnormal bracket",
    "abnormal function",
    "abnormal expression",
    "float overflow",
    "bad return",
    "bad parameter in =",
    "expression nested too deeply: more than 400 levels of signs, operators, brackets or function calls",
};
const int kErrorCount = int(sizeof(kErrorText) / sizeof(kErrorText[0]));

// Function names in the order of their codes; code 6 has no name.
struct SFunction {
  const char* szName;  // with the opening bracket
  int nCode;
};
const SFunction kFunctions[] = {
    {"abs(", 0},   {"exp(", 1},   {"log(", 2},   {"sin(", 3},    {"cos(", 4},
    {"tan(", 5},   {"sqrt(", 7},  {"sinh(", 8},  {"cosh(", 9},   {"tanh(", 10},
    {"asin(", 11}, {"acos(", 12}, {"atan(", 13}, {"log10(", 14},
};

// Shared by the process: the variable table (guarded by SharedMutex()) and the angle factor.
double g_adVariable[256];
std::atomic<double> g_dAngle{kDegree};
// A function-local lock: values may be read during the static initialisation of other files.
std::recursive_mutex& SharedMutex() {
  static std::recursive_mutex mutex;
  return mutex;
}

// Per thread: the private context, when one has begun, and otherwise the thread's own error
// code and return value, so that an evaluation on another thread cannot replace the code
// between a caller's evaluation and its expr_get_error().
thread_local EXPR_THREAD_CTX* t_pCtx = nullptr;
thread_local int t_nErrorCod = 0;
thread_local double t_dInterValue = 0.0;

// Nesting level of the evaluation running on this thread.
thread_local int t_nDepth = 0;

inline int& ErrorCod() { return t_pCtx ? t_pCtx->nErrorCod : t_nErrorCod; }

// One more level for the life of the object (and for every bracket pair it strips); false,
// with the depth error set, beyond EXPR_DEPTH_MAX.
class CDepth {
 public:
  CDepth() : m_nSaved(t_nDepth) {}
  ~CDepth() { t_nDepth = m_nSaved; }
  bool Enter() {
    if (++t_nDepth <= EXPR_DEPTH_MAX) return true;
    ErrorCod() = EXPR_ERR_DEPTH;
    return false;
  }

 private:
  int m_nSaved;
};
inline double& InterValue() { return t_pCtx ? t_pCtx->dInterValue : t_dInterValue; }
inline double* Variables() { return t_pCtx ? t_pCtx->adVariable : g_adVariable; }

// Takes the shared lock for a whole public call unless the thread works in its own context.
class CSharedUse {
 public:
  CSharedUse() : m_lock(SharedMutex(), std::defer_lock) {
    if (!t_pCtx) m_lock.lock();
  }

 private:
  std::unique_lock<std::recursive_mutex> m_lock;
};

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
inline bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
inline bool InSet(char c, const char* set) { return c != 0 && std::strchr(set, c) != nullptr; }
inline unsigned char Index(char c) { return static_cast<unsigned char>(c); }

bool IsNumber(const char* s, int n) {
  if (n <= 0 || n > kNumberMax) return false;
  int i = s[0] == '-' ? 1 : 0;
  int digits = 0;
  bool point = false;
  for (; i < n; ++i) {
    char c = s[i];
    if (IsDigit(c)) {
      ++digits;
    } else if (c == '.') {
      if (point) return false;
      point = true;
    } else if (c == 'e') {
      if (i == 0 || !(IsDigit(s[i - 1]) || s[i - 1] == '.')) return false;
      int j = i + 1;
      if (j < n && (s[j] == '+' || s[j] == '-')) ++j;
      if (n - j < 1 || n - j > 3) return false;
      for (; j < n; ++j) {
        if (!IsDigit(s[j])) return false;
        ++digits;
      }
      return digits > 0;
    } else {
      return false;
    }
  }
  return digits > 0;
}

// Decimal point whatever the process locale says.
locale_t CLocale() {
  static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return loc;
}

// Sets the code unless an earlier failure holds it: the first error is the one reported.
struct SOperation {
  bool bPrior;
  void Fail(int code) const {
    if (!bPrior) ErrorCod() = code;
  }
  double Checked(double value) const {
    if (std::fabs(value) > DBL_MAX) {
      Fail(EXPR_ERR_FLOAT);
      return kHuge;
    }
    return value;
  }
};

double ExprInter(char* s, int n);

double NumberValue(const char* s, int n) {
  // Plain integers of up to 15 digits are exact in a double: the same value as the decimal
  // conversion, without its cost in loops that parse the same literal many times.
  if (n <= 15) {
    long long whole = 0;
    int i = s[0] == '-' ? 1 : 0;
    for (; i < n && IsDigit(s[i]); ++i) whole = whole * 10 + (s[i] - '0');
    if (i == n) return s[0] == '-' ? -double(whole) : double(whole);
  }
  char buf[kNumberMax + 1];
  std::memcpy(buf, s, size_t(n));
  buf[n] = 0;
  double v = strtod_l(buf, nullptr, CLocale());
  if (std::fabs(v) > DBL_MAX) {
    ErrorCod() = EXPR_ERR_FLOAT;
    return kHuge;
  }
  return v;
}

// A '+' or '-' inside the text that is a sign, not an operator: after another operator,
// or the sign of an exponent of a literal such as 1.5e-3.
bool IsSign(const char* s, int n, int i) {
  char before = s[i - 1];
  if (InSet(before, "=+-*/^")) return true;
  if (before != 'e' || i == 1 || i + 1 >= n || !IsDigit(s[i + 1])) return false;
  int j = i - 2;
  bool digit = false;
  while (j >= 0 && (IsDigit(s[j]) || s[j] == '.')) {
    if (IsDigit(s[j])) digit = true;
    --j;
  }
  return digit && (j < 0 || InSet(s[j], "=+-*/^({"));
}

double Power(const SOperation& op, double x, double y) {
  if (x <= 0) {
    bool whole = std::fabs(y) >= kWholeFrom || y == std::floor(y);
    if (!whole || (x == 0 && y <= 0)) {
      op.Fail(EXPR_ERR_POWER);
      return 0;
    }
    return op.Checked(std::pow(x, y));
  }
  if (y > std::fabs(kExpLimit / std::log(x)) && x >= 1) {
    op.Fail(EXPR_ERR_FLOAT);
    return kHuge;
  }
  // A base below 1 with a large negative exponent overflows too: an error, never infinity.
  return op.Checked(std::pow(x, y));
}

bool IsBinary(int code) {
  return code == '=' || code == '+' || code == '-' || code == '*' || code == '/' || code == '^';
}

double ExprComp(int code, char* left, int leftLength, char* right, int rightLength) {
  if (ErrorCod()) return 0;
  double x = leftLength > 0 ? ExprInter(left, leftLength) : 0.0;
  double y = 0;
  bool binary = IsBinary(code);
  if (binary && rightLength > 0) y = ExprInter(right, rightLength);
  SOperation op{ErrorCod() != 0};
  // An empty right operand is reported unless the operation itself fails ("2/" is -15).
  if (binary && rightLength <= 0 && !op.bPrior) ErrorCod() = EXPR_ERR_EXPRESSION;

  double angle = g_dAngle.load(std::memory_order_relaxed);
  switch (code) {
    case '=':
      if (leftLength != 1 || !IsLetter(left[0])) {
        ErrorCod() = EXPR_ERR_ASSIGN;
        return 0;
      }
      Variables()[Index(left[0])] = y;
      return y;
    case '+':
      return op.Checked(x + y);
    case '-':
      return op.Checked(x - y);
    case '*':
      return op.Checked(x * y);
    case '/':
      if (y == 0) {
        op.Fail(EXPR_ERR_DIVISION);
        return kHuge;
      }
      return op.Checked(x / y);
    case '^':
      return Power(op, x, y);
    case 0:
      return std::fabs(x);
    case 1:
      if (x > kExpLimit) {
        op.Fail(EXPR_ERR_EXP);
        return kHuge;
      }
      return std::exp(x);
    case 2:
      if (x <= 0) {
        op.Fail(EXPR_ERR_LOG);
        return 0;
      }
      return std::log(x);
    case 3:
    case 4:
    case 5:
      if (std::fabs(x) > kTrigLimit) {
        op.Fail(-code);
        return 0;
      }
      return code == 3 ? std::sin(x * angle) : code == 4 ? std::cos(x * angle) : std::tan(x * angle);
    case 7:
      if (x < 0) {
        op.Fail(EXPR_ERR_SQRT);
        return 0;
      }
      return std::sqrt(x);
    case 8:
    case 9:
      if (std::fabs(x) > kExpLimit) {
        op.Fail(-code);
        return kHuge;
      }
      return code == 8 ? std::sinh(x) : std::cosh(x);
    case 10:
      return std::tanh(x);
    case 11:
    case 12:
      if (std::fabs(x) > 1) {
        op.Fail(-code);
        return 0;
      }
      return (code == 11 ? std::asin(x) : std::acos(x)) / angle;
    case 13:
      return std::atan(x) / angle;
    case 14:
      if (x <= 0) {
        op.Fail(EXPR_ERR_LOG10);
        return 0;
      }
      return std::log10(x);
    default:
      op.Fail(-code);
      return 0;
  }
}

double ExprInter(char* s, int n) {
  CDepth depth;
  for (;;) {
    if (ErrorCod() || !depth.Enter()) return 0;
    if (n <= 0) {
      ErrorCod() = EXPR_ERR_EXPRESSION;
      return 0;
    }
    if (IsNumber(s, n)) return NumberValue(s, n);
    if (n == 1 && IsLetter(s[0])) return Variables()[Index(s[0])];

    // Binary operators, weakest first; the rightmost one splits (left to right grouping),
    // except '^', where the leftmost one splits (2^3^2 is 2^9).
    static const char kOperators[] = "=+-*/^";
    for (const char* op = kOperators; *op; ++op) {
      int round = 0, brace = 0, split = -1;
      for (int i = n - 1; i >= 0; --i) {
        char c = s[i];
        if (c == ')') {
          ++round;
        } else if (c == '(') {
          --round;
        } else if (c == '}') {
          ++brace;
        } else if (c == '{') {
          --brace;
        } else if (c == *op && round == 0 && brace == 0) {
          if ((c == '+' || c == '-') && i > 0 && IsSign(s, n, i)) continue;
          split = i;
          if (c != '^') break;
        }
      }
      if (split >= 0) return ExprComp(*op, s, split, s + split + 1, n - split - 1);
      if (round != 0) {
        ErrorCod() = EXPR_ERR_BRACKET;
        return 0;
      }
    }

    if (s[0] == '(' && s[n - 1] == ')') {
      ++s;
      n -= 2;
      continue;
    }

    if (n > 3) {
      for (const SFunction& f : kFunctions) {
        int len = int(std::strlen(f.szName));
        if (n >= len && std::memcmp(s, f.szName, size_t(len)) == 0)
          return ExprComp(f.nCode, s + len - 1, n - len + 1, nullptr, 0);
      }
    }
    ErrorCod() = EXPR_ERR_FUNCTION;
    return 0;
  }
}

int SelectBlanck(const char* s, int n) {
  if (n <= 0) return 0;
  int depth = 0;
  for (int i = 0; i < n; ++i) {
    char c = s[i];
    if (c == '(' || c == '{') {
      ++depth;
    } else if (c == ')') {
      if (depth == 0) return i;
      --depth;
    } else if (c == '}') {
      --depth;
    }
  }
  return n;
}

double InteInter(char* s, int n);

bool HasPrefix(const char* s, int n, const char* prefix) {
  int len = int(std::strlen(prefix));
  return n >= len && std::memcmp(s, prefix, size_t(len)) == 0;
}

double InteOper(char* s, int n) {
  if (ErrorCod()) return 0;
  if (HasPrefix(s, n, "return(")) {
    double v = InteInter(s + 7, n - 8);
    if (ErrorCod()) return 0;
    InterValue() = v;
    ErrorCod() = EXPR_ERR_RETURN;
    return v;
  }
  int prefix = HasPrefix(s, n, "if(") ? 3 : HasPrefix(s, n, "while(") ? 6 : 0;
  if (!prefix) {
    ErrorCod() = EXPR_ERR_FUNCTION;
    return 0;
  }
  char* cond = s + prefix;
  int condLength = SelectBlanck(cond, n - prefix);
  if (condLength >= n - prefix) {
    ErrorCod() = EXPR_ERR_BRACKET;
    return 0;
  }
  char* body = cond + condLength + 1;
  int bodyLength = n - prefix - condLength - 1;

  double c = InteInter(cond, condLength);
  if (ErrorCod()) return 0;
  if (prefix == 3) {
    if (c < 0) return c;
    double v = InteInter(body, bodyLength);
    return ErrorCod() ? 0 : v;
  }
  for (long passes = 0; c >= 0; ++passes) {
    if (passes == kWhileMax) {
      ErrorCod() = EXPR_ERR_EXPRESSION;
      return 0;
    }
    InteInter(body, bodyLength);
    if (ErrorCod()) return 0;
    c = InteInter(cond, condLength);
    if (ErrorCod()) return 0;
  }
  return c;
}

double InteInter(char* s, int n) {
  CDepth depth;
  if (!depth.Enter()) return 0;
  for (;;) {
    if (ErrorCod()) return 0;
    if (n <= 0 || (n == 1 && s[0] == ';')) return 0;
    while (n >= 2 && s[0] == '{' && s[n - 1] == '}') {
      ++s;
      n -= 2;
    }
    int round = 0, brace = 0, semicolon = -1;
    for (int i = 0; i < n; ++i) {
      char c = s[i];
      if (c == '(') {
        ++round;
      } else if (c == ')') {
        --round;
      } else if (c == '{') {
        ++brace;
      } else if (c == '}') {
        --brace;
      } else if (c == ';' && round == 0 && brace == 0) {
        semicolon = i;
        break;
      }
    }
    if (semicolon >= 0) {
      double v = InteInter(s, semicolon);
      if (semicolon == n - 1) return v;
      s += semicolon + 1;
      n -= semicolon + 1;
      continue;
    }
    if (round != 0 || brace != 0) {
      ErrorCod() = EXPR_ERR_BRACKET;
      return 0;
    }
    double v = ExprInter(s, n);
    if (ErrorCod() != EXPR_ERR_FUNCTION) return ErrorCod() ? 0 : v;
    // Not an expression: one of the statement forms; a failure inside it is reported as
    // "abnormal function".
    ErrorCod() = 0;
    v = InteOper(s, n);
    int code = ErrorCod();
    if (code == 0 || code == EXPR_ERR_RETURN) return v;
    if (code == EXPR_ERR_DEPTH) return 0;
    ErrorCod() = EXPR_ERR_FUNCTION;
    return 0;
  }
}

// Evaluates a whole text with the statement layer; a "return(" delivers its value.
double EvaluateAll(char* text, int* code) {
  ErrorCod() = 0;
  double v = InteInter(text, int(std::strlen(text)));
  if (ErrorCod() == EXPR_ERR_RETURN) {
    ErrorCod() = 0;
    v = InterValue();
  }
  *code = ErrorCod();
  return *code ? 0.0 : v;
}

}  // namespace

int i1nte_atof_1(char* text, double* out) {
  CSharedUse use;
  int code = 0;
  double v = 0;
  if (text) {
    expr_del_Blanks1(text);
    v = EvaluateAll(text, &code);
  } else {
    ErrorCod() = 0;
  }
  if (out) *out = v;
  return code;
}

double inte_atof(char* text) {
  CSharedUse use;
  int code = 0;
  if (!text) {
    ErrorCod() = 0;
    return 0;
  }
  return EvaluateAll(text, &code);
}

double inte_inter(char* text, int length) {
  CSharedUse use;
  return InteInter(text, length);
}

double inte_oper(char* text, int length) {
  CSharedUse use;
  return InteOper(text, length);
}

void inte_set_inter_value(double value) { InterValue() = value; }

double inte_get_inter_value() { return InterValue(); }

int inte_select_blanck(char* text, int length) { return SelectBlanck(text, length); }

double expr_inter(char* text, int length) {
  CSharedUse use;
  return ExprInter(text, length);
}

double expr_comp(int code, char* left, int leftLength, char* right, int rightLength) {
  CSharedUse use;
  return ExprComp(code, left, leftLength, right, rightLength);
}

const char* expr_get_error() {
  int code = ErrorCod();
  if (code > 0 || -code >= kErrorCount) return "unknown error of expression";
  return kErrorText[-code];
}

int expr_get_error_cod() { return ErrorCod(); }

void expr_set_error_cod(int code) { ErrorCod() = code; }

double expr_set_angle(int radians) {
  CSharedUse use;
  double factor = radians ? 1.0 : kDegree;
  g_dAngle.store(factor);
  return factor;
}

void expr_set_per(char* name, int /*length*/, double value) {
  if (!name) return;
  CSharedUse use;
  Variables()[Index(name[0])] = value;
}

double expr_get_per(char* name, int /*length*/) {
  if (!name) return 0;
  CSharedUse use;
  return Variables()[Index(name[0])];
}

int expr_is_per(char* name, int length) {
  return (name && length == 1 && IsLetter(name[0])) ? 0 : -1;
}

int expr_numbern(char* text, int length) { return (text && IsNumber(text, length)) ? 0 : 1; }

int expr_del_Blanks1(char* text) {
  if (!text) return 0;
  char* to = text;
  for (const char* from = text; *from; ++from)
    if (!IsBlank(*from)) *to++ = *from;
  *to = 0;
  return 0;
}

void expr_thread_ctx_begin(EXPR_THREAD_CTX* ctx) {
  if (!ctx) {
    t_pCtx = nullptr;
    return;
  }
  {
    std::lock_guard<std::recursive_mutex> lock(SharedMutex());
    std::memcpy(ctx->adVariable, g_adVariable, sizeof(g_adVariable));
  }
  ctx->nErrorCod = 0;
  ctx->dInterValue = 0;
  t_pCtx = ctx;
}

void expr_thread_ctx_end() { t_pCtx = nullptr; }

int QorExprUsesTorF(const char* text) {
  if (!text) return 0;
  const char* p = text;
  while (*p) {
    char c = *p;
    if (IsLetter(c) || c == '_') {
      const char* start = p;
      while (IsLetter(*p) || IsDigit(*p) || *p == '_') ++p;
      if (p - start == 1 && (c == 't' || c == 'f') && *p != '(') return 1;
    } else if (IsDigit(c) || c == '.') {
      while (IsDigit(*p) || *p == '.') ++p;
      if (*p == 'e') {
        const char* q = p + 1;
        if (*q == '+' || *q == '-') ++q;
        if (IsDigit(*q)) {
          while (IsDigit(*q)) ++q;
          p = q;
        }
      }
    } else {
      ++p;
    }
  }
  return 0;
}

CExprLock::CExprLock() : m_lock(SharedMutex()) {}

CExprLock::~CExprLock() {}
