// player: the application. Reads its run-time settings, registers the start-up layer's types, loads the
// first scene and runs the frame loop on the real clock until asked to quit (Application::Quit, SIGINT or
// SIGTERM, or the end of standard input when a person answers dialogs in the terminal); then waits for the
// start-up layer's worker threads and exits with its ExitCode. Without a terminal it never waits silently
// (UnattendedRun). It exports its platform and start-up code whole, for the
// hot-update module it loads.

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <thread>

#include "SDKFramework/Aot/Android/AndroidTypes.h"
#include "SDKFramework/Aot/Core/CoreTypes.h"
#include "Script.AOT/UI/UITypes.h"
#include "Script/ScriptTypes.h"
#include "Script/Start/WorkerThread.h"
#include "app/ExitCode.h"
#include "app/PlayerSettings.h"
#include "app/UnattendedRun.h"
#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/SceneManager.h"
#include "engine/TerminalFrontEnd.h"
#include "engine/UiTypes.h"
#include "engine/WorkerPool.h"
#include "reflection/Registry.h"

namespace {

// SIGINT and SIGTERM are taken by one thread with sigwait, so that they ask the frame loop to stop instead
// of ending the process in the middle of a frame.
class StopSignals {
public:
    StopSignals() {
        sigemptyset(&_signals);
        sigaddset(&_signals, SIGINT);
        sigaddset(&_signals, SIGTERM);
        // Every thread started from now on inherits the mask.
        pthread_sigmask(SIG_BLOCK, &_signals, nullptr);
        _thread = std::thread([this] {
            int signal = 0;
            while (sigwait(&_signals, &signal) == 0 && !_stopping)
                platform::engine::Application::Quit();
        });
    }
    ~StopSignals() {
        _stopping = true;
        pthread_kill(_thread.native_handle(), SIGTERM);
        _thread.join();
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

private:
    sigset_t _signals;
    std::atomic<bool> _stopping = false;
    std::thread _thread;
};

void RegisterTypes() {
    using platform::reflection::Registry;
    platform::engine::RegisterUiTypes(Registry::AddModule("Engine"));
    Qel::UI::RegisterUiTypes(Registry::AddModule("Script.AOT"));
    RegisterScriptTypes(Registry::AddModule("Script"));
    // The SDK manager finds the platform's SDK by these module and class names.
    Brul::SDKFramework::RegisterCoreTypes(Registry::AddModule("BrulSDK.Aot.Core"));
    Brul::SDKFramework::Aot::Android::RegisterAndroidTypes(Registry::AddModule("BrulSDK.Aot.Android"));
}

}  // namespace

int main(int argc, char** argv) {
    int exitCode = 0;
    auto settings = PlayerSettings::FromCommandLine(argc, argv, exitCode);
    if (!settings)
        return exitCode;

    StopSignals stopSignals;
    std::unique_ptr<platform::engine::TerminalFrontEnd> frontEnd;
    std::optional<UnattendedRun> unattended;
    try {
        settings->Apply();
        RegisterTypes();
        // A person at the terminal answers the dialogs; the end of their input ends the player.
        if (platform::engine::TerminalFrontEnd::IsInteractive())
            frontEnd = std::make_unique<platform::engine::TerminalFrontEnd>(
                STDIN_FILENO, std::cout, &platform::engine::Application::Quit);
        platform::engine::SceneManager::LoadScene(0);
        if (!frontEnd)
            unattended.emplace(stderr);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "player: %s\n", error.what());
        return static_cast<int>(ExitCode::StartFailed);
    }
    platform::engine::Engine::Run();
    // Background work of the start-up layer ends before the process's static objects go.
    WorkerThread::JoinAll();
    platform::engine::WorkerPool::WaitUntilIdle();
    return static_cast<int>(unattended ? unattended->Outcome() : ExitCode::Quit);
}
