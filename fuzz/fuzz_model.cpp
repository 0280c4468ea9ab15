// The model reader on arbitrary bytes: a file from an artist's editor, or a damaged one, is read
// or refused with an error, and what is read can be posed, fitted and tinted.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/model.h"
#include "platform/window/model_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::ModelSet set;
    engine::ModelAsset asset;
    std::string error;
    if (!engine::window::readModelBytes(data, size, "fuzz.glb", set, asset, error)) {
        if (error.empty()) __builtin_trap();  // a refusal always says why
        return 0;
    }
    std::vector<engine::NodePose> poses;
    engine::restPoses(asset, poses);
    for (const engine::Vec3 size :
         {engine::Vec3{1, 1, 1}, engine::Vec3{40, 0.5f, 1e9f}, engine::Vec3{0, -3, 2}}) {
        engine::ModelOutput out;
        engine::flattenModel(asset, poses, size, {0.3f, 2.0f, -1.0f, 0.5f}, out);
        for (const engine::ModelPart& p : out.parts)
            if (!p.mesh) __builtin_trap();
    }
    return 0;
}
