// Where a run's rows come from and where the plug-in's rows go: whole images
// in memory, or a store that keeps only part of a large image in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tessary::host {

// An image of one (grey) or three (RGB) interleaved 8-bit planes.
struct Planes {
  int width = 0, height = 0, planes = 1;
  std::vector<std::uint8_t> pixels;

  Planes() = default;
  Planes(int w, int h, int p) : width(w), height(h), planes(p), pixels(static_cast<std::size_t>(w) * h * p) {}
  std::size_t rowBytes() const { return static_cast<std::size_t>(width) * planes; }
  std::uint8_t* row(int y) { return pixels.data() + y * rowBytes(); }
  const std::uint8_t* row(int y) const { return pixels.data() + y * rowBytes(); }
};

class RowServer {
 public:
  RowServer(int width, int height, int planes) : width(width), height(height), planes(planes) {}
  virtual ~RowServer() = default;
  RowServer(const RowServer&) = delete;
  RowServer& operator=(const RowServer&) = delete;

  // Rows top ... bottom - 1 of the source, whole width with every plane,
  // `rowBytes` apart, valid until the next call; null when they cannot be
  // had (failure() says why).
  virtual const std::uint8_t* sourceRows(int top, int bottom, std::int32_t& rowBytes) = 0;
  // The same for the destination, whose rows the plug-in changes.
  virtual std::uint8_t* destinationRows(int top, int bottom, std::int32_t& rowBytes) = 0;
  // Called once the plug-in has had the destination rows: keeps what it
  // wrote into them; false on failure.
  virtual bool keepDestinationRows() { return true; }
  virtual std::string failure() const { return ""; }

  const int width, height, planes;
};

// Both images whole in memory: rows are served where they lie.
class PlanesServer : public RowServer {
 public:
  PlanesServer(const Planes& source, Planes& destination);
  const std::uint8_t* sourceRows(int top, int bottom, std::int32_t& rowBytes) override;
  std::uint8_t* destinationRows(int top, int bottom, std::int32_t& rowBytes) override;

 private:
  const Planes& source_;
  Planes& destination_;
};

}  // namespace tessary::host
