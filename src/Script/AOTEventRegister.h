#pragma once

// Subscribes the start-up layer's own handlers on AOTEventCenter. Main thread.
class AOTEventRegister {
public:
    AOTEventRegister() = delete;

    // Subscribes GameInitSucc under H2AMsg::GameInitSucc; the boot calls it once, after creating the
    // hot-update entry. Each further call adds the handler once more.
    static void Subscribe();

private:
    static void GameInitSucc();
};
