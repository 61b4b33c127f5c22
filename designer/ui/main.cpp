#include "designer_app.h"
#include "samples_page.h"

int main(int argc, char** argv) {
  // The library page lives in the catalogue's own library; it joins the shell through its hooks.
  registerSamplesPage();
  return qMain(argc, argv);
}
