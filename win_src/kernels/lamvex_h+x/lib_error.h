// The one error carrier of the task reader, input model and solver: a flag and a text.
// Operations that see a set holder do nothing, so the first error travels up unchanged.
#pragma once

#include "core_types.h"

class CQorLibError {
 public:
  CQorLibError() : m_sMessage("Error:no"), m_nError(0) {}
  virtual ~CQorLibError() {}

  void Clear() { m_nError = 0; m_sMessage = "Error:no"; }
  int IsError() const { return m_nError; }
  // Taken literally: a '%' in the text is not a format directive.
  void PutErrorMessage(const char* text);
  void PutErrorMessage(CString text);
  const char* GetErrorMessage() const { return m_sMessage; }
  CQorLibError& operator=(const CQorLibError& other) {
    m_nError = other.m_nError;
    m_sMessage = other.m_sMessage;
    return *this;
  }
  CQorLibError(const CQorLibError& other) = default;

 private:
  CString m_sMessage;
  int m_nError;
};
