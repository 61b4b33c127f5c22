/*
 * Runs the task preprocessor on small texts and checks its exact output or its exact message. Each
 * case writes t.quz into a fresh private folder and calls MainPrepr1, which returns 0 with an
 * empty message, or a non-zero code with a message and no output file. MainPrepr hands the same
 * message on through an error holder. The tests cover comments, line joins, #define and #include,
 * the length and count limits, a buffer shrunk through QorPreprSetCellCapacity, forced allocation
 * failures, and runs on two threads.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <thread>
#include <vector>

#include "task_files.h"
#include "task_preprocessor.h"

namespace {

struct PreprResult {
  int rc;
  std::string text;  // output on success, message on failure
};

// Every call checks that a failed run leaves no output file and that a successful one leaves an
// empty message, so each test only compares the text returned: the output on success, the message
// otherwise.
PreprResult Prepr(TaskFolder& dir, const std::string& task) {
  std::string in = dir.Write("t.quz", task);
  std::string out = dir.Path("t.out");
  std::string message;
  int rc = MainPrepr1(out.c_str(), in.c_str(), dir.Dir().c_str(), message);
  if (rc != 0) {
    EXPECT_FALSE(TaskFolder::Exists(out)) << "a failed run leaves no output";
    return {rc, message};
  }
  EXPECT_TRUE(message.empty());
  return {rc, TaskFolder::Read(out)};
}

struct TextCase {
  const char* task;
  const char* expected;
};

TEST(Preprocessor, CommentsJoinsAndMacros) {
  // Each pair is a task and its exact output. A '!' comment becomes one blank, so "X_MIN 0; ! left
  // edge" leaves "X_MIN 0;" and two blanks. A macro body starts right after '@' and keeps a blank
  // there, so "FREQ F;" becomes "FREQ  10;". A bracketed argument such as (x;y) may hold ';'.
  const TextCase cases[] = {
      {"X_MIN 0; ! left edge\n", "X_MIN 0;  \n"},
      {"A \\\\ tail\nFREQ 1;\n", "A  \nFREQ 1;\n"},
      {"a\\\\\nb\\\\\nc\n", "a \nb \nc\n"},
      {"X_MIN 0; ! c\r\nY 1;\r\n", "X_MIN 0;  \nY 1;\n"},  // CR LF read like LF
      {"#define LINK n; x; @ T n; x; 0;\nLINK 3; 5;\nnx n\n", " T 3;  5; 0;\nnx n\n"},
      {"#define F @ 10\nFREQ F;\n", "FREQ  10;\n"},
      {"#define M a; b; @[a|b]\nM (x;y); c;\n", "[ x;y | c]\n"},
      {"#define A @1\n#define B @A+A\nB\n", "1+1\n"},    // body calls an earlier macro
      {"#define B @A+A\n#define A @1\nB\n", "A+A\n"},    // a later one stays text
      {"#define P q; @<q>\\\\\n(q)\nP 1;\n", "<1> \n(1)\n"},  // joined body keeps its line feed
      {"#define N @x\nN_ NN N\n", "N_ NN x\n"},          // only whole words are calls
      {"pre #define Z @z\nZ\n", "pre z\n"},              // the definition's line feed goes too
  };
  for (const TextCase& c : cases) {
    TaskFolder dir;
    PreprResult r = Prepr(dir, c.task);
    EXPECT_EQ(r.rc, 0) << c.task << " -> " << r.text;
    EXPECT_EQ(r.text, c.expected) << c.task;
  }
}

TEST(Preprocessor, DefinitionMessages) {
  std::string params59;
  // Each "pN; " takes four or five characters, 285 in all for 59 of them, more than the part of
  // the line the message quotes.
  for (int i = 0; i < 59; ++i) params59 += "p" + std::to_string(i) + "; ";
  // A malformed #define, a redefinition, or a call with too few or badly separated arguments stops
  // the run with the message shown.
  const TextCase cases[] = {
      {"#define \n", "Missing separator or mac name in: #define "},
      {"#define NAME\n", "Missing separator in: #define NAME"},
      {"#define @x\n", "Missing formal parameter's in: #define @x"},
      {"#define M a; ; @x\n", "Missing formal parameter's in: #define M a; ; @x"},
      {"#define M a b; @x\n", "Missing formal parameter's in: #define M a b; @x"},
      {"#define M a @x\n", "Missing formal parameter's in: #define M a @x"},
      {"#define A @1\n#define B @2\n#define A @3\n#define B @4\n", "Redefined A"},
      {"#define B @1\n#define A @2\n#define A @3\n#define B @4\n", "Redefined B"},
      {"#define A @1\n#define C @1\n#define A @3\n#define @\n", "Redefined A"},
      {"#define A @1\n#define C @1\n#define @\n", "Missing formal parameter's in: #define @"},
      {"#define M a; b; @a b\nM 1; 2\n", "Fact parameter's (macro M)"},
      {"#define M a; b; @a b\nM 1;\n", "Fact parameters: a parameter or ';' is missing (macro M)"},
      {"#define M @x\\\\", "#define: the line is longer than 500000 characters or the text ends inside it (a '\\\\' at the end of the file?)"},
  };
  for (const TextCase& c : cases) {
    TaskFolder dir;
    PreprResult r = Prepr(dir, c.task);
    EXPECT_NE(r.rc, 0) << c.task;
    EXPECT_EQ(r.text, c.expected) << c.task;
  }
  TaskFolder dir;
  // The quoted line is cut at 159 characters: "#define M " takes 10 of them and the first 149
  // characters of the parameter list follow.
  EXPECT_EQ(Prepr(dir, "#define M " + params59 + "@x\n").text,
            "Number of formal parameters > BUF_PAR_MAX in: #define M " + params59.substr(0, 159 - 10));
}

TEST(Preprocessor, FiftyEightParametersAreAccepted) {
  // Fifty-eight formal parameters are accepted, one fewer than the count refused above; the body
  // picks the last and the first, so the arguments 57 and 0 come out as "57 0".
  std::string head = "#define M ", call = "M ", expected;
  for (int i = 0; i < 58; ++i) {
    head += "p" + std::to_string(i) + "; ";
    call += std::to_string(i) + ";";
  }
  head += "@p57 p0\n";
  TaskFolder dir;
  PreprResult r = Prepr(dir, head + call + "\n");
  EXPECT_EQ(r.rc, 0) << r.text;
  EXPECT_EQ(r.text, "57 0\n");
}

TEST(Preprocessor, IncludeRules) {
  TaskFolder dir;
  dir.Write("steps.h", "S1\nS2\n");
  dir.Write("nolf.h", "last");
  dir.Write("cr.h", "C1\r\n");
  mkdir(dir.Path("sub").c_str(), 0755);
  dir.Write("sub/in.h", "#include sub/deep.h\n");
  dir.Write("sub/deep.h", "#define D @deep\n");
  dir.Write("self.h", "#include self.h\n");

  EXPECT_EQ(Prepr(dir, "#include  steps.h\nEND\n").text, "S1\nS2\nEND\n");
  EXPECT_EQ(Prepr(dir, "#include ./steps.h\n").text, "S1\nS2\n");
  EXPECT_EQ(Prepr(dir, "pre #include\tsteps.h\n").text, "pre S1\nS2\n");
  EXPECT_EQ(Prepr(dir, "#include nolf.h\nnext\n").text, "lastnext\n");
  EXPECT_EQ(Prepr(dir, "#include cr.h\r\nX\r\n").text, "C1\nX\n");
  // sub/in.h names its include as sub/deep.h, a path from the task folder, and the macro defined
  // there reaches the task's own text.
  EXPECT_EQ(Prepr(dir, "#include sub/in.h\nD\n").text, "deep\n");

  const std::string refused =
      "#include: the file must be in the task folder or in its subfolder ('..' and drive names are not allowed): ";
  // Each of these names is refused with the same text followed by the name exactly as written,
  // including the one whose '..' is split by blanks.
  for (const char* name : {"../a.h", "sub/../a.h", "D:a.h", "sub/ . . /a.h", "...\\x.h"})
    EXPECT_EQ(Prepr(dir, std::string("#include ") + name + "\n").text, refused + name) << name;

  // self.h holds only its include line, so the buffer never fills and the nesting count of 64 is
  // what stops it.
  EXPECT_EQ(Prepr(dir, "#include self.h\n").text,
            "#include: more than 64 nested files (does the file include itself?): self.h");
  EXPECT_EQ(Prepr(dir, "#include none.h\n").text, "can't open include file " + dir.Dir() + "/none.h");
  // The doubled backslash joins both halves into one line of 600,000 characters, above the 500,000
  // limit.
  EXPECT_EQ(Prepr(dir, "#include " + std::string(300000, 'a') + "\\\\\n" + std::string(300000, 'b') + "\n").text,
            "#include: the line is longer than 500000 characters or the text ends inside it");
  std::string longName(300, 'a');
  // The length counted is the folder, one slash and the 300-character name; the message shows only
  // the first 200 characters of the name followed by "...".
  EXPECT_EQ(Prepr(dir, "#include " + longName + "\n").text,
            "#include: the file name with the task folder is too long (" +
                std::to_string(dir.Dir().size() + 1 + 300) + " characters, at most 260): " + longName.substr(0, 200) + "...");
}

TEST(Preprocessor, BufferLimitStopsRunawayMacros) {
  // The buffer is shrunk to 20,000 cells so that small texts reach the limit; 0 is passed again
  // before the test ends so the smaller size does not carry into later tests.
  QorPreprSetCellCapacity(20000);
  TaskFolder dir;
  // A body that calls its own macro is named as the cause.
  EXPECT_EQ(Prepr(dir, "#define R @ R\nR\n").text, "Small buffer (macro R): macro R expands itself");
  EXPECT_EQ(Prepr(dir, "#define R @R R\nR\n").text, "Small buffer (macro R): macro R expands itself");
  EXPECT_EQ(Prepr(dir, "#define A @ (A)\nFREQ A;\n").text, "Small buffer (macro A): macro A expands itself");
  // A body that only grows its text fills the buffer without recursion.
  EXPECT_EQ(Prepr(dir, "#define W @" + std::string(12000, 'w') + "\nW W\n").text, "Small buffer (macro W)");
  EXPECT_EQ(Prepr(dir, std::string(30000, 'a') + "\n").text, "Small buffer");
  dir.Write("big.h", std::string(15000, 'b') + "\n" + std::string(15000, 'b') + "\n");
  EXPECT_EQ(Prepr(dir, "#include big.h\n").text, "Small buffer");
  QorPreprSetCellCapacity(0);
}

// A task or include file that includes itself fills the buffer before the 64 levels; the message
// names the cause.
TEST(Preprocessor, SelfIncludeFillingTheBufferIsNamed) {
  QorPreprSetCellCapacity(20000);
  TaskFolder dir;
  // Each pass through the self-inclusion adds these 2,000 characters, so 20,000 cells fill after
  // about ten levels, long before the nesting limit of 64.
  const std::string lines = std::string(999, 'x') + "\n" + std::string(999, 'y') + "\n";
  const std::string cause = ": the file %s includes itself (directly or through other files)";
  auto expected = [&](const std::string& name) {
    std::string c = cause;
    return c.replace(c.find("%s"), 2, name);
  };
  PreprResult r = Prepr(dir, lines + "#include t.quz\n");
  EXPECT_EQ(r.rc, -2);
  // Either of two opening words is accepted; the cause names the file as the include line spells
  // it.
  EXPECT_TRUE(r.text == "Buffer is small" + expected("t.quz") || r.text == "Small buffer" + expected("t.quz")) << r.text;
  dir.Write("a.h", lines + "#include b.h\n");
  dir.Write("b.h", "#include ./a.h\n");
  r = Prepr(dir, "#include a.h\n");
  EXPECT_TRUE(r.text == "Buffer is small" + expected("./a.h") || r.text == "Small buffer" + expected("./a.h")) << r.text;
  // A big file included twice, not by itself, is only too big.
  dir.Write("big.h", std::string(12000, 'b') + "\n");
  // Two includes of the same 12,001-character file exceed 20,000 cells without any file including
  // itself, so no cause is added.
  EXPECT_EQ(Prepr(dir, "#include big.h\n#include big.h\n").text, "Small buffer");
  QorPreprSetCellCapacity(0);
}

// Where the preprocessor takes memory and cannot, it says which memory ran out.
TEST(Preprocessor, EveryFailedAllocationHasItsMessage) {
  TaskFolder dir;
  const std::string task = "#define A @1\n#define B @2\nA B\n";
  const struct {
    QorPreprAllocation site;
    const char* message;
  } cases[] = {
      {QOR_PREPR_ALLOC_TEXTS, "Memory allocation"},
      {QOR_PREPR_ALLOC_BUFFER, "preprocessor: not enough memory for the buffer"},
      {QOR_PREPR_ALLOC_NAMES, "preprocessor: not enough memory (names of #define)"},
      {QOR_PREPR_ALLOC_LIST, "preprocessor: not enough memory (list of #define)"},
  };
  for (const auto& c : cases) {
    QorPreprFailAllocationForTest(c.site);
    PreprResult r = Prepr(dir, task);
    EXPECT_LT(r.rc, 0) << c.message;
    EXPECT_EQ(r.text, c.message);
    // The reader's entry hands the same text on.
    CQorLibError error;
    MainPrepr(dir.Path("t.out").c_str(), dir.Path("t.quz").c_str(), dir.Dir().c_str(), error);
    EXPECT_STREQ(error.GetErrorMessage(), c.message);
  }
  QorPreprFailAllocationForTest(QOR_PREPR_ALLOC_NONE);
  EXPECT_EQ(Prepr(dir, task).text, "1 2\n");
}

TEST(Preprocessor, DoublingMacrosStopAtTheCellLimit) {
  // Each macro calls the one before it twice: 2^26 copies would not fit into 30,000,000 cells.
  std::string task = "#define A0 @x\n";
  for (int i = 1; i <= 26; ++i)
    task += "#define A" + std::to_string(i) + " @A" + std::to_string(i - 1) + " A" + std::to_string(i - 1) + "\n";
  TaskFolder dir;
  PreprResult r = Prepr(dir, task + "A26\n");
  EXPECT_EQ(r.rc, -2);
  EXPECT_EQ(r.text.rfind("Small buffer (macro A", 0), 0u) << r.text;
}

TEST(Preprocessor, RunsAreIndependentAcrossThreads) {
  // Two documents of one process preprocess at the same time without sharing state.
  TaskFolder a, b;
  std::string ta, tb;
  // Each A<i> is defined and called once and gives the number alone; each "LINE i ! c" keeps its
  // text and turns the comment into one blank, giving "LINE i" and two blanks.
  for (int i = 0; i < 2000; ++i) {
    ta += "#define A" + std::to_string(i) + " @" + std::to_string(i) + "\nA" + std::to_string(i) + "\n";
    tb += "LINE " + std::to_string(i) + " ! c\n";
  }
  std::string ia = a.Write("t.quz", ta), ib = b.Write("t.quz", tb);
  std::string ma, mb;
  std::thread t1([&] { MainPrepr1(a.Path("o").c_str(), ia.c_str(), a.Dir().c_str(), ma); });
  std::thread t2([&] { MainPrepr1(b.Path("o").c_str(), ib.c_str(), b.Dir().c_str(), mb); });
  t1.join();
  t2.join();
  EXPECT_EQ(ma, "");
  EXPECT_EQ(mb, "");
  std::string ea, eb;
  for (int i = 0; i < 2000; ++i) {
    ea += std::to_string(i) + "\n";
    eb += "LINE " + std::to_string(i) + "  \n";
  }
  EXPECT_EQ(TaskFolder::Read(a.Path("o")), ea);
  EXPECT_EQ(TaskFolder::Read(b.Path("o")), eb);
}

TEST(Preprocessor, EntryMessagesAndWorkFile) {
  TaskFolder dir;
  CQorLibError error;
  std::string out = dir.Path("t.out");
  MainPrepr(out.c_str(), dir.Path("missing.quz").c_str(), dir.Dir().c_str(), error);
  EXPECT_STREQ(error.GetErrorMessage(), ("file " + dir.Path("missing.quz") + " isn't open").c_str());

  CQorLibError longName;
  // A path of 512 characters, one more than the limit in the message, is refused before anything
  // is read.
  MainPrepr(out.c_str(), ("/" + std::string(511, 'x')).c_str(), dir.Dir().c_str(), longName);
  EXPECT_STREQ(longName.GetErrorMessage(),
               "The path of the task is too long for the preprocessor (more than 511 characters): move the task to a shorter folder");

  EXPECT_EQ(std::string(QorPreprWorkFileName()), "$$vr$$s" + std::to_string(getpid()) + ".prc");
  // No work file is ever made: a user's file of its name is the user's.
  dir.Write(QorPreprWorkFileName(), "the user's");
  // With a file of the work file's name already in the folder the run still succeeds and leaves
  // that file's text unchanged.
  EXPECT_EQ(Prepr(dir, "X\n").text, "X\n");
  EXPECT_EQ(TaskFolder::Read(dir.Path(QorPreprWorkFileName())), "the user's");
  EXPECT_STREQ(def_err_get(-7), "error when open include file ");

  std::string folder = "/" + std::string(499, 'f');
  std::string message, work = QorPreprWorkFileName();
  std::string in = dir.Write("t.quz", "X\n");
  // A folder name of 500 characters is refused: the limit is 510 less the length of the work file
  // name, and the message shows 200 characters of the folder and "...".
  EXPECT_NE(MainPrepr1(out.c_str(), in.c_str(), folder.c_str(), message), 0);
  EXPECT_EQ(message, "the task folder name is too long (500 characters, at most " + std::to_string(510 - work.size()) +
                         "): " + folder.substr(0, 200) + "...");
}

}  // namespace
