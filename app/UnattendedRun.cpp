#include "app/UnattendedRun.h"

#include <string>

#include "Script/Start/GameLauncher.h"
#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/FrameWait.h"
#include "engine/GameObject.h"
#include "engine/OpenDialog.h"
#include "engine/Task.h"

namespace {

using platform::engine::GameObject;
using platform::engine::OpenDialog;

std::string Quoted(const OpenDialog& dialog) {
    std::string texts;
    for (const auto& text : dialog.texts)
        texts += (texts.empty() ? "\"" : " \"") + text + "\"";
    return texts;
}

// The boot of the first scene's launcher once it is in `state`.
const GameLauncher* BootIn(GameLauncher::BootState state) {
    auto object = GameObject::Find("GameLauncher");
    const auto launcher = object ? object->GetComponent<GameLauncher>() : nullptr;
    return launcher && launcher->GetBootState() == state ? launcher.Get() : nullptr;
}

platform::engine::Task<> Watch(std::FILE* errors, ExitCode& outcome) {
    OpenDialog shown;
    bool saidNoEntry = false;
    for (;;) {
        auto dialog = platform::engine::FindOpenDialog();
        if (dialog.root && !(dialog == shown))
            std::fprintf(errors,
                         "player: a dialog waits for an answer (%s), and nobody can answer it without a "
                         "terminal: run the player in a terminal to answer it\n",
                         Quoted(dialog).c_str());
        shown = std::move(dialog);
        // The boot's later work (the main catalog, the metadata images) still runs: the player stays.
        const auto* finished = saidNoEntry ? nullptr : BootIn(GameLauncher::BootState::FinishedWithoutEntry);
        if (finished) {
            std::fprintf(errors,
                         "player: the boot finished without a hand-over: %s; nothing will quit the player: "
                         "stop it with SIGINT or SIGTERM\n",
                         finished->GetBootEndReason().c_str());
            saidNoEntry = true;
        }
        if (const auto* launcher = BootIn(GameLauncher::BootState::EndedEarly)) {
            std::fprintf(errors, "player: the boot ended before the hand-over: %s\n",
                         launcher->GetBootEndReason().c_str());
            outcome = ExitCode::BootEndedEarly;
            platform::engine::Application::Quit();
            co_return;
        }
        co_await platform::engine::NextFrame();
    }
}

}  // namespace

UnattendedRun::UnattendedRun(std::FILE* errors) {
    platform::engine::Engine::StartTask(Watch(errors, _outcome));
}
