// One filter run driven through a plug-in's ENTRYPOINT1 exactly as a host
// application drives it: the host's record, its parameter block, the row
// protocol and the abort and progress callbacks. Shared by both hosts.
#pragma once

#include <cstdint>
#include <string>

#include "core/effect_parameters.h"
#include "core/filter_record.h"
#include "hosts/common/row_server.h"

namespace tessary::host {

// The parameter block a host creates and keeps between runs: a pointer-sized
// header holding the address of the EffectParameters right after it. The
// handle passed to the plug-in is the block's address.
struct ParameterBlock {
  EffectParameters* header;
  EffectParameters values;

  ParameterBlock() : header(&values), values{} {}
  ParameterBlock(const ParameterBlock&) = delete;
  ParameterBlock& operator=(const ParameterBlock&) = delete;
  void* handle() { return this; }
};

// What a host allows a plug-in unless told otherwise.
constexpr std::int32_t defaultMemoryLimit = 64 * 1024 * 1024;

struct RunSettings {
  Rect16 filterRect{};
  std::uint8_t foreground[3] = {0, 0, 0};
  std::uint8_t background[3] = {255, 255, 255};
  std::int32_t memoryLimit = defaultMemoryLimit;
  bool withDialog = false;         // selector 1 (the Effect Settings dialog) first
  void* paramHandle = nullptr;     // the host's block, or null for the plug-in to create one
  void* platformData = nullptr;    // a record whose first field is the parent window
};

// What the host answers while the run goes on; either may be null.
struct RunCallbacks {
  bool (*aborted)(void* context) = nullptr;
  void (*progress)(std::int32_t done, std::int32_t total, void* context) = nullptr;
  void* context = nullptr;
};

struct RunOutcome {
  std::int16_t result = 0;     // the first non-zero result, or 0
  std::int16_t selector = 0;   // the selector that returned it
  bool badRequest = false;     // the plug-in asked for pixels outside the image
  std::string rowFailure;      // why the host could not serve or keep rows, or ""
  void* paramHandle = nullptr; // the block after the run (the plug-in may have made it)
};

// Filters the destination (a copy of the source) inside settings.filterRect:
// parameters when asked, prepare, start, continue until both rectangles are
// empty, finish. Source rows are served on every request, so rows asked for
// again are delivered again.
RunOutcome runFilter(EntryPoint entry, RowServer& rows, const RunSettings& settings, const RunCallbacks& callbacks);
RunOutcome runFilter(EntryPoint entry, const Planes& source, Planes& destination, const RunSettings& settings,
                     const RunCallbacks& callbacks);

// Calls prepare alone, then finish as a run that stops there does, so the
// plug-in works out what it needs for a width x height image of `planes`
// planes; the outcome says how the prepare went. No row is asked for.
RunOutcome prepareOnly(EntryPoint entry, int width, int height, int planes, const RunSettings& settings);

// Why a run failed, in words, when the plug-in has not said so in a message
// of its own; empty after a success or an explained stop.
std::string failureReason(const RunOutcome& outcome, bool messageShown);

}  // namespace tessary::host
