/*
 * Serves a run's source and destination rows straight from two in-memory Planes images; the
 * `bottom` argument goes unused because every row already lies in one contiguous buffer.
 */
#include "hosts/common/row_server.h"

namespace tessary::host {

PlanesServer::PlanesServer(const Planes& source, Planes& destination)
    : RowServer(source.width, source.height, source.planes), source_(source), destination_(destination) {}

const std::uint8_t* PlanesServer::sourceRows(int top, int, std::int32_t& rowBytes) {
  rowBytes = static_cast<std::int32_t>(source_.rowBytes());
  return source_.row(top);
}

std::uint8_t* PlanesServer::destinationRows(int top, int, std::int32_t& rowBytes) {
  rowBytes = static_cast<std::int32_t>(destination_.rowBytes());
  return destination_.row(top);
}

}  // namespace tessary::host
