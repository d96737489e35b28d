// The processor's spin-wait hint, for busy-wait loops that expect the other side soon.
#pragma once

inline void ProcessorYield()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    __asm__ __volatile__("yield");
#endif
}
