// A component that writes every engine moment it hears as "Name.moment" into a shared log.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/components.h"
#include "platform/engine.h"

namespace enginetest {

using Log = std::vector<std::string>;

class Recorder : public engine::Component {
public:
    Recorder(Log& log, std::string name, bool perFrame = true)
        : log_(log), name_(std::move(name)), perFrame_(perFrame) {}

    void onCreated() override { put("created"); }
    void onEnable() override { put("enable"); }
    void start() override {
        put("start");
        if (atStart) atStart(*this);
    }
    void fixedUpdate() override {
        if (perFrame_) put("fixed");
    }
    void onTriggerEnter(engine::SceneObject& other) override { put("trigger:" + other.name()); }
    void update() override {
        if (perFrame_) put("update");
        if (atUpdate) {
            auto once = std::move(atUpdate);
            atUpdate = nullptr;
            once(*this);
        }
    }
    void lateUpdate() override {
        if (perFrame_) put("late");
    }
    void onDisable() override { put("disable"); }
    void onApplicationPause(bool paused) override { put(paused ? "pause" : "resume"); }
    void onDestroy() override { put("destroy"); }

    void put(const std::string& moment) { log_.push_back(name_ + "." + moment); }

    std::function<void(Recorder&)> atStart;
    std::function<void(Recorder&)> atUpdate;  // runs once, at the next update

private:
    Log& log_;
    std::string name_;
    bool perFrame_;
};

// Writes a line when destroyed: shows that a coroutine frame (and its locals) was freed.
struct Farewell {
    Log* log;
    std::string line;
    ~Farewell() { log->push_back(line); }
};

}  // namespace enginetest
