// The models of the phone-evolution scenes, files in content/models/ like the game's others
// (models.h): the phone of every era, the getaway car, the pistol and its bullet, a bundle of
// money, the companion who crawls, and the scenery of the towns and deserts they run through;
// and the table of their looks (content/tables/phone_looks.toml) the scenes and the model
// exporter read: the phones' eras and the ground's themes and layout.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math.h"
#include "platform/model.h"
#include "platform/services.h"

namespace content {

inline constexpr std::size_t kPhoneEras = 17;

// How era k's phone looks: body (world units), colour, its screen as fractions of the face and
// how high its centre sits, keypad, antenna length (0: none) and camera lenses. The scenes size
// and colour the phones by it; the files were made from it.
struct PhoneLook {
    engine::Vec3 body;
    engine::Color color;
    float screenW = 0, screenH = 0, screenY = 0;
    engine::Color screen;
    bool keypad = false;
    float antenna = 0;
    int lenses = 0;
};

// A range [lo, hi] the ground's layout draws from.
struct PhoneSpan {
    float lo = 0, hi = 0;
};

// A theme of the phone runners' ground: the sky, the road, the verges and the lane markings, and
// the scenery's models with the tints they take in turn.
struct PhoneGroundTheme {
    engine::Material sky;
    engine::Color road, verge, marks;
    std::string postModel, nearModel, farModel;
    engine::Color post;
    std::vector<engine::Color> nearTints, farTints;  // one or more each
    std::uint32_t seed = 1;                          // of the scenery's own sequence
};

// How the ground is laid out (the scene's phone_ground lays it from z0 to z1).
struct PhoneGroundLayout {
    float halfWidth = 15, piece = 20;
    struct {
        float y, height, margin;
    } road{};
    struct {
        float y, height, width, gap;
    } verge{};
    struct {
        float x, y, every;
        engine::Vec3 size;
    } marks{};
    PhoneSpan turn;
    struct {
        float out, every, stagger, beyond;
        engine::Vec3 size;
    } posts{};
    struct {
        PhoneSpan start, every, out, height;
        float width, beyond;
    } nearRow{};
    struct {
        PhoneSpan start, every;
        float edge;
        PhoneSpan out, width, height, depth;
        float beyond;
    } farRow{};
};

// The looks the phone scenes build from, read from a content folder's tables/phone_looks.toml.
struct PhoneLooks {
    std::string file;  // as errors name it
    std::array<PhoneLook, kPhoneEras> eras{};
    PhoneGroundLayout ground;
    std::map<std::string, PhoneGroundTheme, std::less<>> themes;

    const PhoneLook& era(std::size_t k) const { return eras[std::min(k, kPhoneEras - 1)]; }
    // Throws ContentError naming the themes there are.
    const PhoneGroundTheme& theme(std::string_view name) const;
};
// The table of `contentFolder`, read when first asked and again once the file has changed; throws
// ContentError ("FILE:LINE: key 'eras[3].body': expected ...") when it does not read.
std::shared_ptr<const PhoneLooks> phoneLooks(const std::filesystem::path& contentFolder);
// Reads the table from text (tests): `file` names it in errors.
std::shared_ptr<const PhoneLooks> readPhoneLooks(std::string_view text, const std::string& file);

// "phone_0" ... "phone_16": the screen on the side toward -z, which the game's camera sees.
std::string phoneModelName(std::size_t era);
// The same phone shown on a panel, its screen toward +z, the side a panel's view looks at.
std::string phoneShowcaseModelName(std::size_t era);

// Adds the animation of this file's models to `library`.
void addPhoneModels(engine::ModelLibrary& library);

}  // namespace content
