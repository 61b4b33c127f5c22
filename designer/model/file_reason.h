// The reasons of the user-file module (English texts of the interface dictionary) in the
// interface language, for the designer's and labgen's own messages.
#pragma once

#include <QString>

#include <string>

namespace quz {

// The module's reason in the interface language, as the dictionary gives it: a device, a pipe or
// a folder, a size bound, a symbolic link and the system's texts of the failures a file meets,
// alone or with the folder in parentheses; a text it does not know stays as it is.
QString userFileReason(const std::string& reason);

}  // namespace quz
