// Expression evaluator: values, errors, statements, thread contexts and two-thread use.
#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "expr_eval.h"

namespace {

// The value a variable holds after its assignment's right side fails with division by zero, as
// AssignmentsKeepTheirValues expects for w=1/0.
const double kHuge = 3.4028234663852886e38;

// One reader result: nCode 0 means the text evaluated, a negative code is an evaluator error whose
// text expr_get_error gives, and dValue is what the reader wrote.
struct SEval {
  int nCode;
  double dValue;
};

// Copies the text into a writable buffer with a closing NUL, because the reader removes blanks in
// the text it is given. dValue starts at -12345, so a call that left it unwritten would fail
// CheckTable, which expects the value on success and 0 on error.
SEval Eval(const std::string& text) {
  std::vector<char> buf(text.begin(), text.end());
  buf.push_back(0);
  SEval r{0, -12345.0};
  r.nCode = i1nte_atof_1(buf.data(), &r.dValue);
  return r;
}

// Names are one character long, passed by address with length 1; case counts, so 'x' and 'X' are
// different variables.
void SetVar(char name, double value) { expr_set_per(&name, 1, value); }
double GetVar(char name) { return expr_get_per(&name, 1); }

// Angle mode 0 is degrees (its factor is pi/180, see AngleUnit). Resetting it before and after
// each test keeps a test that switches to mode 1 from changing the sin(90) = 1 cases of the
// others.
class ExprEval : public ::testing::Test {
 protected:
  void SetUp() override { expr_set_angle(0); }
  void TearDown() override { expr_set_angle(0); }
};

struct SCase {
  const char* szText;
  int nCode;
  double dValue;  // checked when nCode is 0
};

// The tolerance is relative with a floor: for 2000 it is 2e-9, while for 0.0015 it stays 1e-12,
// since max(1, |value|) is then 1.
void CheckTable(const SCase* cases, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const SCase& c = cases[i];
    SEval r = Eval(c.szText);
    EXPECT_EQ(r.nCode, c.nCode) << "'" << c.szText << "': " << expr_get_error();
    if (c.nCode == 0)
      EXPECT_NEAR(r.dValue, c.dValue, 1e-12 * std::max(1.0, std::fabs(c.dValue))) << "'" << c.szText << "'";
    else
      EXPECT_EQ(r.dValue, 0.0) << "'" << c.szText << "': the reader delivers 0 on error";
  }
}

TEST_F(ExprEval, NumbersAndOperators) {
  SetVar('e', 5);
  // e is set to 5 so that "e-3" reads as 5 - 3 = 2; only a lowercase e after digits starts an
  // exponent, so "1E5" is a bad name (-18). Powers group from the right and bind before a sign:
  // 2^3^2 = 2^9 = 512 and -2^2 = -4. Forty digits still read, forty-one give -18, and the empty
  // text gives 0 with code 0.
  const SCase cases[] = {
      {"42", 0, 42},
      {"-3.5", 0, -3.5},
      {"5.", 0, 5},
      {".5", 0, 0.5},
      {"1.5e-3", 0, 0.0015},
      {"2e+3", 0, 2000},
      {"1e400", -20, 0},
      {"1234567890123456789012345678901234567890", 0, 1234567890123456789012345678901234567890.0},
      {"12345678901234567890123456789012345678901", -18, 0},
      {"1E5", -18, 0},
      {"1.2.3", -18, 0},
      {"1e1234", -18, 0},
      {"+5", 0, 5},
      {"2^3^2", 0, 512},
      {"-2^2", 0, -4},
      {"2*-3", 0, -6},
      {"2^-1", 0, 0.5},
      {"1.5e-3*2", 0, 0.003},
      {"e-3", 0, 2},
      {"2--3", 0, 5},
      {"10-4-3", 0, 3},
      {"24/4/3", 0, 2},
      {"2+3*4", 0, 14},
      {"(2+3)*4", 0, 20},
      {"-(2+3)", 0, -5},
      {"((7))", 0, 7},
      {"1e308*10", -20, 0},
      {"1e308+1e308", -20, 0},
      {"-1e308-1e308", -20, 0},
      {"(-8)^(1/3)", -16, 0},
      {"0^0", -16, 0},
      {"0^-1", -16, 0},
      {"(-2)^0.5", -16, 0},
      {"0^2", 0, 0},
      {"(-2)^3", 0, -8},
      {"(-2)^-1", 0, -0.5},
      {"10^400", -20, 0},
      {"2^-2000", 0, 0},
      {"0.5^-2000", -20, 0},
      {"1^1e300", 0, 1},
      {"1/0", -15, 0},
      {"2/", -15, 0},
      {"2*", -19, 0},
      {"-", -19, 0},
      {"2+", -19, 0},
      {"()", -19, 0},
      {"", 0, 0},
      {"(1+2", -17, 0},
      {"1+2)", -17, 0},
      {"ab", -18, 0},
      {"log(0)/2", -2, 0},
  };
  // sizeof of the array over sizeof of one element is the number of cases.
  CheckTable(cases, sizeof(cases) / sizeof(cases[0]));
}

TEST_F(ExprEval, FourteenFunctionsWithTheirChecks) {
  // With degrees in force sin(30) = 0.5 and asin(1) = 90. The trigonometric functions refuse
  // arguments beyond 65536 in size (sin(70000) gives -3, cos(-65537) gives -4). Names are
  // lowercase and need their bracket right after the name, and an error inside the argument, as in
  // exp(1/0), keeps its own code.
  const SCase cases[] = {
      {"abs(-2.5)", 0, 2.5},
      {"exp(0)", 0, 1},
      {"exp(1)", 0, 2.718281828459045},
      {"exp(710)", -1, 0},
      {"exp(-1000)", 0, 0},
      {"log(1)", 0, 0},
      {"log(exp(2))", 0, 2},
      {"log(0)", -2, 0},
      {"log(-1)", -2, 0},
      {"sin(90)", 0, 1},
      {"sin(30)", 0, 0.5},
      {"sin(70000)", -3, 0},
      {"cos(60)", 0, 0.5},
      {"cos(-65537)", -4, 0},
      {"tan(45)", 0, 1},
      {"tan(65537)", -5, 0},
      {"sqrt(16)", 0, 4},
      {"sqrt(-1)", -7, 0},
      {"sinh(0)", 0, 0},
      {"sinh(-710)", -8, 0},
      {"cosh(0)", 0, 1},
      {"cosh(710)", -9, 0},
      {"tanh(0)", 0, 0},
      {"tanh(1000)", 0, 1},
      {"asin(1)", 0, 90},
      {"asin(1.5)", -11, 0},
      {"acos(0)", 0, 90},
      {"acos(-2)", -12, 0},
      {"atan(1)", 0, 45},
      {"log10(1000)", 0, 3},
      {"log10(0)", -14, 0},
      {"sqrt(abs(-9))+1", 0, 4},
      {"SIN(1)", -18, 0},
      {"sinx", -18, 0},
      {"sin x", -18, 0},
      {"abs", -18, 0},
      {"sin(1)2", -18, 0},
      {"sin()", -19, 0},
      {"exp(1/0)", -15, 0},
  };
  CheckTable(cases, sizeof(cases) / sizeof(cases[0]));
}

TEST_F(ExprEval, AngleUnit) {
  // expr_set_angle returns the factor it installs: 1 for mode 1, where sin(90) is the sine of 90
  // radians, and pi/180 for mode 0, after which asin(1) is 90 again.
  EXPECT_DOUBLE_EQ(expr_set_angle(1), 1.0);
  SEval r = Eval("sin(90)");
  EXPECT_EQ(r.nCode, 0);
  EXPECT_DOUBLE_EQ(r.dValue, std::sin(90.0));
  r = Eval("asin(1)");
  EXPECT_DOUBLE_EQ(r.dValue, std::asin(1.0));
  EXPECT_DOUBLE_EQ(expr_set_angle(0), 0.017453292519943295);
  EXPECT_DOUBLE_EQ(Eval("asin(1)").dValue, 90.0);
}

TEST_F(ExprEval, AssignmentsKeepTheirValues) {
  SEval r = Eval("x=3");
  EXPECT_EQ(r.nCode, 0);
  // An assignment's value is the value stored.
  EXPECT_EQ(r.dValue, 3);
  EXPECT_EQ(GetVar('x'), 3);
  EXPECT_EQ(Eval("x*2").dValue, 6);
  // The left side must be a one-letter variable: a number or a two-letter name gives -22, the code
  // of "bad parameter in =".
  EXPECT_EQ(Eval("3=x").nCode, -22);
  EXPECT_EQ(Eval("ab=1").nCode, -22);
  // Case matters: X is another variable.
  Eval("X=4");
  EXPECT_EQ(GetVar('x'), 3);
  EXPECT_EQ(GetVar('X'), 4);
  // A failed right side still stores its value.
  EXPECT_EQ(Eval("w=1/0").nCode, -15);
  EXPECT_EQ(GetVar('w'), kHuge);
}

TEST_F(ExprEval, StatementLists) {
  // A braced list gives its last statement's value unless a return runs first. if and while run
  // their body while the condition is at least 0: if(-1) skips and if(1) runs, and k-3 first
  // reaches 0 at k = 3, so that list returns 30. if and return outside braces give -18.
  const SCase cases[] = {
      {"{a=1;b=2}", 0, 2},
      {"{a=2;b=a*3;return(a+b)}", 0, 8},
      {";", 0, 0},
      {"{a=1;}", 0, 1},
      {"{;}", 0, 0},
      {"{n=3;c=0;while(n){n=n-1;c=c+1}}", 0, -1},
      {"{if(-1){return(5)};7}", 0, 7},
      {"{if(1){return(5)};7}", 0, 5},
      {"{k=0;while(9-k){k=k+1;if(k-3){return(k*10)}}}", 0, 30},
      {"{a=1;b=1/0}", -15, 0},
      {"if(1){b=1/0}", -18, 0},
      {"return(1/0)", -18, 0},
      {"{a=1", -17, 0},
      {"foo(1)", -18, 0},
  };
  CheckTable(cases, sizeof(cases) / sizeof(cases[0]));
  Eval("{a=2;b=a*3;return(a+b)}");
  EXPECT_EQ(GetVar('a'), 2);
  EXPECT_EQ(GetVar('b'), 6);
  // Four passes of the body: 3, 2, 1, 0 are all >= 0.
  Eval("{n=3;c=0;while(n){n=n-1;c=c+1}}");
  EXPECT_EQ(GetVar('c'), 4);
  // Nothing after an executed return runs.
  SEval r = Eval("{a=1;return(a+1);a=5}");
  EXPECT_EQ(r.nCode, 0);
  EXPECT_EQ(r.dValue, 2);
  EXPECT_EQ(GetVar('a'), 1);
  // After a return, inte_get_inter_value holds the returned value.
  EXPECT_EQ(inte_get_inter_value(), 2);
  EXPECT_EQ(expr_get_error_cod(), 0) << "the return signal is never left set";
}

TEST_F(ExprEval, IfTakesItsConditionAsADifference) {
  SetVar('x', 3);
  SetVar('y', 0);
  SEval r = Eval("if(x-1){y=2}");
  // x-1 = 2 is at least 0, so the body runs and its value 2 is the result.
  EXPECT_EQ(r.dValue, 2);
  EXPECT_EQ(GetVar('y'), 2);
  SetVar('x', 0);
  SetVar('y', 0);
  // Now x-1 = -1 is below 0, so the body is skipped and y keeps 0.
  r = Eval("if(x-1){y=2}");
  EXPECT_EQ(r.nCode, 0);
  EXPECT_EQ(r.dValue, -1) << "a false condition gives its own value";
  EXPECT_EQ(GetVar('y'), 0);
}

TEST_F(ExprEval, EndlessWhileStopsAndReportsAbnormalFunction) {
  // The body counts its own passes: the loop stops at its bound of ten million.
  SetVar('a', 0);
  SEval r = Eval("{while(1){a=a+1}}");
  // Reaching the bound is reported as code -18 with the "abnormal function" text, and the passes
  // already made keep their assignments.
  EXPECT_EQ(r.nCode, -18);
  EXPECT_STREQ(expr_get_error(), "abnormal function");
  EXPECT_EQ(GetVar('a'), 1e7);
}

TEST_F(ExprEval, ReaderRemovesBlanksInPlace) {
  // Spaces, tabs, CR and LF anywhere are dropped, and the text is shortened in the same buffer.
  char text[] = " \t1 +\r\n 2\t ";
  double v = 0;
  EXPECT_EQ(i1nte_atof_1(text, &v), 0);
  EXPECT_EQ(v, 3);
  EXPECT_STREQ(text, "1+2");
}

TEST_F(ExprEval, EveryErrorText) {
  const char* const texts[] = {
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
  // Codes 0 down to -23 each have a text at index -code; -6 and -13 share "overflow". Positive
  // codes and codes below -23 give the unknown-error text.
  for (int i = 0; i < 24; ++i) {
    expr_set_error_cod(-i);
    EXPECT_EQ(expr_get_error_cod(), -i);
    EXPECT_STREQ(expr_get_error(), texts[i]) << "code " << -i;
  }
  for (int code : {1, -24, -1000}) {
    expr_set_error_cod(code);
    EXPECT_STREQ(expr_get_error(), "unknown error of expression");
  }
  // Leaves the main thread's code at 0 for the tests after this one.
  expr_set_error_cod(0);
  // The codes that no text reaches: 6 and 13 come only from expr_comp, -10 never.
  char one[] = "1";
  // In both calls here, with 6 and with 99, expr_comp stores minus its first argument as the code
  // and returns 0.
  EXPECT_EQ(expr_comp(6, one, 1, nullptr, 0), 0);
  EXPECT_EQ(expr_get_error_cod(), -6);
  expr_set_error_cod(0);
  EXPECT_EQ(expr_comp(99, one, 1, nullptr, 0), 0);
  EXPECT_EQ(expr_get_error_cod(), -99);
  expr_set_error_cod(0);
}

// Runs the evaluation of each text on a thread with a 256 KB stack, as small as a kernel's
// smallest; a too deep text must end with the depth error there, not with a crash.
std::vector<SEval> EvalOnSmallStack(const std::vector<std::string>& texts) {
  // Carries the text list in and the results out; it lives on the caller's stack and stays valid
  // because the thread is joined before the function returns.
  struct Job {
    const std::vector<std::string>* texts;
    std::vector<SEval> results;
  } job{&texts, {}};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  // std::thread cannot set a stack size, so the thread is made through pthreads with this
  // attribute.
  pthread_attr_setstacksize(&attr, 256 * 1024);
  pthread_t thread;
  // A lambda without captures converts to the plain function pointer that pthread_create takes.
  auto body = [](void* p) -> void* {
    Job* j = static_cast<Job*>(p);
    for (const std::string& t : *j->texts) j->results.push_back(Eval(t));
    return nullptr;
  };
  EXPECT_EQ(pthread_create(&thread, &attr, body, &job), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  return job.results;
}

TEST_F(ExprEval, NestingIsBoundedWellInsideASmallStack) {
  auto repeat = [](const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
  };
  // Texts 0 to 4 nest far past the 400 levels named in the depth error's text, one kind of nesting
  // each. Text 5 has 390 signs. Text 6 is (2) inside 250 brackets, times 1, plus 90 more ones: 2*1
  // + 90 = 92.
  const std::vector<std::string> texts = {
      repeat("-", 19000) + "10",                                     // signs
      repeat("(", 19000) + "1" + repeat(")", 19000),                 // brackets
      repeat("abs(", 5000) + "1" + repeat(")", 5000),                // calls
      repeat("1+", 5000) + "1",                                      // operators
      "{" + repeat("if(1){", 3000) + "1" + repeat("}", 3000) + "}",  // statements
      repeat("-", 390) + "10",                                       // deep, but within the bound
      repeat("(", 250) + "2" + repeat(")", 250) + "*" + repeat("1+", 90) + "1",
  };
  std::vector<SEval> r = EvalOnSmallStack(texts);
  ASSERT_EQ(r.size(), texts.size());
  // Each too-deep text gives EXPR_ERR_DEPTH and the value 0, as other errors do.
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(r[i].nCode, EXPR_ERR_DEPTH) << i;
    EXPECT_EQ(r[i].dValue, 0) << i;
  }
  EXPECT_EQ(r[5].nCode, 0);
  EXPECT_EQ(r[5].dValue, 10);  // an even number of signs
  EXPECT_EQ(r[6].nCode, 0);
  EXPECT_EQ(r[6].dValue, 92);
  // The depth is counted per evaluation: the next one starts from the top again.
  EXPECT_EQ(Eval("2*3").dValue, 6);
}

TEST_F(ExprEval, LowLevelHelpers) {
  char num[] = "-1.5e+10";
  // expr_numbern returns 0 when the given length holds a whole number and 1 when it does not, as
  // with an exponent sign that has no digits.
  EXPECT_EQ(expr_numbern(num, 8), 0);
  char bad[] = "1e+";
  EXPECT_EQ(expr_numbern(bad, 3), 1);
  char x[] = "x1";
  // expr_is_per accepts only a single letter: length 2, or a digit, gives -1.
  EXPECT_EQ(expr_is_per(x, 1), 0);
  EXPECT_EQ(expr_is_per(x, 2), -1);
  char digit[] = "1";
  EXPECT_EQ(expr_is_per(digit, 1), -1);
  char sel[] = "a+(b)){c)}";
  // The cases fit a scan that stops at the first closing bracket with no opening one before it: in
  // "a+(b)){c)}" that is index 5. With no such bracket in the first n characters it returns n.
  EXPECT_EQ(inte_select_blanck(sel, 10), 5);
  EXPECT_EQ(inte_select_blanck(sel, 3), 3);
  EXPECT_EQ(inte_select_blanck(sel, 0), 0);
  char blanks[] = " a\t=\r\n1 ";
  EXPECT_EQ(expr_del_Blanks1(blanks), 0);
  EXPECT_STREQ(blanks, "a=1");
  // inte_atof leaves the code for the caller.
  char div[] = "1/0";
  // Unlike i1nte_atof, inte_atof returns the value alone, 0 here, and leaves the code set for the
  // caller to read.
  EXPECT_EQ(inte_atof(div), 0);
  EXPECT_EQ(expr_get_error_cod(), -15);
  char ret[] = "{return(4);5}";
  // A return's value is the result, and its signal is cleared.
  EXPECT_EQ(inte_atof(ret), 4);
  EXPECT_EQ(expr_get_error_cod(), 0);
  inte_set_inter_value(2.5);
  EXPECT_EQ(inte_get_inter_value(), 2.5);
  // expr_inter on a slice leaves the text as it was.
  char slice[] = "2*3+4";
  expr_set_error_cod(0);
  // Only the first 3 characters, "2*3", are evaluated.
  EXPECT_EQ(expr_inter(slice, 3), 6);
  EXPECT_STREQ(slice, "2*3+4");
}

TEST(ExprUsesTorF, Table) {
  const struct {
    const char* szText;
    int nUses;
  } cases[] = {
      {"t*2", 1}, {"sin(f)", 1}, {"1+t", 1},  {"sqrt(2)", 0}, {"T", 0},    {"tf", 0},
      {"2e+5", 0}, {"x", 0},     {"t(1)", 0}, {"_t", 0},      {"2f", 1},   {"", 0},
  };
  // Compared as zero or nonzero. The table asks for a lone lowercase t or f used as a value: "tf",
  // "_t", "T" and the call form "t(1)" do not count, but "2f" does.
  for (const auto& c : cases) EXPECT_EQ(QorExprUsesTorF(c.szText) != 0, c.nUses != 0) << c.szText;
  EXPECT_EQ(QorExprUsesTorF(nullptr), 0);
}

TEST(ExprThreadCtx, ContextIsAPrivateCopy) {
  SetVar('q', 7);
  double inThread = 0, assigned = 0;
  int code = 0;
  // The context starts with a copy of the process-wide variables, so q reads 7; the assignment and
  // the division error stay inside it until expr_thread_ctx_end.
  std::thread worker([&] {
    EXPR_THREAD_CTX ctx;
    expr_thread_ctx_begin(&ctx);
    inThread = GetVar('q');
    SEval r = Eval("{q=9;q/0}");
    code = r.nCode;
    assigned = GetVar('q');
    expr_thread_ctx_end();
  });
  worker.join();
  EXPECT_EQ(inThread, 7);
  EXPECT_EQ(assigned, 9);
  EXPECT_EQ(code, -15);
  EXPECT_EQ(GetVar('q'), 7) << "assignments in a context stay in it";
  EXPECT_EQ(expr_get_error_cod(), 0) << "the context's error is its own";
}

TEST(ExprThreadCtx, WorkersEvaluateConcurrently) {
  std::atomic<int> failures{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < 4; ++w) {
    // Each worker sets x to its own number, and r*r-x*x-y*y+x is w up to rounding, so an x seen
    // from another worker shows as a miss. The 1e-6 slack covers rounding with y*y up to 1999^2,
    // about 4e6.
    workers.emplace_back([&, w] {
      EXPR_THREAD_CTX ctx;
      expr_thread_ctx_begin(&ctx);
      for (int i = 0; i < 2000; ++i) {
        SetVar('x', w);
        SetVar('y', i);
        SEval r = Eval("{r=sqrt(x^2+y^2);return(r*r-x*x-y*y+x)}");
        if (r.nCode != 0 || std::fabs(r.dValue - w) > 1e-6) ++failures;
      }
      expr_thread_ctx_end();
    });
  }
  for (auto& t : workers) t.join();
  EXPECT_EQ(failures.load(), 0);
}

// Without a context the variables stay process-wide: a value assigned while reading on one
// thread is seen by the next step's thread; the error code is the evaluating thread's own.
TEST(ExprTwoDocuments, VariablesStayProcessWide) {
  std::thread reader([] {
    // g=5 still sets g although the list then fails on 1/0.
    EXPECT_EQ(Eval("{g=5;1/0}").nCode, -15);
    EXPECT_EQ(Eval("g=5").nCode, 0);
  });
  reader.join();
  EXPECT_EQ(GetVar('g'), 5);
  // The failing thread's code does not reach the main thread, whose next evaluation reports "all
  // right".
  std::thread failing([] { Eval("1/0"); });
  failing.join();
  EXPECT_EQ(Eval("g*2").dValue, 10);
  EXPECT_STREQ(expr_get_error(), "all right");
  std::thread step([] {
    EXPR_THREAD_CTX ctx;
    expr_thread_ctx_begin(&ctx);
    EXPECT_EQ(Eval("g").dValue, 5) << "a context starts from the process-wide table";
    expr_thread_ctx_end();
  });
  step.join();
}

// Two documents of one process read and calculate on two threads without contexts: neither
// may see the other's error code, return value or half-done assignments.
TEST(ExprTwoDocuments, SharedStateIsNotCorrupted) {
  std::atomic<int> failures{0};
  // Both workers wait on go, so their loops start together and overlap as much as possible.
  std::atomic<bool> go{false};
  auto docA = [&] {
    while (!go) std::this_thread::yield();
    for (int i = 0; i < 5000; ++i) {
      // Evaluated without the lock: the list must give 20 even while the other thread's lists
      // assign u=100.
      SEval r = Eval("{u=1;u=u+1;return(u*10)}");
      if (r.nCode != 0 || r.dValue != 20 || std::string(expr_get_error()) != "all right") ++failures;
      // The lock spans SetVar and Eval, so the other thread cannot set t between them; it is
      // released at the end of each pass.
      CExprLock lock;
      SetVar('t', i);
      r = Eval("t*2");
      if (r.nCode != 0 || r.dValue != 2.0 * i) ++failures;
    }
  };
  auto docB = [&] {
    while (!go) std::this_thread::yield();
    for (int i = 0; i < 5000; ++i) {
      SEval r = Eval("{u=100;1/0}");
      if (r.nCode != -15 || std::string(expr_get_error()) != "division by zero in x/y") ++failures;
      CExprLock lock;
      SetVar('t', -1);
      r = Eval("{return(t)}");
      if (r.nCode != 0 || r.dValue != -1) ++failures;
    }
  };
  std::thread a(docA), b(docB);
  go = true;
  a.join();
  b.join();
  EXPECT_EQ(failures.load(), 0);
}

}  // namespace
