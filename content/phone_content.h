// What the two phone-evolution scenes ("PhoneEvolution", "PhoneChase") share: the game-play
// screen, the camera, the floor, the time-unit doors, the breakable walls and barrels, the devil,
// the phone models of every era and their racks, and the companions beside the track.
//
// Objects are named after the fields that hold them, arrays as F[i] (`TPhones[1]`,
// `WallObstacle[0]`), so that scripts reach them by name.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/game_config.h"
#include "content/game_content.h"
#include "content/phone_models.h"
#include "content/scene_binder.h"
#include "platform/components.h"
#include "platform/engine.h"
#include "run/operation_type.h"
#include "track/phone_runners.h"

class CanvasManager;

namespace content {

engine::SceneObject& sceneNode(engine::World& world, engine::SceneObject* parent,
                               const std::string& name, engine::Vec3 local = {});
void look(engine::SceneObject& o, engine::Shape shape, engine::Vec3 size, engine::Color color);
// A look drawn by the named model (content/models.h, phone_models.h), `standIn` where there is
// none.
void model(engine::SceneObject& o, const std::string& name, engine::Shape standIn,
           engine::Vec3 size, engine::Color color);
engine::BoxCollider& triggerBox(engine::SceneObject& o, engine::Vec3 size,
                                engine::Vec3 center = {});

// The process-wide components a level scene brings along (a copy that meets a survivor removes
// itself): the progress keeper first, then the sound player.
void addKeepers(engine::World& world, const GameConfig& config);

// The game-play screen of a variant: the heads-up display with the year, the start panel whose
// full-screen `start` button runs `onStart`, the win panel (the prefab win_panel_phone: next) and
// the lose panel, the prefab `losePanel` (retry, the skip offer and, in the one with it, revive).
// The top bar and the loading screen are the game-play screen's prefabs (top_bar, loading_screen).
// The panels' buttons name their actions: the scene binds them (bindPhoneScreenActions, and
// "Revive" where its lose panel has one) before it builds.
CanvasManager& buildPhoneCanvas(const SceneBinder& binder, engine::World& world,
                                const std::string& hint, std::function<void()> onStart,
                                std::string_view losePanel);
// Binds the phone screen's actions that act on the canvas's CanvasManager: "btn_next",
// "btn_retry" and "RewardedAd".
void bindPhoneScreenActions(SceneBinder& binder);

// What a variant's run has reached, for the heads-up display and the win panel: how far it is
// along its track (0 ... 1), and the year it carries with the era of that year's phone (0 ... 16),
// unset while the year counts down at the finish (the panel keeps the year the run reached).
struct PhoneRunState {
    float progress = 0;
    std::optional<std::int32_t> year;
    std::size_t era = 0;
};
// Adds the progress bar to the display and to the win panel the reward it paid (the coins the win
// added to the balance) under the phone and the year the run reached.
// The phone shown is drawn as `looks` says its era looks.
void addPhoneRunSummary(CanvasManager& screen, std::function<PhoneRunState()> state,
                        std::shared_ptr<const PhoneLooks> looks);
// The era of the phone a runner carrying `year` has reached: the newest the racks show for it.
std::size_t phoneEraOf(std::int32_t year);

// The follow camera's (prefab "phone_camera"): keeps the track readable one row at a time. The
// labels of the runner's next pair of doors and of the walls, barrels and devils up to the pair
// after it show; those further on fade out before that pair, and a label goes as soon as the
// runner has passed it. The getaway car's label is left alone; it is the target the whole run.
class RowLabels : public engine::Component {
public:
    float runnerAhead = 1;  // where the runner is, ahead of the camera along the track
    float rowSpacing = 1;

    void start() override;
    void lateUpdate() override;

private:
    struct Label {
        engine::Handle<engine::Text3D> text;
        float alpha;
        bool door;
    };
    std::vector<Label> labels_;
};

// The ground under the track from z0 to z1, laid out as `looks` says in its theme `theme`: the
// sky, the road, the verges and the scenery along both sides.
void buildPhoneGround(engine::World& world, float z0, float z1, const PhoneLooks& looks,
                      std::string_view theme);

// A gate door: its trigger (the tag and the OperationType record) with a tinted panel and its
// label, "+336 DAYS", "-47 WEEKS", "x2", "/0" ...
OperationType& gateDoor(engine::SceneObject& parent, const std::string& name, float x,
                        const std::string& tag, type_operation type, std::int32_t number);
// The label a door shows.
std::string doorLabel(const std::string& tag, type_operation type, std::int32_t number);
// The unit's tag: "days", "weeks", "months", "years".
const char* unitTag(TimeUnit unit);

// Instances of the phone prefabs a row generator places, each a root named `name`: a wall across
// [x0, x1] at z that breaks into bricks ("phone_wall", its bricks "phone_wall_brick" tiled from
// its width), a barrel that breaks into staves ("phone_barrel"), a devil ("phone_devil").
engine::SceneObject& breakableWall(const SceneBinder& binder, engine::World& world,
                                   const std::string& name, float x0, float x1, float z);
engine::SceneObject& breakableBarrel(const SceneBinder& binder, engine::World& world,
                                     const std::string& name, float x, float z);
engine::SceneObject& devil(const SceneBinder& binder, engine::World& world, const std::string& name,
                           float x, float z);

// Lays a rack out as a showcase (prefab "phone_rack"): the newest phone that is on stands big in
// the middle on its plinth, the earlier ones that are on stand small either side of it on two
// tiers, the most recent nearest. Only the phones' places and sizes change, never which are on.
class RackShowcase : public engine::Component {
public:
    float heroHeight = 2.6f, heroWidth = 2.6f;      // the newest phone fits in this
    float smallHeight = 1.15f, smallWidth = 0.68f;  // the earlier ones in this
    float plinth = 0.3f;                            // the top of the newest one's plinth
    float tier = 1.25f, tierDepth = 0.35f;          // how high and how far back each tier stands
    float standTop = 0.1f;                          // the lower tier's top
    float firstSlot = 1.75f, slotSpacing = 0.75f;   // across, from the middle
    std::shared_ptr<const PhoneLooks> looks;        // the phones' bodies by era

    void lateUpdate() override;

private:
    std::optional<std::size_t> laidOutFor_;
};

// A rack of 17 phones (prefab "phone_rack") as child `name` of `parent`, child k the phone of era
// k as `looks` says it looks; only child 0 (1980) shows at first. Its stand is trimmed in `trim`.
engine::SceneObject& phoneRack(const SceneBinder& binder, engine::SceneObject& parent,
                               const std::string& name, engine::Color trim,
                               std::shared_ptr<const PhoneLooks> looks);

}  // namespace content

namespace content {

// "PhoneEvolution" (build index 3): the Evolution runner on its path (phone_evolution_scene.cpp).
engine::SceneInfo phoneEvolutionScene(std::shared_ptr<const GameConfig> config,
                                      std::shared_ptr<const GameContent> content);
// "PhoneChase" (build index 4): the shooting Player runner and its car (phone_chase_scene.cpp).
engine::SceneInfo phoneChaseScene(std::shared_ptr<const GameConfig> config,
                                  std::shared_ptr<const GameContent> content);

}  // namespace content
