// The browser front end: the page's canvas shows a world's scene state and feeds the person's
// touch, mouse and keys to it, with sound; the page going out of sight pauses the application.
// Nothing here names emscripten, WebGL or OpenAL, so the application can include it freely.
//
// The canvas fills the page's viewport (the shell page's layout); its drawing buffer is sized to
// the viewport in device pixels. Pointer positions are taken in CSS pixels from the viewport's
// top left and mapped onto the engine's 1080 x 1920 portrait screen.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/engine.h"

namespace engine::web {

struct PageOptions {
    bool mute = false;
    // Every frame is `step` seconds long, whatever the wall clock says (scripts, the bot), so that
    // a run repeats exactly; otherwise frames take the wall clock's time.
    bool fixedStep = false;
    double step = 1.0 / 60.0;
    // With fixedStep: run as many frames as fit in a part of each animation frame instead of one.
    bool fast = false;
    // With fast: exactly this many frames to a picture instead of as many as fit (0), so that
    // the frames drawn, and with them the screen's flourishes, are the same on every run.
    int steadyFrames = 0;
    // False while a script or the bot plays: the person's input does not reach the game.
    bool personInput = true;
    // What the ad cards' notes call the tier of an ad unit ("high", "medium", "low"), by unit id;
    // the player never sees it.
    std::map<std::string, std::string> adUnitTiers;
};

struct PageRunStats {
    std::uint64_t frames = 0;
    double firstFrameMs = 0;  // from the page's navigation start to the first frame drawn
    // The frames' game logic (the driver's steps and the world's frame) in all, and the median
    // and 99th percentile of a frame's: with `fast`, a batch of frames is timed as a whole and
    // stands in these as one frame of its average.
    double logicMedianMs = 0, logicP99Ms = 0, logicTotalMs = 0;
    // Each animation frame's work on the page's thread (its logic and its drawing calls), the
    // time from one animation frame to the next, and how many of those took over 25 ms (a frame
    // of 60 a second missed), the first frame's left out.
    double workMedianMs = 0, workP99Ms = 0;
    double intervalMedianMs = 0, intervalP99Ms = 0;
    std::uint64_t intervalsLong = 0;
};

class Page {
public:
    // Takes the canvas (#canvas) with a WebGL 2 context; open it before the first scene is
    // created. Null, with `error` set, when the page has no WebGL 2. Unless muted, the sound
    // output is opened and registered with the world's services at the person's first press or
    // key (a browser lets a page's sound start only then, and making it takes the page a while),
    // or, where no person plays, once the first frame is drawn.
    static std::unique_ptr<Page> open(World& world, const PageOptions& options, std::string& error);
    ~Page();
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;

    // The start's later steps, each short, so that each may be a task of the page's own with
    // the browser free between them; each is called again while it says there is more.
    enum class Progress { Done, More, Failed };
    // Starts the drawing. The first call asks the GL for the renderer's programs and returns:
    // the browser builds them away from the page, so whatever the page does next (reading the
    // model files) overlaps with that. Later calls take the programs, each waiting for one of
    // them unless the GL can say without waiting that it is done, then the font's texture.
    // Failed, with `error` set, when the renderer does not start. `run` finishes it at once if
    // it has not been done.
    Progress startRenderer(std::string& error);
    // Reads one more of the world's model files (no GL is needed for it), so that the first
    // frame does not read them all.
    Progress readModelFile();
    // Makes the model files' meshes, once the renderer has started, so that the first frame
    // does not (the GL takes them without the page waiting).
    void makeModelMeshes();
    // Runs frames on the page's animation frames: `step(delta)` runs one world frame of `delta`
    // seconds and returns false once the run has ended; then `ended` is called once, and the
    // page stays as it is. Returns at once; the page lives until it is closed. False, with
    // `error` set and nothing run, when the drawing does not start.
    bool run(std::function<bool(double delta)> step, std::function<void(const PageRunStats&)> ended,
             std::string& error);

    // The next frame drawn is kept, as a PNG data address, under this name in the page's
    // `shoeRunner.shots`, and what the ads layer shows in it in `shoeRunner.shotAds` (`lines`:
    // its notes, the tier and unit of each ad; `texts`: every text a player could read on them),
    // for the browser tests.
    void requestScreenshot(std::string name);
    // Where the last frame drew an object with its children (their visuals' boxes), in CSS
    // pixels from the viewport's top left, and the canvas's size in CSS pixels; none before the
    // first frame or when nothing of it was in front of the camera.
    struct Bounds {
        double x0, y0, x1, y1, width, height;
    };
    std::optional<Bounds> drawnBounds(const SceneObject& object) const;
    // While held on, frames run at 60 a second even with `fast`: a script that waits for
    // something outside the page (the page hidden by whoever drives the browser) waits in wall
    // time. Holds nest.
    void pace(bool on);
    // What the page notes of each drawn frame for the browser tests (`shoeRunner.frame`, while
    // `shoeRunner.noteFrames` is set) gets these JSON members too (`"name":value,...`, or none):
    // the application's own read-only view of its state.
    void noteAlso(std::function<std::string()> members);
    // How often the page has been hidden and shown since it opened.
    int timesHidden() const;
    bool hidden() const;

    struct Impl;

private:
    explicit Page(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine::web
