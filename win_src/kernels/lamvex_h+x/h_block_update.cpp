// H-polarisation block nodes: metal, absorber and magnetic-wall nodes after the interior sweep
// of each phase.
#if QOR_KERNEL_H
#include <cmath>

#include "h_update.h"
#include "node_diel.h"
#include "task_values.h"

// Phase k writes value k of each block node from the values of the other time level (o = 1 - k).
// For example, phase 0 reads the values at offsets 2n+1 and writes the value at 2n.
void CQorKVHNodeDiel::RunBlockNodePhase(double* state, double* coeff, int nX, int64_t length, int k) {
  if (!BeginBlockNodePhase(state, k)) return;
  const int o = 1 - k;
  for (int64_t i = 0; i < nNumNode; ++i) {
    const sDielNode& rec = pNode[i];
    const int64_t n = rec.nNode;
    // Nodes whose four neighbours or own pair fall outside the `length` doubles are skipped and
    // keep their value.
    if (!QorHWallReaches(n, nX, length)) continue;
    const int code = rec.nType;
    // One bad side code ends the whole phase with an error, and the nodes after it are left
    // unchanged.
    if (QorHBadSideCode(code)) {
      // The code in base 2, four digits, highest bit first.
      char bits[5] = {char('0' + (code >> 3 & 1)), char('0' + (code >> 2 & 1)), char('0' + (code >> 1 & 1)),
                      char('0' + (code & 1)), 0};
      cError.PutErrorMessage(QorFormat("Bad Absorber or Magnetic Type %s", bits));
      return;
    }
    double value;
    // When QorHWallValue returns false the node keeps its value, and codes 15 and 16 set it to 0.
    if (QorHWallValue(code, state[2 * (n - 1) + o], state[2 * (n + 1) + o], state[2 * (n - nX) + o],
                      state[2 * (n + nX) + o], state[2 * n + o], coeff[2 * n], rec.dWeight, rec.dState[0], value))
      state[2 * n + k] = value;
  }
  // This runs only after every node is updated, so each update above used the value saved in the
  // previous phase. It then stores the other-level value as the saved value for the next phase.
  for (int64_t i = 0; i < nNumNode; ++i) {
    const int64_t n = pNode[i].nNode;
    if (n >= 0 && 2 * n + 1 < length) pNode[i].dState[0] = state[2 * n + o];
  }
}
#endif
