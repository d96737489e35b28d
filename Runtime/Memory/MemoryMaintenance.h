// Memory upkeep outside the per-frame maintenance: the pages of the default heaps' unused
// pooled spans go back to the system (the mappings stay, so a span is reused as fresh zeroed
// memory). Any thread; the heaps lock their page lists while they do it.
#pragma once

void ReleaseUnusedPooledMemory();
