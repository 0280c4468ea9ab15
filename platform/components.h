// Built-in components: physics bodies and triggers, animation controllers, audio sources, UI and
// 3D text, images, sprites, buttons, the camera and the path follower. They hold the state that a
// renderer draws and a test reads.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine.h"

namespace engine {

// ---------------------------------------------------------------------------------------------
// Physics, no more than the game uses. Bodies move in fixed steps; triggers report the start of an
// overlap once, to the components of both objects.
class Rigidbody : public Component {
public:
    Vec3 velocity{};
    bool useGravity = false;  // applies only to dynamic bodies
    float mass = 1;
    void addImpulse(Vec3 worldImpulse);  // velocity += impulse / mass (dynamic bodies only)
    // Kinematic bodies are not moved by velocity or gravity. A body is dynamic when made.
    bool isKinematic() const { return kinematic_; }
    void setKinematic(bool kinematic);
    void setDynamic(bool dynamic) { setKinematic(!dynamic); }
    static constexpr float gravity = -9.81f;
    // How far the last physics step moved the body (zero when it was not moved), for drawing it
    // between steps.
    Vec3 lastStepMotion() const { return lastStepMotion_; }

private:
    friend class World;
    bool kinematic_ = false;
    Vec3 lastStepMotion_{};
};

// A collider's shape is set through its setters, which tell the world's physics: a collider that
// rides no body is kept from step to step and looked at again only when something it is built
// from has changed (World::PhysicsState).
class Collider : public Component {
public:
    bool isTrigger = true;
    Vec3 center() const { return center_; }  // in the object's local frame
    void setCenter(Vec3 center);

protected:
    void shapeChanged();

private:
    friend class World;
    Vec3 center_{};
    std::uint32_t trackedAt_ = ~std::uint32_t{0};  // its index in the world's physics state
};

class BoxCollider : public Collider {
public:
    Vec3 size() const { return size_; }
    void setSize(Vec3 size);

private:
    Vec3 size_{1, 1, 1};
};

class SphereCollider : public Collider {
public:
    float radius() const { return radius_; }
    void setRadius(float radius);

private:
    float radius_ = 0.5f;
};

class CapsuleCollider : public Collider {
public:
    float radius() const { return radius_; }
    void setRadius(float radius);
    float height() const { return height_; }
    void setHeight(float height);

private:
    float radius_ = 0.5f;
    float height_ = 2;
};

// ---------------------------------------------------------------------------------------------
// An animation controller. The game fires triggers, plays states, sets booleans and switches the
// controller on; an optional motion plays while it is on.
// The controller's booleans: a handful of names, set and read every frame by the game and the
// model's pose. A flat table searched by view, so that a lookup by a literal builds no string;
// `index` gives a name's slot once, and `at(index)` reads it without a search.
class AnimatorBools {
public:
    using Entry = std::pair<std::string, bool>;
    using const_iterator = std::vector<Entry>::const_iterator;
    const_iterator find(std::string_view name) const {
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if (it->first == name) return it;
        return entries_.end();
    }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }
    std::size_t size() const { return entries_.size(); }
    // The value of a name that was set (std::out_of_range for one never set).
    bool at(std::string_view name) const {
        const auto it = find(name);
        if (it == entries_.end()) throw std::out_of_range("animator bool never set");
        return it->second;
    }
    // The slot of a name, made (false) on first use; slots are never removed or moved.
    std::size_t index(std::string_view name) {
        const auto it = find(name);
        if (it != entries_.end()) return static_cast<std::size_t>(it - entries_.begin());
        entries_.emplace_back(std::string(name), false);
        return entries_.size() - 1;
    }
    bool& operator[](std::string_view name) { return entries_[index(name)].second; }
    bool& at(std::size_t slot) { return entries_.at(slot).second; }
    bool at(std::size_t slot) const { return entries_.at(slot).second; }

private:
    std::vector<Entry> entries_;
};

class Animator : public Component {
public:
    void setTrigger(const std::string& name) { triggers.push_back(name); }
    void play(const std::string& stateName) {
        state = stateName;
        ++playCount;
    }
    void setBool(std::string_view name, bool value) { bools[name] = value; }

    std::vector<std::string> triggers;  // fired so far, in order
    std::string state;                  // last state played
    int playCount = 0;
    AnimatorBools bools;
    // Runs every frame while the controller is enabled, with the seconds since it was enabled.
    std::function<void(SceneObject&, float seconds)> motion;

    void onEnable() override { elapsed_ = 0; }
    void update() override;

private:
    float elapsed_ = 0;
};

// ---------------------------------------------------------------------------------------------
struct AudioClip {
    std::string name;
    int sampleRate = 22050;
    std::vector<float> samples;  // mono, -1 ... 1
};

// Where audio goes: the window plays it, headless runs only record it. A muted output takes
// every clip and plays none of them (what sounds already is cut short).
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    virtual void play(const AudioClip& clip, float volume, float pitch) = 0;
    virtual void setMuted(bool muted) { muted_ = muted; }
    bool muted() const { return muted_; }

protected:
    bool muted_ = false;
};

class AudioSource : public Component {
public:
    std::shared_ptr<const AudioClip> clip;
    float volume = 1;
    float pitch = 1;
    bool playOnAwake = true;

    struct Play {
        std::string clip;
        float volume;
        float pitch;
        std::uint64_t frame;
    };
    void play();
    std::vector<Play> plays;  // every play, in order

    void onCreated() override;
};

// A presentation hint, as UiText::effect is: a front end plays its feedback sound `cue` ("win",
// "lose", "filed" ...) when this object comes into view while its scene is being played. What
// is in view once the scene has started is its first look and sounds nothing. Headless runs
// ignore it.
class SoundCue : public Component {
public:
    std::string cue;
};

// ---------------------------------------------------------------------------------------------
// UI and 3D text.
class UiText : public Component {
public:
    std::string text;
    Color color{1, 1, 1, 1};
    float fontSize = 48;  // pixels on a 1080 x 1920 screen
    // How a front end shows a change of the number in the text: "pop" (the label pops and the
    // difference floats off it), "coins" (the label pops and coins fly into it when it grows);
    // empty: no flourish.
    std::string effect;
    // The number the player reads all the time (the carried total): nothing is drawn over it.
    // World labels fade out as they near it, its flourishes float clear of it, and ads keep off
    // it as they keep off titles and buttons.
    bool keepClear = false;
};

// A text label that may carry markup; `text` is what was set.
class RichText : public UiText {};

// A label in the 3D world over its object.
class Text3D : public Component {
public:
    std::string text;
    Color color{1, 1, 1, 1};
    bool autoSize = false;
    float fontSize = 1;  // world units
};

// A UI image showing a sprite (by name) with a tint.
class Image : public Component {
public:
    std::string sprite;
    Color color{1, 1, 1, 1};
    float fill = 1;  // how much of a bar sprite is filled, 0 ... 1
};

// A sprite in the 3D world, tinted.
class SpriteRenderer : public Component {
public:
    std::string sprite;
    Color color{1, 1, 1, 1};
};

// A mesh's material in the 3D world (the visual's colour comes from it when set).
class MeshRenderer : public Component {
public:
    Material material;
};

// A pressable UI element; `onClick` is bound when the scene is authored.
class Button : public Component {
public:
    std::function<void()> onClick;
    std::string label;
    bool interactable = true;
    // Press as a player would: only while active, enabled and interactable. False otherwise.
    bool press();
};

class Camera : public Component {
public:
    float fieldOfViewDegrees = 60;  // vertical
    // The least horizontal field of view at any aspect (0: none). On a screen too narrow for it
    // at `fieldOfViewDegrees`, the vertical field widens until it fits, so that what the scene
    // frames across stays in the picture from a square screen to the tallest phone.
    float minHorizontalFieldOfViewDegrees = 0;
    float nearPlane = 0.3f;
    float farPlane = 500;

    // The vertical field of view on a screen of this aspect (width / height), 1 to 170 degrees.
    float verticalFieldOfView(float aspect) const;
    // Half the width it sees at `depth` along the view, the least on any screen (0 without a
    // least horizontal field of view).
    float leastHalfWidthAt(float depth) const;
};

// ---------------------------------------------------------------------------------------------
// Moves its object along an authored path (world points) at `speed`, while enabled and `follow`.
// `offset` shifts the object sideways (x, to the path's right) and up (y) from the path. While
// it stands still (speed 0, the offset unchanged since it last placed the object) it leaves the
// object alone, so that other code may move the object meanwhile.
class PathFollower : public Component {
public:
    std::vector<Vec3> path;
    float speed = 5;
    bool follow = true;
    Vec2 offset{};
    float distanceTravelled = 0;
    bool loop = false;

    void update() override;
    // Position and forward direction at a distance along the path (clamped or looped).
    Vec3 pointAt(float distance) const;
    Vec3 directionAt(float distance) const;
    float length() const;

private:
    bool placed_ = false;
    Vec2 placedOffset_{};
};

}  // namespace engine
