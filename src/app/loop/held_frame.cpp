/*
 * Two looks are equal when all four clear channels and the layers flag match exactly.
 */
#include "app/loop/held_frame.hpp"

namespace velmora {

bool operator==(const FrameLook& a, const FrameLook& b) {
  return a.clear.r == b.clear.r && a.clear.g == b.clear.g && a.clear.b == b.clear.b &&
         a.clear.a == b.clear.a && a.layers == b.layers;
}

}  // namespace velmora
