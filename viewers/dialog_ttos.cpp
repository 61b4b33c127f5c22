// The time-signal export dialog of the graph viewers.
#include "graph_dialogs.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "cdc.h"
#include "common_dialogs.h"
#include "graph_dialog_ids.h"
#include "qor_smatrix.h"

using namespace qorgraphids;

// ---- time-signal export ----

namespace {
// Row k's X-value (frequency) edit is at index k - 1; the export form names these edits with the
// registry's names for the same ids, so both lists change together.
const int kXValueIds[20] = {1034, 1037, 1038, 1039, 1040, 1041, 1042, 1043, 1044, 1045,
                            1046, 1047, 1048, 1068, 1069, 1070, 1071, 1072, 1073, 1074};
bool isSep(char c) { return c == '/' || c == '\\'; }
}  // namespace

CDialogTtoS::CDialogTtoS(CWnd* parent) : CDialog(IDD, parent) {
  for (int k = 0; k < kRows; ++k) {
    m_nOutFlag[k] = 1;
    m_dXValue[k] = 0;
  }
}

// Cuts at the last slash or backslash: "/w/run/a.doc" gives "/w/run". A separator at index 0 is
// not cut, so "/a.doc" comes back whole, as does a name with no separator.
CString CDialogTtoS::DocumentFolder(const CString& docPath) {
  std::string p = docPath.GetString();
  const size_t cut = p.find_last_of("/\\");
  if (cut != std::string::npos && cut > 0) p = p.substr(0, cut);
  return CString(p.c_str());
}

CString CDialogTtoS::SMatrixNameFor(const CString& docPath) {
  std::string p = docPath.GetString();
  // Only a dot in the file name starts an extension; one in a folder name does not.
  const size_t dot = p.rfind('.');
  const size_t sep = p.find_last_of("/\\");
  // Example: "run/a.doc" gives "run/a.s"; in "C:\proj.v2\doc" the dot stands before the last
  // separator, so the result is "C:\proj.v2\doc.s"; a leading dot as in ".cfg" is not cut either.
  if (dot != std::string::npos && dot > 0 && (sep == std::string::npos || dot > sep)) p = p.substr(0, dot);
  return CString((p + ".s").c_str());
}

void CDialogTtoS::QorBuildMessageMap(MfcMessageMap& map) {
  map.commands[1136] = [this] { OnChangeSfilename(); };
  map.commands[1035] = [this] { OnAddCharacteristics(); };
  map.commands[1036] = [this] { OnExportCharacteristics(); };
  map.commands[1075] = [this] { OnExportFillxvalue(); };
  map.commands[1137] = [this] { OnChangeSfiledelet(); };
}

// Before each showing the S-matrix name is derived again from the document name, replacing any
// earlier choice, and relative row names are joined to the document's folder.
int CDialogTtoS::DoModal() {
  m_sSMatrixFileName = SMatrixNameFor(m_sDocFileName);
  const std::string folder = DocumentFolder(m_sDocFileName).GetString();
  for (int k = 0; k < kRows; ++k) {
    const char* name = m_sSFileName[k].GetString();
    // Left as they are: empty names, names starting with '{' or '/', names holding ':' and names
    // starting with two separators; "sig.t" under "/w/p.doc" becomes "/w/sig.t", which is not
    // joined again.
    if (!name[0] || name[0] == '{' || std::strchr(name, ':') || name[0] == '/' || (isSep(name[0]) && isSep(name[1])))
      continue;
    m_sSFileName[k] = (folder + "/" + name).c_str();
  }
  // Cleared so OK runs the export at least once per showing.
  m_bExported = false;
  return CDialog::DoModal();
}

void CDialogTtoS::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  for (int k = 0; k < kRows; ++k) DDX_Check(dx, kVisibleIds[k], m_nOutFlag[k]);
  DDX_Text(dx, 1135, m_sSMatrixFileName);
  DDV_MaxChars(dx, m_sSMatrixFileName, 300);
  for (int k = 0; k < kRows; ++k) {
    DDX_Text(dx, kFileIds[k], m_sSFileName[k]);
    DDV_MaxChars(dx, m_sSFileName[k], 300);
  }
  // Tmin and Tmax are in the displayed unit; ConvertOne scales them by m_dTimeUnit, which is not
  // exchanged with the form.
  DDX_Text(dx, 1214, m_dTmax);
  DDX_Text(dx, 1213, m_dTmin);
  DDX_Text(dx, 1215, m_sTimeUnit);
  DDV_MaxChars(dx, m_sTimeUnit, 300);
  for (int k = 0; k < kRows; ++k) DDX_Text(dx, kXValueIds[k], m_dXValue[k]);
  DDX_Text(dx, 1216, m_dXmin);
  DDX_Text(dx, 1217, m_dDX);
  DDX_Text(dx, 1076, m_sMessage);
}

// Returns false without converting when the form fails validation. Unchecked rows and rows without
// a file name are skipped; all rows write into the one S-matrix file, and the first failure stops
// the loop with earlier rows already converted. With no row to convert it still counts as a
// success.
bool CDialogTtoS::OnExportCharacteristics() {
  if (!UpdateData(TRUE)) return false;
  m_nLastError = 0;
  for (int k = 0; k < kRows; ++k) {
    if (!m_nOutFlag[k] || m_sSFileName[k].IsEmpty()) continue;
    ConvertOne(m_sSFileName[k], m_dXValue[k]);
    UpdateData(FALSE);
    if (m_nLastError) {
      m_bExported = false;
      return false;
    }
  }
  m_bExported = true;
  return true;
}

void CDialogTtoS::ConvertOne(const CString& tName, double frequency) {
  CQorTtoS converter;
  // Example: Tmin 2, Tmax 5 and m_dTimeUnit 1e-9 pass 2e-9 and 5e-9.
  converter.TtoS(tName, m_sSMatrixFileName, m_dTmin * m_dTimeUnit, m_dTmax * m_dTimeUnit, frequency);
  m_sMessage = converter.GetErrorMessage();
  m_nLastError = converter.IsError();
}

void CDialogTtoS::OnOK() {
  // The export runs once: OK after a successful "Export to S" only closes, and a failed export
  // keeps the dialog open with its message.
  if (!m_bExported) {
    if (!OnExportCharacteristics()) return;
  }
  CDialog::OnOK();
}

void CDialogTtoS::OnExportFillxvalue() {
  UpdateData(TRUE);
  m_dXValue[0] = m_dXmin;
  // Each row adds m_dDX to the one before: Xmin 1e10 and dX 1e8 give 1e10, 1.01e10 and so on up to
  // 1.19e10 in row 20.
  for (int k = 1; k < kRows; ++k) m_dXValue[k] = m_dXValue[k - 1] + m_dDX;
  m_bExported = false;
  UpdateData(FALSE);
}

void CDialogTtoS::OnChangeSfilename() {
  // Reads the form first so the UpdateData(FALSE) below does not overwrite what the user has typed
  // in other fields.
  UpdateData(TRUE);
  const std::string initial = std::string(DocumentFolder(m_sDocFileName).GetString()) + "/*.s";
  CFileDialog dlg(TRUE, nullptr, initial.c_str(), 0, "Borix S-matrix", nullptr);
  dlg.SetTitle("Change *.s file name");
  if (dlg.DoModal() != IDOK) return;
  m_sSMatrixFileName = dlg.GetPathName();
  m_bExported = false;
  UpdateData(FALSE);
}

void CDialogTtoS::OnChangeSfiledelet() {
  UpdateData(TRUE);
  if (m_sSMatrixFileName.IsEmpty()) return;
  CString question;
  question.Format("Delete the S-matrix file %s?", m_sSMatrixFileName.GetString());
  if (AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  // A file that is already gone (ENOENT) counts as deleted and clears the message.
  if (std::remove(m_sSMatrixFileName.GetString()) != 0 && errno != ENOENT)
    m_sMessage.Format("Cannot delete %s: %s", m_sSMatrixFileName.GetString(), std::strerror(errno));
  else
    m_sMessage = "";
  m_bExported = false;
  UpdateData(FALSE);
}

void CDialogTtoS::OnAddCharacteristics() {
  UpdateData(TRUE);
  const std::string initial = std::string(DocumentFolder(m_sDocFileName).GetString()) + "/*.t";
  CFileDialog dlg(TRUE, nullptr, initial.c_str(), 0, "Borix Kv-Signal", nullptr);
  dlg.SetTitle("Add *.t characteristics");
  if (dlg.DoModal() != IDOK) return;
  // The chosen file goes into the first empty row with its check box left as it was; when all 20
  // rows are filled the choice is dropped.
  for (int k = 0; k < kRows; ++k)
    if (m_sSFileName[k].IsEmpty()) {
      m_sSFileName[k] = dlg.GetPathName();
      m_bExported = false;
      break;
    }
  UpdateData(FALSE);
}
