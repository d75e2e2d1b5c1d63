#pragma once
// A colour as four floats, 1 being full intensity: lights and materials are given this way.
namespace plat {

struct ColourValue {
  float r = 0, g = 0, b = 0, a = 0;
  bool operator==(const ColourValue&) const = default;
};

}  // namespace plat
