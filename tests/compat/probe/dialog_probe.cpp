// A program without a widget application asks the questions a kernel may ask in a console
// run; nobody can answer them, so none may be answered with Yes.
#include <cstdio>

#include "common_dialogs.h"

int main() {
  const int yesNo = AfxMessageBox("Overwrite the results?", MB_YESNO | MB_ICONQUESTION);
  const int okCancel = AfxMessageBox("Start the calculation?", MB_OKCANCEL);
  const int ok = AfxMessageBox(nullptr);
  qor_message_handler_slot()("Step finished");
  std::printf("%d %d %d\n", yesNo, okCancel, ok);
  return 0;
}
