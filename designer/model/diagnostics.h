// Outcome of checking a task before it is written: errors block writing, warnings only advise.
#pragma once

#include <QStringList>

namespace quz {

// Errors first, warnings second. Checks only append, in the order they run;
// equal texts may repeat (the issue list folds them for display).
struct Diagnostics {
    QStringList errors;
    QStringList warnings;

    bool ok() const { return errors.isEmpty(); }
};

}  // namespace quz
