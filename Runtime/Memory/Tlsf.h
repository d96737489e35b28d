// Two-Level Segregated Fit pools (Masmano et al.): constant-time allocation and free inside
// one fixed memory area. 8-byte granularity, 24-byte minimum block, sizes below 256 in
// linear classes of 8 bytes, 32 second-level lists per first-level class, 25 first-level
// classes (blocks below 4 GiB), one 8-byte size word in front of every block. The control
// structure sits at the start of the pool's own memory. Not synchronised.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tlsf
{
constexpr size_t kControlSize = 6528;
constexpr size_t kMinPoolSize = 6576;
constexpr size_t kBlockOverhead = 8;

struct Control;

// Lays the control structure and one free block over mem; null (after printing
// "tlsf_create: Pool size must be at least 6576 bytes.") when the area is too small.
Control* Create(void* mem, size_t bytes);

void* Malloc(Control* control, size_t size);
void* Memalign(Control* control, size_t alignment, size_t size);
// Grows or shrinks the block in place; null when it cannot (the block is then unchanged).
void* ReallocInPlace(Control* control, void* block, size_t size);
void Free(Control* control, void* block);

// Usable size of a block (the TLSF block size).
size_t BlockSize(const void* block);
// Block size a request of size bytes is given (before any alignment gap).
size_t AdjustRequest(size_t size);

// Checks the free lists against the bitmaps and walks every block checking the physical
// links; returns the number of problems found.
int Check(const Control* control);
typedef void (*Walker)(void* block, size_t size, bool used, void* user);
// Visits every block of the pool in address order; a null walker prints each block with
// "\t%p %s size: %x (%p)\n".
void WalkPool(const Control* control, Walker walker, void* user);
}
