// Internals of the built-in lessons, open to their tests.
#pragma once

#include <QString>

namespace quz::samples::lessons {

// The description of a lesson from its task text: the leading "!" comment lines (at most
// 12, rules and empty ones left out) up to the first "#" line other than the signature.
QString headerDescription(const QString& text);

}  // namespace quz::samples::lessons
