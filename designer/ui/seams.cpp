/*
 * Returns the single process-wide Hooks table that each library fills in at start-up.
 */
#include "seams.h"

namespace quz::seams {

Hooks& hooks()
{
    static Hooks h;
    return h;
}

}  // namespace quz::seams
