// One picture filtered on several threads: the filter rectangle is cut into
// horizontal bands, each band is filtered by its own loaded copy of the
// plug-in over the band and enough rows either side for the effect's
// windows, and the bands' own rows are joined. Only an effect whose output
// rows depend on a bounded window of input rows (it says how many rows at
// prepare) runs this way; any other runs whole, on one thread.
#pragma once

#include <cstdint>
#include <string>

#include "hosts/common/filter_run.h"
#include "hosts/common/plugin_library.h"

namespace tessary::host {

struct BandOptions {
  int threads = 1;   // bands filtered at once; 1 filters the rectangle whole
  int bandRows = 0;  // output rows per band; 0 chooses them from the picture
  // Bands even an effect whose rows are not local; only tests that show why
  // such an effect must run whole set it.
  bool evenWhenNotLocal = false;
  int mostBandRows = 0;  // the most a chosen band may have (for memory); 0 for no limit
};

// The processors this machine has, at least 1.
int processorCount();

// The band options a host starts from: `threads` (0 for the processor
// count), band rows from TESSARY_BAND_ROWS when it holds a positive number.
BandOptions bandOptions(int threads);

// One band: the output rows it gives, and the rows its run filters.
struct Band {
  int top = 0, bottom = 0;
  int runTop = 0, runBottom = 0;
};

// The rows bands are filtered from and their rows go to. Every call may come
// from any band's thread at once.
class BandRows {
 public:
  virtual ~BandRows() = default;
  // Waits until `band` may start (its rows fit the memory); false when the
  // run is to stop.
  virtual bool admit(const Band& band) = 0;
  // Source row y in planes into `row`, waiting until it has been read; false
  // when it cannot be had or the run is to stop.
  virtual bool sourceRow(int y, std::uint8_t* row) = 0;
  // Output row y of a band, in planes.
  virtual bool keepRow(int y, const std::uint8_t* row) = 0;
  // Every output row of `band` has been kept.
  virtual void finished(const Band& band) = 0;
  // Wakes every wait: the run stops.
  virtual void stop() = 0;
  // Why rows could not be had or kept, or "".
  virtual std::string failure() const = 0;
};

// How many rows above and below an output row the effect reads for a
// width x height image of `planes` planes with the values `settings`
// carries, as `plugin` works it out at prepare; -1 when its rows are not
// local or the prepare fails (the real run then says why). A copy of
// `plugin` works it out, so `plugin` itself is left as it was.
int rowReachOf(const PluginLibrary& plugin, int width, int height, int planes, const RunSettings& settings);

// The bands of `rect` for an effect reaching `reach` rows, in order from
// the top: options.bandRows rows each, or a size chosen so that the rows
// filtered twice cost little. Each band's run has at least `minimumRows`
// rows (the effect's smallest area) where the rectangle has them.
std::vector<Band> cutBands(const Rect16& rect, int reach, int minimumRows, const BandOptions& options);

// Filters `bands` on options.threads threads, each with its own copy of
// `plugin`, reading and keeping rows through `rows`. Every band's run gets
// `settings` with its own rows and its own copy of the parameter block;
// the block keeps what the first band's run left in it. Messages the
// copies show go to the handler `plugin` has, each text once.
RunOutcome runBands(const PluginLibrary& plugin, const std::vector<Band>& bands, BandRows& rows, int width, int height,
                    int planes, const RunSettings& settings, const RunCallbacks& callbacks, const BandOptions& options);

// Filters `destination` (a copy of `source`) as runFilter does, in bands
// when the effect's rows are local and options.threads > 1.
RunOutcome runInBands(const PluginLibrary& plugin, const Planes& source, Planes& destination,
                      const RunSettings& settings, const RunCallbacks& callbacks, const BandOptions& options);

}  // namespace tessary::host
