# Sourced by the run and test scripts: where the GPU library and the private lavapipe live.
VELMORA_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export VELMORA_GPU_LIB="$VELMORA_ROOT/deps/node_modules/bun-webgpu-linux-x64/libwebgpu_wrapper.so"
export VELMORA_LVP_DIR="$VELMORA_ROOT/.deps/mesa/root/usr/lib/x86_64-linux-gnu"
export VK_ICD_FILENAMES="$VELMORA_ROOT/.deps/mesa/lvp_icd.json"
# lavapipe 25 needs the newer libdrm unpacked beside it.
export LD_LIBRARY_PATH="$VELMORA_LVP_DIR${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
