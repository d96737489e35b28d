// Memory upkeep outside the per-frame maintenance: the system heap, which serves the default
// heaps' blocks, gives its free pages back to the system. Any thread.
#pragma once

void ReleaseUnusedPooledMemory();
