// The "#TOPOLOGY" block list of a step: one node a block, parsed from the block's text, placed
// by "#LINK_LIST", written as text into topology frames. The list always ends with an empty
// node (block number 0); block numbers are -n until the block is placed, then +n.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core_types.h"
#include "lib_error.h"

class CQorKVH_IndanParam;

// Type codes of a block.
enum {
  QOR_BLOCK_EXPRESSION = 0,
  QOR_BLOCK_ABSORBER = 100,
  QOR_BLOCK_METAL = 101,
  QOR_BLOCK_INPUT_LEFT = 102,
  QOR_BLOCK_INPUT_RIGHT = 103,
  QOR_BLOCK_INPUT_TOP = 104,
  QOR_BLOCK_INPUT_BOTTOM = 105,
  QOR_BLOCK_MAGNETIC = 107
};

class CQorKVH_BlockList {
 public:
  CQorKVH_BlockList();
  virtual ~CQorKVH_BlockList();
  CQorKVH_BlockList(const CQorKVH_BlockList&) = delete;

  void Add(CString& text, CQorLibError& error, CQorKVH_IndanParam* param);
  void Read(CQorLibError& error, CQorKVH_IndanParam* param);
  // With the task folder, the grids the blocks write are checked to lie in it by their real place.
  void IsCorrectly(CQorLibError& error, const char* taskFolder = nullptr);
  void SetLink(int n, double x0, double y0, CQorLibError& error);
  CQorKVH_BlockList* FindBlock(int n);
  void IsCorrectlyLink(CQorLibError& error);
  void AddPathForFile(CString& folder);
  void Save(CString& out);
  void Add(CQorKVH_BlockList& other);
  CQorKVH_BlockList& operator=(CQorKVH_BlockList& other);
  void DeleteData();
  int GetBlockNumber();
  int GetnMemoryAll();

  int GetnBlock() const { return nBlock; }
  void SetnBlock(int n) { nBlock = n; }
  CString GetcsBlock() const { return csBlock; }
  double GetX0() const { return X0; }
  double GetY0() const { return Y0; }
  void SetX0(double v) { X0 = v; }
  void SetY0(double v) { Y0 = v; }
  double GetXmin() const { return Xmin; }
  double GetXmax() const { return Xmax; }
  double GetYmin() const { return Ymin; }
  double GetYmax() const { return Ymax; }
  void SetXmin(double v) { Xmin = v; }
  void SetXmax(double v) { Xmax = v; }
  void SetYmin(double v) { Ymin = v; }
  void SetYmax(double v) { Ymax = v; }
  CQorKVH_BlockList* GetNext() const { return next.get(); }
  int GetnType() const { return nType; }
  void SetnType(int t) { nType = t; }
  CString GetcsEpsExpr() const { return csEpsExpr; }
  int GetnXY() const { return nXY; }
  double* GetpX() { return pX.empty() ? nullptr : pX.data(); }
  double* GetpY() { return pY.empty() ? nullptr : pY.data(); }
  CString GetcsVx() const { return csVx; }
  CString GetcsVy() const { return csVy; }
  CString GetcsW() const { return csW; }
  int GetnMemory() const { return nMemory; }
  void SetnMemory(int n) { nMemory = n; }
  CString GetcsMuExpr() const { return csMuExpr; }
  CString GetcsDzExpr() const { return csDzExpr; }
  CString GetcsHxExpr() const { return csHxExpr; }
  CString GetcsHyExpr() const { return csHyExpr; }
  CString GetcsForceRo() const { return csForceRo; }
  CString GetcsForceSigma() const { return csForceSigma; }
  CString GetcsForceConductivity() const { return csForceConductivity; }
  CString GetcsDzExprOut() const { return csDzExprOut; }
  CString GetcsFileNameMechanicalFreedomDegree() const { return csFileNameMechanicalFreedomDegree; }

  // Text helpers of the block syntax.
  static int CalcEOL(const char* text);
  static int SkipEOL(const char* text);
  static CString expr_del_Blanks2(const char* text);
  void AddFileEpsExtention();
  void AddCurrentPath(CString& folder);
  int IsFullName() const;

 private:
  class CParser;
  friend class CParser;
  void CopyBlock(const CQorKVH_BlockList& other);
  void ResetNode();

  int nBlock;
  int nType;
  CString csBlock;
  CString csEpsExpr;
  double Xmin, Xmax, Ymin, Ymax;
  double X0, Y0;
  int nXY;
  std::vector<double> pX, pY;
  CString csVx, csVy, csW;
  CString csMuExpr, csDzExpr, csHxExpr, csHyExpr, csForceRo, csForceSigma, csDzExprOut, csForceConductivity,
      csFileNameMechanicalFreedomDegree;
  int nMemory;
  std::unique_ptr<CQorKVH_BlockList> next;
};
