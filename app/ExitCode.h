#pragma once

// The player's exit codes, as --help lists them.
enum class ExitCode : int {
    // Asked to quit: Application::Quit, SIGINT or SIGTERM, or the end of the terminal's input.
    Quit = 0,
    // It could not start: unusable settings or packaged resources.
    StartFailed = 1,
    // The command line is not understood.
    UsageError = 2,
    // Without a terminal: the boot ended before the hand-over.
    BootEndedEarly = 3,
};
