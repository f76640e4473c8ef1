// The host's per-run record: a wire format of fixed offsets, shared by the
// plug-ins and by our own hosts.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
#define TESSARY_CDECL __cdecl
#else
#define TESSARY_CDECL
#endif

namespace tessary {

// Top, left, bottom, right; bottom and right exclusive.
struct Rect16 {
  std::int16_t top, left, bottom, right;
};

inline bool isEmpty(const Rect16& r) { return !(r.left < r.right && r.top < r.bottom); }

using AbortProc = std::int32_t(TESSARY_CDECL*)();
using ProgressProc = void(TESSARY_CDECL*)(std::int32_t done, std::int32_t total);

// Phase numbers the host passes to ENTRYPOINT1.
enum Selector : std::int16_t {
  selectorAbout = 0,
  selectorParameters = 1,
  selectorPrepare = 2,
  selectorStart = 3,
  selectorContinue = 4,
  selectorFinish = 5,
};

// Run results written back to the host.
constexpr std::int16_t resultSuccess = 0;
constexpr std::int16_t resultStop = 1;  // message already shown, cancel or abort
constexpr std::int16_t resultOutOfMemory = -108;
constexpr std::int16_t resultBadMode = -30101;
constexpr std::int16_t resultBadSelector = -30100;

constexpr std::int16_t imageModeGrey = 1;
constexpr std::int16_t imageModeRgb = 3;

// Only the named fields are read or written; the reserved bytes are the
// host's. On the 32-bit build every offset is the wire offset; on the native
// 64-bit build the pointers are 8 bytes and the offsets after them move.
struct FilterRecord {
  std::int32_t reserved0;
  AbortProc abortProc;             // 4
  ProgressProc progressProc;       // 8
  void* paramHandle;               // 12: EffectParameters** (see effect_parameters.h)
  std::int32_t reserved16;
  std::int16_t planes;             // 20
  Rect16 filterRect;               // 22
  std::uint16_t backColour[3];     // 30
  std::uint16_t foreColour[3];     // 36
  std::int16_t reserved42;
  std::int32_t memoryLimit;        // 44
  std::int32_t bufferSpace;        // 48
  Rect16 inRect;                   // 52
  std::int16_t inLoPlane;          // 60
  std::int16_t inHiPlane;          // 62
  Rect16 outRect;                  // 64
  std::int16_t outLoPlane;         // 72
  std::int16_t outHiPlane;         // 74
  void* inData;                    // 76
  std::int32_t inRowBytes;         // 80
  void* outData;                   // 84
  std::int32_t outRowBytes;        // 88
  std::uint8_t reserved92[20];
  std::uint8_t hostBackColour[3];  // 112
  std::uint8_t reserved115;
  std::uint8_t hostForeColour[3];  // 116
  std::uint8_t reserved119[9];
  std::int16_t imageMode;          // 128
  std::uint8_t reserved130[58];
  void* platformData;              // 188: first field is the parent window
  std::uint8_t reserved192[64];
};

#if !defined(_WIN64) && (defined(_WIN32) || defined(__i386__))
static_assert(offsetof(FilterRecord, abortProc) == 4);
static_assert(offsetof(FilterRecord, progressProc) == 8);
static_assert(offsetof(FilterRecord, paramHandle) == 12);
static_assert(offsetof(FilterRecord, planes) == 20);
static_assert(offsetof(FilterRecord, filterRect) == 22);
static_assert(offsetof(FilterRecord, backColour) == 30);
static_assert(offsetof(FilterRecord, foreColour) == 36);
static_assert(offsetof(FilterRecord, memoryLimit) == 44);
static_assert(offsetof(FilterRecord, bufferSpace) == 48);
static_assert(offsetof(FilterRecord, inRect) == 52);
static_assert(offsetof(FilterRecord, inLoPlane) == 60);
static_assert(offsetof(FilterRecord, inHiPlane) == 62);
static_assert(offsetof(FilterRecord, outRect) == 64);
static_assert(offsetof(FilterRecord, outLoPlane) == 72);
static_assert(offsetof(FilterRecord, outHiPlane) == 74);
static_assert(offsetof(FilterRecord, inData) == 76);
static_assert(offsetof(FilterRecord, inRowBytes) == 80);
static_assert(offsetof(FilterRecord, outData) == 84);
static_assert(offsetof(FilterRecord, outRowBytes) == 88);
static_assert(offsetof(FilterRecord, hostBackColour) == 112);
static_assert(offsetof(FilterRecord, hostForeColour) == 116);
static_assert(offsetof(FilterRecord, imageMode) == 128);
static_assert(offsetof(FilterRecord, platformData) == 188);
#endif
static_assert(offsetof(FilterRecord, filterRect) == offsetof(FilterRecord, planes) + 2);
static_assert(offsetof(FilterRecord, inHiPlane) + 2 == offsetof(FilterRecord, outRect));

// ENTRYPOINT1(selector, record, data, result), exported by every plug-in.
using EntryPoint = void(TESSARY_CDECL*)(std::int16_t selector, void* record, std::intptr_t* data,
                                        std::int16_t* result);

}  // namespace tessary
