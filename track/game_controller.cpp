#include "track/game_controller.h"

#include "platform/math.h"
#include "run/game_manager.h"

engine::Handle<GameController> GameController::instance;

void GameController::onCreated() {
    // The played scene's level builder stays in charge while it lives: one made meanwhile belongs
    // to a scratch world (the content check of a reload builds the game's scenes there).
    if (!instance) instance = handle<GameController>();
}

void GameController::start() {
    auto& random = world().random();
    if (!mat.empty()) {
        const auto r = random.range(0, static_cast<std::int32_t>(mat.size()));
        world().sky().setMaterial(mat[static_cast<std::size_t>(r)]);
    }
    auto& store = world().store();
    moduleNum = store.getInt("module", 1);
    const std::int32_t level = GameManager::levelIn(world());
    // A negative level (only a hand-edited store holds one) keeps whatever was stored.
    if (level >= 0 && level <= 19) {
        moduleNum = 2;
        store.setInt("module", 2);
    } else if (level >= 20) {
        moduleNum = 3;
        store.setInt("module", 3);
    }
    generate_level();
}

void GameController::generate_level() {
    auto& w = world();
    const std::int32_t startZ = distance;
    distance = engine::wrapAdd(distance, increase);
    if (start_module)
        w.instantiate(start_module, {0, start_module.position.y, static_cast<float>(startZ)},
                      start_module.rotation);

    for (std::int32_t i = 0; i < moduleNum && !modules.empty(); ++i) {
        const auto b = static_cast<std::size_t>(
            w.random().range(0, static_cast<std::int32_t>(modules.size())));
        const engine::Template& t = modules[b];
        // An empty template uses up its turn but no distance, so the track gets shorter without a
        // gap.
        if (!t) continue;
        engine::Handle<engine::SceneObject> module =
            w.instantiate(t, {0, t.position.y, static_cast<float>(distance)}, t.rotation);
        engine::SceneObject* m = module.get();
        if (!m) continue;
        // Each piece takes its own slot and the module root takes none. With distance 0, increase
        // 50 and one module of two pieces, the start module lands at z 0, the pieces at 50 and
        // 100, and the end section at 150.
        for (std::size_t c = 0; c < m->childCount(); ++c) {
            engine::SceneObject* piece = m->child(c);
            const engine::Vec3 p = piece->position();
            piece->setPosition({p.x, p.y, static_cast<float>(distance)});
            distance = engine::wrapAdd(distance, increase);
        }
    }

    if (engine::SceneObject* end = EndSection.get()) {
        const engine::Vec3 p = end->position();
        end->setPosition({p.x, p.y, static_cast<float>(distance)});
    }
}
