// The editors of the task wizard: registers the calculator, the element dialogs, the property
// panel, the run plan page and the file maker in the shell's hooks.
#pragma once

namespace quz::editors {

void registerEditors();

}  // namespace quz::editors
