/*
 * Keeps the one registered store as a pointer it never deletes.
 */
#include "UFormPositions.h"

namespace {
IFormPositions *g_formPositions = nullptr;
} // namespace

void SetFormPositions(IFormPositions *store) {
  g_formPositions = store;
}
IFormPositions *FormPositions() {
  return g_formPositions;
}
