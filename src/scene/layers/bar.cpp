/*
 * Packs a bar into its instance record: the model matrix of translating to position and then
 * scaling, copied in glm's column order, plus the colour.
 */
#include "scene/layers/bar.hpp"

#include <glm/ext/matrix_transform.hpp>
#include <glm/mat4x4.hpp>

namespace velmora {

BarInstance Bar::to_instance() const {
  const glm::mat4 model = glm::scale(glm::translate(glm::mat4(1.0f), position), scale);
  BarInstance instance{};
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r)
      instance.model[c][r] = model[c][r];
  }
  instance.color = {color.r, color.g, color.b, color.a};
  return instance;
}

}  // namespace velmora
