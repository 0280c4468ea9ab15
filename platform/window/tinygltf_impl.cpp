// tinygltf's implementation for the browser build, which has no system library to link (the
// build leaves out its image code: the models carry no images).
#define TINYGLTF_IMPLEMENTATION
#include <tiny_gltf.h>
