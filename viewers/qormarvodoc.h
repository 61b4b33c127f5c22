// The graph document of the graph viewers: drawing parameters, sixteen default curve styles and
// the curve records of a graph document file ("#DADIRUDU" or "#QORMARVO" as its first line).
// Every failure is a text in m_sError (or, for one curve, in its name); nothing is thrown.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "cmplxall.h"
#include "core_types.h"
#include "graph_record.h"
#include "graph_traits.h"
#include "launch.h"
#include "qorgrexpression.h"
#include "user_file.h"
#include "wnd.h"

#if QOR_GRAPH_PATTERN
#include "c2darray.h"
#endif

// One curve line of a document editor's result.
struct QorCurveRow {
  std::string file, name;
  int drawFlag, input1, mod1, input2, mod2;
};

class CQORMARVODoc : public CDocument {
 public:
  enum { kTextSize = 10000 };
  // Most curves one document may hold; a document with more is refused whole.
  enum { kMaxGraphs = 1000 };

  CQORMARVODoc();
  ~CQORMARVODoc() override;

  BOOL OnNewDocument() override { return TRUE; }
  void Serialize(CArchive&) override {}

  void SetDefaultLineColorWidthType();
  int WriteDocFile();
  void ReadDocFile();
  int ReadNGraph();
  void ReadGraphParameters();
  void ReadGraphParametersDefault();
  int SetOneReadGraphParameters(char* line);
  void SetGraphColor();
  void put_error_messege(const char* text);

  // Curve records and curve reading.
  int DocFileNewData(int n);
  void DocFileDelData();
  // A document editor's new curve list: the rows, then every curve beyond the twentieth as it
  // was. The curves' data are dropped, to be read anew.
  void ReplaceCurves(std::vector<QorCurveRow> rows);
  void ReadGraph(int n);
  void ReadGraph1(int n, char* fileToken, int* pnPoint, double** ppX, complex** ppS);
  void ReadGraph1Expession(int n, char* expression);

  // The viewer's curve reader: reads the data file at path into fresh arrays (freeing the ones
  // it replaces) and writes the point count, which stays 0 on failure. It may correct the four
  // selector numbers in place. Each viewer defines it.
  int ReadCurveData(int n, int* Input1, int* Mod1, int* Input2, int* Mod2, const char* path, complex** ppS,
                    double** ppX, int* pnPoint, double* pdFreq);
  // Why the viewer's curve reader got no points, when it can tell; the failed curve's name then
  // carries it. Cleared before each curve is read.
  std::string m_sCurveReadError;

  // Document paths and live refresh.
  void MakeDocFileName();
  static CString SFileNameToDatFileName(const char* path);
  static int IsDocFileName(const char* path);
  // Rewrites a full data path (buffer of at least kTextSize) relative to the document's folder.
  void MakeRelatPathSFile(char* path);
  void AddGraphicsInDoc(char* path);
  void RebaseGraphPaths(const char* oldPath);
  static int SelectDirName(const char* path);
  static int CalcNDirInPathName(const char* path);
  int IsDataModific();
  static FILETIME LastWriteTime(const char* path);
  int CreatProc(char* commandLine);
  int RunExeFile(char* program);

  // Line helpers.
  static void del_bl2(char* line);
  static void del_bl3(char* line);
  static int skip_blank(const char* line);
  static int skip_number(const char* line);
  static int skip_ntdt_itd(const char* line, int n);
  static double gets_f1(const char* line);
  static double gets_sss(const char* line, int n, int k);

#if QOR_GRAPH_PATTERN
  c2DArray* m_pPatterns = nullptr;
#endif
#if QOR_GRAPH_X_AXIS_KEYS
  // A user X axis kept in the document ("#dXAxiesUnit", "#dXAxiesName"): the factor from the
  // curves' X values to the plotted ones, and its caption (its leading blank included).
  double dXAxiesUnit = 0.0;
  std::string dXAxiesName;
  // Per curve: the frequencies at which its element was never computed (the writer's marker),
  // left out of its points and named in its legend.
  std::vector<int> m_nNotComputed;
#endif
  int m_nPointReduceFlag = 1;
  int m_sDrawBckgrdColor = 0xffffff;
  int m_sDrawGridColor = 0;
  int m_sDrawAxiesColor = 0;
  int m_sDrawTextColor = 0;
  int m_sDrawPointColor = 255;
  LOGFONT m_sDrawTextFont;
  CString m_EditorFileName;
  char m_sError[300];
  int m_nGraph = 0;
  QOR_GR_DOC1* m_pGraph = nullptr;
  int m_nAFlagX = 1;
  int m_nAFlagY = 1;
  int m_nPointDrawFlag = QOR_GRAPH_POINT_DRAW_DEFAULT;
  int m_nYType = 0;
  int m_nXType = 0;
  double m_Xmin = 1.0, m_Xmax = 10.0;
  double m_Ymin = 1.0, m_Ymax = 1.2;
  FILETIME m_ftDocFile;
  int m_nCurGraph = 0;
  QOR_GR_DOC1 m_GrDefault[16];
  double m_dFreq = 1e10;
  PROCESS_INFORMATION m_ProcessInformation;

 private:
  CQORMARVODoc(const CQORMARVODoc&) = delete;
  CQORMARVODoc& operator=(const CQORMARVODoc&) = delete;

  // The parameter block, lines ended by eol; false when it does not fit the line buffer.
  bool FormatParameterBlock(char eol, std::string* block) const;
  void SetErrorPath(const char* format, const char* path);
  // The document file's curve lines, read once and normalised (at most kMaxGraphs kept); the
  // number of curve lines, or -1 when the path name is empty or the file does not open.
  int ReadCurveLines(std::vector<std::string>* lines);
  // Parses one curve line into record n and reads its curve.
  void ReadGraphLine(int n, const char* line);
  // The document's folder: the path name cut at its last separator.
  std::string DocFolder() const;
  // Opens the replacing writer on a document path; false with the error text set ("when open
  // file for write %s", followed by the writer's reason when the name is a symbolic link).
  bool OpenDocWriter(QorUserFileWriter& writer, const char* path);
};

// A graph document holds at most kMaxGraphs curve lines of kTextSize: reading a larger file
// would only be reading something else.
constexpr long long kMaxGraphDocBytes = 64LL << 20;

// A path of a document or data file as this platform opens it ("\" written on Windows is a
// folder separator).
std::string QorGraphNativePath(const char* path);
// Opens a document file for reading: a regular file only (a device or a pipe would read for ever
// or block), never waiting on the open, its reads stopping at kMaxGraphDocBytes.
FILE* QorGraphOpenRead(const char* path, std::string* reason = nullptr, QorFileRefusal* refusal = nullptr);
// The text of a file token in a curve line: a path with blanks in double quotes, line ends dropped
// (paths on this platform may hold blanks; curve lines separate their fields by blanks).
std::string QorGraphTokenText(const char* token);
// When the normalised curve line begins with a quoted token, copies it into token (kTextSize)
// and puts the placeholder "\x01" in its place, so the line parses as one with a plain token.
bool QorGraphTakeQuotedToken(char* line, char* token);
// The shortest decimal text of v that reads back as exactly v ("%lg" keeps six digits, so a
// stored axis range would drift off the value the view had, e.g. off zero).
std::string QorGraphNumberText(double v);
// Reads one document line of at most 9999 characters into a buffer of 10000 bytes; a Windows
// line end reads as a newline. False at the end of the file.
bool QorGraphReadLine(FILE* f, char* buffer);
// Document lines read by QorGraphReadLine since the program started: the work of reading a
// document, which tests bound by its size.
long long QorGraphLinesRead();
