#include "ProcessHeap.h"

#include <malloc.h>

void KeepLargeBlocksInHeap() {
  // Blocks up to 256 MB come from the heap; up to 512 MB of free space at its top is kept
  // rather than returned. Measured on the save of a 1,000-object estimate (13.7 MB of JSON):
  // the process's CPU time fell from 0.9-1.2 s to 0.3-0.5 s, the wall time from 1.3-1.6 s to
  // 0.8-0.9 s (the rest is the database server's).
  mallopt(M_MMAP_THRESHOLD, 256 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
}
