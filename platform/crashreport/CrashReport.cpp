#include "crashreport/CrashReport.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>
#include <string_view>
#include <system_error>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include "engine/Application.h"

namespace platform::crashreport {

namespace {

constexpr std::array FatalSignals = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
constexpr const char* ReportFolderName = "CrashReports";
constexpr int MaxFrames = 64;

// What the handlers read: fixed-size, filled before they are installed, so
// that a handler never allocates or formats.
struct HandlerState {
    char reportPath[4096] = {};
    char appId[256] = {};
    char errorText[1024] = {};
    std::atomic<bool> hasErrorText = false;
    std::atomic<bool> reporting = false;
};

HandlerState handlerState;

// A stack for the signal handlers, so that a stack overflow still gets its report.
alignas(16) char alternateStack[64 * 1024];

struct ClientState {
    std::string appId;
    // Kept for the client's use; never printed.
    std::string appKey;
    bool captureEnabled = false;
    bool installedAlternateStack = false;
    std::array<struct sigaction, FatalSignals.size()> previousActions{};
    std::terminate_handler previousTerminate = nullptr;
};

ClientState& Client() {
    static ClientState state;
    return state;
}

// Copies as much of `text` as fits, always NUL-terminated.
template <std::size_t N>
void CopyBounded(char (&target)[N], std::string_view text) {
    std::size_t size = text.size() < N - 1 ? text.size() : N - 1;
    std::memcpy(target, text.data(), size);
    target[size] = '\0';
}

// Async-signal-safe output.
void WriteAll(int fd, const char* text, std::size_t size) {
    while (size > 0) {
        ssize_t written = write(fd, text, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        text += written;
        size -= static_cast<std::size_t>(written);
    }
}

void WriteText(int fd, const char* text) {
    WriteAll(fd, text, std::strlen(text));
}

void WriteNumber(int fd, int value) {
    char digits[16];
    std::size_t length = 0;
    unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    do {
        digits[length++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
        WriteText(fd, "-");
    while (length > 0)
        WriteAll(fd, &digits[--length], 1);
}

const char* SignalName(int signal) {
    switch (signal) {
        case SIGSEGV:
            return "SIGSEGV";
        case SIGABRT:
            return "SIGABRT";
        case SIGBUS:
            return "SIGBUS";
        case SIGFPE:
            return "SIGFPE";
        case SIGILL:
            return "SIGILL";
        default:
            return "signal";
    }
}

void WriteReport(int signal) {
    int fd = open(handlerState.reportPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    WriteText(fd, "crash report\napplication id: ");
    WriteText(fd, handlerState.appId);
    WriteText(fd, "\nsignal: ");
    WriteText(fd, SignalName(signal));
    WriteText(fd, " (");
    WriteNumber(fd, signal);
    WriteText(fd, ")\nerror: ");
    WriteText(fd, handlerState.hasErrorText.load() ? handlerState.errorText : "none");
    WriteText(fd, "\nbacktrace:\n");
    void* frames[MaxFrames];
    int count = backtrace(frames, MaxFrames);
    backtrace_symbols_fd(frames, count, fd);
    close(fd);
}

void OnFatalSignal(int signal) {
    int savedErrno = errno;
    // A second crash while a report is being written does not write another.
    if (!handlerState.reporting.exchange(true))
        WriteReport(signal);
    errno = savedErrno;
    // With the default action back, the process ends as it would have: at once
    // for a raised signal (pending until this handler returns), or when the
    // faulting instruction runs again.
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    raise(signal);
}

void SetErrorText(std::string_view prefix, std::string_view detail) {
    char text[sizeof handlerState.errorText];
    std::size_t size = 0;
    for (std::string_view part : {prefix, detail})
        for (char c : part)
            if (size + 1 < sizeof text)
                text[size++] = c;
    text[size] = '\0';
    std::memcpy(handlerState.errorText, text, size + 1);
    handlerState.hasErrorText = true;
}

// Not a signal handler: it may unwrap the exception. The report itself is
// written by the SIGABRT handler that abort() reaches.
[[noreturn]] void OnTerminate() {
    if (std::exception_ptr error = std::current_exception()) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& exception) {
            SetErrorText("uncaught exception: ", exception.what());
        } catch (...) {
            SetErrorText("uncaught exception of a type not derived from std::exception", "");
        }
    } else {
        SetErrorText("std::terminate called without an active exception", "");
    }
    WriteText(STDERR_FILENO, "terminate: ");
    WriteText(STDERR_FILENO, handlerState.errorText);
    WriteText(STDERR_FILENO, "\n");
    std::abort();
}

void InstallAlternateStack(ClientState& client) {
    stack_t current = {};
    if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE))
        return;
    stack_t stack = {};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof alternateStack;
    if (sigaltstack(&stack, nullptr) == 0)
        client.installedAlternateStack = true;
}

}  // namespace

void CrashReport::Init(const std::string& appId, const std::string& appKey) {
    auto& client = Client();
    client.appId = appId;
    client.appKey = appKey;
    CopyBounded(handlerState.appId, appId);
}

void CrashReport::EnableUncaughtErrorCapture() {
    auto& client = Client();
    auto folder = engine::Application::GetPersistentDataFolder() / ReportFolderName;
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    auto name = fmt::format("crash_{:%Y%m%d_%H%M%S}_{}.txt", fmt::localtime(std::time(nullptr)), getpid());
    auto path = (folder / name).string();
    // A path that does not fit is not cut to another file's name: reports are then not written.
    CopyBounded(handlerState.reportPath, path.size() < sizeof handlerState.reportPath ? path : "");
    handlerState.hasErrorText = false;
    handlerState.reporting = false;

    // The unwinder loads on its first use, which allocates: not in a handler.
    void* frames[1];
    backtrace(frames, 1);
    if (!client.captureEnabled)
        InstallAlternateStack(client);

    struct sigaction action = {};
    action.sa_handler = OnFatalSignal;
    action.sa_flags = SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < FatalSignals.size(); ++i)
        sigaction(FatalSignals[i], &action, client.captureEnabled ? nullptr : &client.previousActions[i]);
    std::terminate_handler previous = std::set_terminate(OnTerminate);
    if (!client.captureEnabled)
        client.previousTerminate = previous;
    client.captureEnabled = true;
}

bool CrashReport::IsCaptureEnabled() {
    return Client().captureEnabled;
}

const std::string& CrashReport::AppId() {
    return Client().appId;
}

std::string CrashReport::ReportPath() {
    return Client().captureEnabled ? std::string(handlerState.reportPath) : std::string();
}

void CrashReport::ResetForTests() {
    auto& client = Client();
    if (client.captureEnabled) {
        for (std::size_t i = 0; i < FatalSignals.size(); ++i)
            sigaction(FatalSignals[i], &client.previousActions[i], nullptr);
        std::set_terminate(client.previousTerminate);
        if (client.installedAlternateStack) {
            stack_t disabled = {};
            disabled.ss_flags = SS_DISABLE;
            sigaltstack(&disabled, nullptr);
        }
    }
    client = ClientState{};
    CopyBounded(handlerState.reportPath, "");
    CopyBounded(handlerState.appId, "");
    handlerState.hasErrorText = false;
    handlerState.reporting = false;
}

}  // namespace platform::crashreport
