/*
 * Holds a step's block list and a pointer, not owned, to the step's parameter model, whose long
 * unit scales every length in a link. Read and the IsCorrectly methods forward to the block list.
 * ReadLink parses one "T n; x0; y0;" line, stores the link in the list and, for input blocks,
 * chooses which side of the box the port lies on. SetParam must be called before ReadLink, which
 * refuses to work without a parameter model.
 */
#include "indan_topology.h"

#include <cmath>
#include <cstring>
#include <string>

#include "indan_param.h"
#include "task_values.h"

void CQorKVH_IndanTopology::DeleteData() {
  // The parameter model is not owned; clearing only drops the pointer.
  m_pParam = nullptr;
  m_list.DeleteData();
}

void CQorKVH_IndanTopology::Read(CString& text, CQorLibError& error) { m_list.Add(text, error, m_pParam); }

void CQorKVH_IndanTopology::IsCorrectly(CQorLibError& error, const char* taskFolder) {
  m_list.IsCorrectly(error, taskFolder);
}

void CQorKVH_IndanTopology::IsCorrectlyLink(CQorLibError& error) { m_list.IsCorrectlyLink(error); }

// Copies the pointer, so both topologies then use the same parameter model.
CQorKVH_IndanTopology& CQorKVH_IndanTopology::operator=(CQorKVH_IndanTopology& other) {
  m_pParam = other.m_pParam;
  m_list = other.m_list;
  return *this;
}

int CQorKVH_IndanTopology::Search_1Param(CString& out, const char* text, CQorLibError& error) {
  return QorSearch1Param(error, out, text);
}

void CQorKVH_IndanTopology::ReadLink(CString& line, CQorLibError& error) {
  if (error.IsError()) return;
  // Link coordinates are given in the long unit, so the parameter section has to be set first.
  if (!m_pParam) {
    error.PutErrorMessage(QorFormat("section %s isn't init in %s", "#PARM", "#LINK_LIST"));
    return;
  }
  if (std::strncmp(line, "T ", 2) != 0) {
    error.PutErrorMessage(QorFormat("Unknown keyword {%s} in %s section use {%s}", (const char*)line, "#LINK_LIST", "T "));
    return;
  }
  const char* text = (const char*)line + 2;
  double v[3];
  // Reads three ';'-terminated values, the block number, x0 and y0, and evaluates each one as an
  // expression.
  for (int i = 0; i < 3; ++i) {
    std::string param, cleaned;
    int used = QorSearch1Param(text, param);
    if (used < 0) {
      error.PutErrorMessage(QorFormat("Missing separator ';' in {%s}", (const char*)line));
      return;
    }
    text += used;
    if (QorEvalParam(param, v[i], cleaned) != 0) {
      error.PutErrorMessage(QorFormat("In{%s}{%s}%s", (const char*)line, cleaned.c_str(), expr_get_error()));
      return;
    }
    // The block number must be whole: 3 passes, 3.5 is refused.
    if (i == 0 && v[0] != (double)(long long)v[0]) {
      error.PutErrorMessage(
          QorFormat("In{%s} the block number {%s} must be an integer", (const char*)line, cleaned.c_str()));
      return;
    }
    // Coordinates are converted to metres with the current long unit; the block number is not
    // scaled.
    if (i > 0) v[i] *= m_pParam->rGetLongUnit();
  }
  int n = (int)v[0];
  m_list.SetLink(n, v[1], v[2], error);
  if (error.IsError()) return;
  CQorKVH_BlockList* block = m_list.FindBlock(n);
  if (!block) return;
  double xmin, xmax, ymin, ymax;
  m_pParam->GetXYMinMax(xmin, xmax, ymin, ymax);
  double delta = m_pParam->dGetDelta(), f = m_pParam->rGetLongUnit();
  double x0 = v[1], y0 = v[2];
  // An input written as left becomes right when x0 lies within one Delta of Xmax, or in the right
  // half of the box. Being within one Delta of Xmin is tested first and keeps it left. Example:
  // with a box of 0..0.011 m and Delta 0.001 m, x0 = 0.008 m is in neither edge band but past the
  // middle at 0.0055, so the block turns right.
  if (block->GetnType() == QOR_BLOCK_INPUT_LEFT) {
    if (std::fabs(xmin - x0) <= delta) return;
    if (std::fabs(xmax - x0) <= delta) return block->SetnType(QOR_BLOCK_INPUT_RIGHT);
    if (xmin <= x0 && x0 <= (xmin + xmax) / 2) return;
    if ((xmin + xmax) / 2 <= x0 && x0 <= xmax) return block->SetnType(QOR_BLOCK_INPUT_RIGHT);
    // Reached only when x0 lies outside the box by more than Delta; the message shows both edges
    // back in the user's unit.
    error.PutErrorMessage(QorFormat("%s %d %s in %s section x0 must be %lg - for left input or %lg - for right input",
                                    "BLOCK ", n, "INPUT_X ", "#LINK_LIST", xmin / f, xmax / f));
  } else if (block->GetnType() == QOR_BLOCK_INPUT_TOP) {
    // Top inputs mirror the left case: near Ymin or in the lower half the block becomes bottom. A
    // y0 exactly at the middle turns bottom, because that check comes first.
    if (std::fabs(ymin - y0) <= delta) return block->SetnType(QOR_BLOCK_INPUT_BOTTOM);
    if (std::fabs(ymax - y0) <= delta) return;
    if (ymin <= y0 && y0 <= (ymin + ymax) / 2) return block->SetnType(QOR_BLOCK_INPUT_BOTTOM);
    if ((ymin + ymax) / 2 <= y0 && y0 <= ymax) return;
    error.PutErrorMessage(QorFormat("%s %d %s in %s section y0 must be %lg - for bottom input or %lg - for top input",
                                    "BLOCK ", n, "INPUT_Y ", "#LINK_LIST", ymin / f, ymax / f));
  }
}
