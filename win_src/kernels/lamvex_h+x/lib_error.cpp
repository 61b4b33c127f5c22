/*
 * Records an error: both overloads set the flag and keep the text as given.
 */
#include "lib_error.h"

void CQorLibError::PutErrorMessage(const char* text) {
  m_nError = 1;
  m_sMessage = text;
}

void CQorLibError::PutErrorMessage(CString text) {
  m_nError = 1;
  m_sMessage = text;
}
