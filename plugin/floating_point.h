// The processor's floating-point state around every call a host makes into a
// plug-in. The host may have left the SSE unit rounding another way or
// flushing denormals, or the x87 unit at reduced precision; the effects'
// pixels must not depend on it, and the host must get its own state back.
#pragma once

#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#define TESSARY_X86 1
#endif

namespace tessary {

// The SSE control and status register and the x87 control word.
struct FloatingPointState {
  std::uint32_t sse = 0;
  std::uint16_t x87 = 0;

  // Round to nearest, every exception masked, no flush-to-zero, no
  // denormals-are-zero; x87 at extended (64-bit mantissa) precision.
  static constexpr std::uint32_t standardSse = 0x1F80;
  static constexpr std::uint16_t standardX87 = 0x037F;

  static FloatingPointState standard() { return {standardSse, standardX87}; }

  static FloatingPointState current() {
    FloatingPointState state;
#if defined(TESSARY_X86)
    state.sse = _mm_getcsr();
    __asm__ volatile("fnstcw %0" : "=m"(state.x87));
#endif
    return state;
  }

  void install() const {
#if defined(TESSARY_X86)
    _mm_setcsr(sse);
    __asm__ volatile("fldcw %0" : : "m"(x87));
#endif
  }

  // The settings alone, without the SSE exception flags, which record what
  // happened rather than how to compute.
  FloatingPointState controls() const { return {sse & ~0x3Fu, x87}; }

  bool operator==(const FloatingPointState&) const = default;
};

// Installs a state for its scope and gives back the one that was there on
// every way out, exceptions included. Every entry a host calls holds one
// with the standard state.
class ScopedFloatingPointState {
 public:
  explicit ScopedFloatingPointState(const FloatingPointState& state = FloatingPointState::standard())
      : before_(FloatingPointState::current()) {
    state.install();
  }
  ~ScopedFloatingPointState() { before_.install(); }
  ScopedFloatingPointState(const ScopedFloatingPointState&) = delete;
  ScopedFloatingPointState& operator=(const ScopedFloatingPointState&) = delete;

 private:
  FloatingPointState before_;
};

}  // namespace tessary
