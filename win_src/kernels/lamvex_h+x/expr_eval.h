// Expression evaluator and integer interpreter of the task language.
//
// Every numeric value of a task is a text that this module turns into a double, parsing and
// computing in one recursive pass on every call. Two layers: expressions (numbers, the 52
// one-letter variables, = + - * / ^, brackets, fourteen functions) and statements on top
// (";" lists, "{...}" blocks, "if(", "while(", "return(").
//
// State: the variable table is shared by the process and survives every step and block; the
// angle factor is shared by the process. The error code and the "return(" value belong to the
// calling thread. A thread that begins an EXPR_THREAD_CTX works on its own copy of the table.
// Evaluations on the shared table are serialised by one recursive lock, so two documents that
// read or calculate at the same time never see each other's half-finished evaluation; a caller
// that needs several calls to act as one (set x, y, r, f, then evaluate) holds a CExprLock.
#pragma once

#include <mutex>

// A thread's private evaluator state; the caller owns the record.
struct EXPR_THREAD_CTX {
  double adVariable[256];  // indexed by the character code of the variable name
  int nErrorCod;
  double dInterValue;      // value of the last executed "return("
};

// Error codes (negative); the text of code c is expr_get_error() while c is current.
enum {
  EXPR_OK = 0,
  EXPR_ERR_EXP = -1,
  EXPR_ERR_LOG = -2,
  EXPR_ERR_SIN = -3,
  EXPR_ERR_COS = -4,
  EXPR_ERR_TAN = -5,
  EXPR_ERR_OVERFLOW = -6,
  EXPR_ERR_SQRT = -7,
  EXPR_ERR_SINH = -8,
  EXPR_ERR_COSH = -9,
  EXPR_ERR_TANH = -10,
  EXPR_ERR_ASIN = -11,
  EXPR_ERR_ACOS = -12,
  EXPR_ERR_ATAN = -13,
  EXPR_ERR_LOG10 = -14,
  EXPR_ERR_DIVISION = -15,
  EXPR_ERR_POWER = -16,
  EXPR_ERR_BRACKET = -17,
  EXPR_ERR_FUNCTION = -18,
  EXPR_ERR_EXPRESSION = -19,
  EXPR_ERR_FLOAT = -20,
  EXPR_ERR_RETURN = -21,  // internal signal of an executed "return("
  EXPR_ERR_ASSIGN = -22,
  EXPR_ERR_DEPTH = -23    // nested deeper than EXPR_DEPTH_MAX levels
};

// Nesting the evaluator accepts (a sign, an operator, a bracket pair or a call is one level):
// every level costs a recursion, so a text of thousands of signs must stop with an error long
// before it exhausts a small thread stack.
enum { EXPR_DEPTH_MAX = 400 };

// Value reader: strips blanks, tabs, CR and LF from text in place, evaluates it, stores the
// value (0 on error) and returns 0 or the error code.
int i1nte_atof_1(char* text, double* out);

// Statement layer.
double inte_inter(char* text, int length);
double inte_oper(char* text, int length);
double inte_atof(char* text);
void inte_set_inter_value(double value);
double inte_get_inter_value();
int inte_select_blanck(char* text, int length);

// Expression layer.
double expr_inter(char* text, int length);
double expr_comp(int code, char* left, int leftLength, char* right, int rightLength);
const char* expr_get_error();
int expr_get_error_cod();
void expr_set_error_cod(int code);
double expr_set_angle(int radians);
void expr_set_per(char* name, int length, double value);
double expr_get_per(char* name, int length);
int expr_is_per(char* name, int length);
int expr_numbern(char* text, int length);
int expr_del_Blanks1(char* text);

// Thread contexts.
void expr_thread_ctx_begin(EXPR_THREAD_CTX* ctx);
void expr_thread_ctx_end();

// Non-zero when the text uses the variable t or f (not as a function name).
int QorExprUsesTorF(const char* text);

// Holds the shared evaluator state for a sequence of calls, e.g. setting the node's
// x, y, r and f and evaluating the block's expression, so that no other thread changes
// the variables in between. Recursive: the evaluator's own calls inside it do not block.
class CExprLock {
 public:
  CExprLock();
  ~CExprLock();
  CExprLock(const CExprLock&) = delete;
  CExprLock& operator=(const CExprLock&) = delete;

 private:
  std::unique_lock<std::recursive_mutex> m_lock;
};
