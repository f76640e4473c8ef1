/*
 * Holds the block limit that every store's append checks, and the report made when that limit is
 * reached.
 */
#include "effects/shapes/chunked_store.h"

#include "core/errors.h"

namespace tessary {
namespace {
std::int32_t blockLimit = storeTableEntries;
}  // namespace

std::int32_t storeBlockLimit() { return blockLimit; }

std::int16_t reportStoreFull() {
  showError(errorTooManyPoints);
  return resultStop;
}

namespace test {
void limitStoreBlocks(std::int32_t blocks) {
  // Negative or too large counts also restore the full table.
  blockLimit = blocks > 0 && blocks < storeTableEntries ? blocks : storeTableEntries;
}
}  // namespace test

}  // namespace tessary
