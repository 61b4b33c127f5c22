#include "designer_app.h"
#include "editors.h"
#include "samples_page.h"

int main(int argc, char** argv) {
  // The editors and the library page join the shell through its hooks.
  quz::editors::registerEditors();
  registerSamplesPage();
  return qMain(argc, argv);
}
