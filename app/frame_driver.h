// Who plays: a driver feeds input to the world around each frame and decides when the run ends.
// The same drivers run under the headless loop and under the window front end.
#pragma once

struct GameSetup;

class FrameDriver {
public:
    virtual ~FrameDriver() = default;
    // Once, after the world is set up and before the start scene is created.
    virtual void prepare(GameSetup& /*game*/) {}
    // Before each frame: set the input of the coming frame. False ends the run (no frame is run).
    virtual bool beforeFrame(GameSetup& game) = 0;
    // After each frame.
    virtual void afterFrame(GameSetup& /*game*/) {}
    // Once the front end has stopped running frames, whatever the reason (the driver's end, a
    // signal, the window closed): finish what the run writes. May follow the driver's own end.
    virtual void endRun(GameSetup& /*game*/) {}
    // The process exit status once the run has ended.
    virtual int exitCode() const { return 0; }
    // Scripts and the bot want the fixed frame step so that their runs repeat exactly; a window
    // running one of them should use engine::HeadlessClock as well.
    virtual bool wantsFixedStep() const { return true; }
    // A person at the window: the window feeds input and ends the run itself.
    virtual bool interactive() const { return false; }
};

// The driver of a person playing in the window: it never ends the run and feeds nothing.
class PlayerDriver : public FrameDriver {
public:
    bool beforeFrame(GameSetup&) override { return true; }
    bool wantsFixedStep() const override { return false; }
    bool interactive() const override { return true; }
};
