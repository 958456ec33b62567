#pragma once

namespace tools {

// A loopback TCP port kept bound without listening: connections to it are refused, as by a port nobody
// uses, and the kernel gives it to no socket that asks for any free port while it is held. So a server that
// is down keeps its port for its return, and a test's "server down" cannot be answered by another test's
// server that happened to be given the freed port. Any one thread.
class PortHold {
public:
    // Holds 127.0.0.1:port; holds nothing when the port cannot be bound (Held() is then false).
    explicit PortHold(int port);
    ~PortHold();
    PortHold(const PortHold&) = delete;
    PortHold& operator=(const PortHold&) = delete;

    bool Held() const { return _socket >= 0; }

private:
    int _socket = -1;
};

}  // namespace tools
