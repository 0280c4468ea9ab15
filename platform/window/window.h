// The desktop front end: a window that shows a world's scene state and feeds a person's mouse,
// touch and keys to it, with sound. Nothing here names SDL, GL or ImGui, so the application can
// include it freely; the game rooms never do.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace engine {

struct Screenshot {
    std::uint64_t frame = 0;  // 1-based number of the world frame to capture
    std::string path;         // PNG; a text file PATH.txt beside it lists what the frame showed
};

struct WindowOptions {
    int width = 540;
    int height = 960;
    std::string title = "Shoe Runner";
    bool mute = false;  // this run only; the player's own choice is kept in the store
    // Every frame is `fixedStep` seconds long, whatever the wall clock says, so that a run repeats
    // exactly; otherwise frames take the wall clock's time.
    bool fixedStep = false;
    double step = 1.0 / 60.0;
    // Frames run as fast as they can (screenshots); otherwise they are paced to maxFps.
    bool unpaced = false;
    int maxFps = 60;
    // False while a script or the bot plays: the person's mouse, keys and window focus then do not
    // reach the game, so that the run stays the one the script describes.
    bool personInput = true;
    std::vector<Screenshot> screenshots;  // the run ends after the last one
    bool frameStats = false;              // print frame-time statistics when the run ends
    // When set, what every frame showed (as the notes beside a screenshot) is written to this
    // file, one block a frame, each starting with its "frame N" line.
    std::string notesLog;
    // The 3D scene is drawn at this fraction of the window's resolution and stretched over it;
    // the screen's text and panels are always drawn at full resolution.
    // 0: the window chooses (full resolution on a graphics card, less on a software renderer).
    float sceneScale = 0;
    // What the ad cards call the tier of an ad unit ("high", "medium", "low"), by unit id.
    std::map<std::string, std::string> adUnitTiers;
    // A developer overlay drawn with Dear ImGui over everything (the ads inspector) while it is
    // switched on: F1 switches it, and so does the small "DEV" button in the bottom-left corner
    // that `developerButton` adds. Presses on the overlay do not reach the game.
    std::function<void()> developerOverlay;
    bool developerButton = false;
    bool developerOverlayShown = false;  // at the start
    // Called between frames when the person presses F5 (only while personInput is on); without
    // it F5 does nothing.
    std::function<void()> reloadKey;
};

struct WindowRunResult {
    enum class End { Closed, StepperDone, ScreenshotsDone, Error };
    End end = End::Closed;
    std::string error;               // set with End::Error
    std::uint64_t frames = 0;        // world frames run
    std::vector<std::string> saved;  // screenshots written
};

// Statistics of frame times in milliseconds.
struct FrameTimeStats {
    std::size_t frames = 0;
    double median = 0, p99 = 0, max = 0;
};
FrameTimeStats frameTimeStats(std::vector<double> millis);

// True when a window with an OpenGL 3.3 core context can be opened here.
bool windowAvailable();

class Window {
public:
    // Opens the window and, unless muted (--mute, or the player's choice kept in the world's
    // store), registers its sound output with the world's services (engine::AudioOutput), so
    // open it before the first scene is created; a run that starts muted opens its sound when
    // the player unmutes. Null, with `error` set, when no window can be opened.
    static std::unique_ptr<Window> open(World& world, const WindowOptions& options,
                                        std::string& error);
    ~Window();  // takes the sound output back out of the world's services
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Runs frames until the window is closed, `step` returns false or the last screenshot is
    // saved. `step(delta)` runs one world frame of `delta` seconds (with whatever drives it).
    WindowRunResult run(const std::function<bool(double delta)>& step);
    // Saves the next frame drawn (during run) as this PNG, with its notes beside it.
    void requestScreenshot(std::string path);
    // The player's mute as the speaker in the corner shows it: --mute, or the choice kept in the
    // world's store ("sound_muted"), or the speaker pressed since.
    bool soundMuted() const;
    // A developer's notice drawn over everything, ads included, from the next frame on (and
    // noted beside screenshots as "notice TEXT"); empty clears it.
    void setNotice(std::string text);
    // Where the last frame drew an object with its children (their visuals' boxes), in the
    // drawable's pixels from its top left, and that picture's size; none before the first frame
    // or when nothing of it was in front of the camera.
    struct Bounds {
        float x0, y0, x1, y1;
        int width, height;
    };
    std::optional<Bounds> drawnBounds(const SceneObject& object) const;

    struct Impl;

private:
    explicit Window(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
