// The "#LINK_LIST" section: places every block of "#TOPOLOGY" in the box and decides on which
// side of the box each port lies. Owns the step's block list.
#pragma once

#include "block_list.h"
#include "core_types.h"
#include "lib_error.h"

class CQorKVH_IndanParam;

class CQorKVH_IndanTopology {
 public:
  CQorKVH_IndanTopology() : m_pParam(nullptr) {}
  virtual ~CQorKVH_IndanTopology() {}

  void DeleteData();
  void SetParam(CQorKVH_IndanParam* param) { m_pParam = param; }
  CQorKVH_IndanParam* GetpParam() const { return m_pParam; }
  void Read(CString& text, CQorLibError& error);
  void IsCorrectly(CQorLibError& error, const char* taskFolder = nullptr);
  void ReadLink(CString& line, CQorLibError& error);
  void IsCorrectlyLink(CQorLibError& error);
  void AddPathForFile(CString& folder) { m_list.AddPathForFile(folder); }
  CQorKVH_BlockList* GetBlockList() { return &m_list; }
  int GetBlockNumber() { return m_list.GetBlockNumber(); }
  int IsDataRead() { return GetBlockNumber() >= 0 ? 1 : 0; }
  CQorKVH_IndanTopology& operator=(CQorKVH_IndanTopology& other);
  // The splitter, reporting "Missing separator ;"; the characters used, or -1.
  int Search_1Param(CString& out, const char* text, CQorLibError& error);

 private:
  CQorKVH_IndanParam* m_pParam;
  CQorKVH_BlockList m_list;
};
