// The models of the phone-evolution scenes, files in content/models/ like the game's others
// (models.h): the phone of every era, the getaway car, the pistol and its bullet, a bundle of
// money, the companion who crawls, and the scenery of the towns and deserts they run through.
#pragma once

#include <cstddef>
#include <string>

#include "platform/math.h"
#include "platform/model.h"

namespace content {

inline constexpr std::size_t kPhoneEras = 17;

// How era k's phone looks: body (world units), colour, its screen as fractions of the face and
// how high its centre sits, keypad, antenna length (0: none) and camera lenses. The scenes size
// and colour the phones by it; the files were made from it.
struct PhoneLook {
    engine::Vec3 body;
    engine::Color color;
    float screenW, screenH, screenY;
    engine::Color screen;
    bool keypad;
    float antenna;
    int lenses;
};
const PhoneLook& phoneLook(std::size_t era);

// "phone_0" ... "phone_16": the screen on the side toward -z, which the game's camera sees.
std::string phoneModelName(std::size_t era);
// The same phone shown on a panel, its screen toward +z, the side a panel's view looks at.
std::string phoneShowcaseModelName(std::size_t era);

// Adds the animation of this file's models to `library`.
void addPhoneModels(engine::ModelLibrary& library);

}  // namespace content
