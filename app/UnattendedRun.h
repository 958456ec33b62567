#pragma once

#include <cstdio>

#include "app/ExitCode.h"

// The player when nobody is at a terminal to answer its dialogs. A task of the engine looks once per
// frame: when a dialog opens, one line on `errors` says that nobody can answer it and how to (run the
// player in a terminal), and the player waits on; when the launcher's boot ends before the hand-over, one
// line names the reason and the player quits (Application::Quit) with ExitCode::BootEndedEarly; when the
// boot finishes without an entry component, one line says so and the player runs on (the boot's later
// work still goes on, and signals end the player as always). Main
// thread; start it after the first scene has loaded. `errors` must outlive the frame loop.
class UnattendedRun {
public:
    explicit UnattendedRun(std::FILE* errors);
    UnattendedRun(const UnattendedRun&) = delete;
    UnattendedRun& operator=(const UnattendedRun&) = delete;

    // Quit until the boot has ended early.
    ExitCode Outcome() const { return _outcome; }

private:
    ExitCode _outcome = ExitCode::Quit;
};
