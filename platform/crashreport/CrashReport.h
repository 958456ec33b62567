#pragma once

#include <string>

namespace platform::crashreport {

// The crash-report client: once capture is on, an uncaught C++ error (the
// terminate handler) or a fatal signal (SIGSEGV, SIGABRT, SIGBUS, SIGFPE,
// SIGILL) writes one report file into the folder "CrashReports" of the
// persistent data folder, then the process dies as it would have without the
// client (the signal is raised again with its default action).
//
// A report holds the application id, the signal, the error text of an
// uncaught exception (when there was one) and a backtrace. The application
// key is stored for the client's use and never written to a log line or a
// report.
//
// Init and EnableUncaughtErrorCapture run on the main thread and do not
// block beyond creating the report folder; they never throw. The handlers run
// on whichever thread crashed and use only async-signal-safe calls: the report
// path is formatted when capture is switched on.
class CrashReport {
public:
    // Stores the application id and key. A second call replaces both.
    static void Init(const std::string& appId, const std::string& appKey);
    // Installs the terminate handler and the fatal-signal handlers, and fixes
    // the report path under the persistent data folder current now. Calling it
    // again re-installs them with a fresh path.
    static void EnableUncaughtErrorCapture();

    static bool IsCaptureEnabled();
    // The id given to Init; empty before.
    static const std::string& AppId();
    // The report file that a crash from now on writes; empty while capture is off.
    static std::string ReportPath();

    // Test-only: restores the handlers that were installed before capture was
    // switched on and forgets the id and key.
    static void ResetForTests();
};

}  // namespace platform::crashreport
