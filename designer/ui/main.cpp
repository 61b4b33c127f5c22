#include "designer_app.h"
#include "editors.h"

int main(int argc, char** argv)
{
    // The editors join the shell through its hooks.
    quz::editors::registerEditors();
    return qMain(argc, argv);
}
