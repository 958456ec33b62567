// content_server: serves one folder on 127.0.0.1 with scripted faults, for
// tests, the demo and benchmarks. Runs until SIGINT or SIGTERM, the death of
// its parent process, or (with --stop-on-stdin-eof) the end of standard input,
// so that a crashed test never leaves a server behind.

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "ContentServer/ContentServer.h"
#include "ContentServer/ScriptedFault.h"
#include "Files/FileBytes.h"

namespace {

constexpr const char* FaultHelp = R"(Faults (--fault PATH=FAULT, repeatable):
  PATH is a URL path ("/a/b.txt"); ending in "*" it is a prefix ("/bundles/*",
  "*" for every path). The exact path wins over prefixes, the longest prefix
  over shorter ones. FAULT is one of:
    status:CODE           answer CODE (100..999) with an empty body
    stall                 never answer; hold the connection until the server stops
    cut[:BYTES]           send the headers with the full Content-Length and BYTES
                          of the body (default half), then close the connection
    slow:MS[ms][:CHUNK]   send the whole body in chunks of CHUNK bytes (default
                          1024), waiting MS milliseconds before each
    redirect:CODE[:LOCATION]  answer the redirect CODE (300..399) with LOCATION
                          (none: no Location header) and an empty body
    fail-next:N:FAILURE   FAILURE (a bare CODE or any FAULT above) for the next N
                          requests, then serve normally
  Examples: --fault "/baseVersion1.0.0.txt=fail-next:3:500"
            --fault "/bundles/*=slow:50ms" --fault "/catalog.json=cut")";

// Written whole under a temporary name, then renamed, so that a reader polling the file never sees a
// partial port. Raises tools::FileError.
void WritePortFile(const std::filesystem::path& file, int port) {
    auto temporary = file;
    temporary += ".tmp";
    tools::WriteFileBytes(temporary, std::to_string(port) + "\n");
    std::error_code error;
    std::filesystem::rename(temporary, file, error);
    if (error)
        throw tools::FileError("cannot write " + file.string() + ": " + error.message());
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Serves one folder on 127.0.0.1 over HTTP, with scripted faults."};
    std::string root;
    int port = 0;
    std::string portFile;
    std::vector<std::string> faultTexts;
    bool stopOnStdinEof = false;
    bool verbose = false;
    app.add_option("--root", root, "Folder to serve")->required()->check(CLI::ExistingDirectory);
    app.add_option("--port", port, "Port on 127.0.0.1; 0 picks a free one")->check(CLI::Range(0, 65535));
    app.add_option("--port-file", portFile, "Once serving, writes the port to this file");
    app.add_option("--fault", faultTexts, "PATH=FAULT, see below")->check([](const std::string& text) {
        return tools::ScriptedFault::Parse(text) ? std::string() : "not a fault: " + text;
    });
    app.add_flag("--stop-on-stdin-eof", stopOnStdinEof, "Also stop when standard input reaches end-of-file");
    app.add_flag("--verbose", verbose, "Log one line per request to standard output, after the address");
    app.footer(FaultHelp);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        return app.exit(error) == 0 ? 0 : 2;
    }

    // Every thread inherits the mask; the signals are taken by sigwait below.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // The kernel sends it when the thread that started this process ends: a
    // parent should start it from a thread that lives as long as it needs it.
    pid_t parent = getppid();
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The parent may have died before the request took effect.
    if (getppid() != parent)
        return 0;

    try {
        tools::ContentServer server(root, port);
        for (const auto& text : faultTexts) {
            auto scripted = tools::ScriptedFault::Parse(text);
            if (scripted->isPrefix)
                server.SetPrefixFault(scripted->path, scripted->fault);
            else
                server.SetFault(scripted->path, scripted->fault);
        }
        if (verbose) {
            server.SetRequestListener([](const tools::ContentServer::RequestRecord& record) {
                std::printf("%s %s\n", record.method.c_str(), record.target.c_str());
                std::fflush(stdout);
            });
        }
        server.Start();
        // The first line, always: the address, for whoever started the server on a port it picked.
        std::printf("%s\n", server.BaseUrl().c_str());
        std::fflush(stdout);
        if (!portFile.empty())
            WritePortFile(portFile, server.Port());

        if (stopOnStdinEof) {
            // Detached: it may still be blocked in read when the process exits.
            std::thread([] {
                char buffer[256];
                while (true) {
                    ssize_t count = read(STDIN_FILENO, buffer, sizeof buffer);
                    if (count == 0 || (count < 0 && errno != EINTR))
                        break;
                }
                kill(getpid(), SIGTERM);
            }).detach();
        }

        int signal = 0;
        sigwait(&stopSignals, &signal);
        server.Stop();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "content_server: %s\n", error.what());
        return 1;
    }
    return 0;
}
