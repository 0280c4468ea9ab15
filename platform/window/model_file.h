// Reading the models' glTF 2.0 files (binary .glb) into ModelAssets, with tinygltf.
//
// What a file holds (docs/models.md says it for artists): a scene of named nodes, each with a
// translation, rotation and scale (or a matrix without shear), meshes of triangles with
// positions and normals, one material per colour (baseColorFactor, emissiveFactor where it
// glows, doubleSided). The game's axes are left-handed (x right, y up, z forward) and glTF's
// right-handed: x is mirrored on the way in and out. The model's own settings (its size, how
// it fits a size, its shadow, flourish and reach) are the scene's extras, a tinted material's
// rule its material's extras, a repeated node's its node's extras.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/model.h"

namespace engine::window {

// Reads one .glb file; on failure returns false with `error` naming the file and what is wrong.
// Meshes the set already holds (the same vertices and triangles) are shared, not copied.
bool readModelFile(const std::string& path, const std::string& name, ModelSet& set,
                   ModelAsset& asset, std::string& error);

// The same from a file's bytes in memory; `label` names it in the error.
bool readModelBytes(const unsigned char* bytes, std::size_t size, const std::string& label,
                    ModelSet& set, ModelAsset& asset, std::string& error);

// Every NAME.glb in `folders` (the first folder holding a name wins), read from the disk now: a
// file that cannot be read is left out and named in the set's errors.
std::shared_ptr<const ModelSet> readModelFolders(const std::vector<std::string>& folders);

// The same, read once per process: later calls with the same folders return the same set.
std::shared_ptr<const ModelSet> loadModelFolders(const std::vector<std::string>& folders);

// Reads the folders' files as loadModelFolders does, a few at a time, for a start that must not
// hold its thread long (the browser's page): once the last is read, loadModelFolders(folders)
// gives the set read here without reading anything. Nothing is read where the folders have been
// loaded already.
class ModelFolderReading {
public:
    explicit ModelFolderReading(std::vector<std::string> folders);
    // Reads up to `count` more files; false once every file has been read.
    bool step(std::size_t count);
    std::size_t files() const { return files_.size(); }

private:
    std::vector<std::string> folders_;
    std::vector<std::filesystem::path> files_;
    std::size_t next_ = 0;
    std::shared_ptr<ModelSet> set_;
};

}  // namespace engine::window
