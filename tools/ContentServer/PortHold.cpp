/*
 * Binds a loopback TCP socket without ever calling listen on it; the open descriptor is the hold,
 * and closing it in the destructor gives the port up.
 */
#include "ContentServer/PortHold.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace tools {

PortHold::PortHold(int port) {
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return;
    // Connections that ended on the port may linger in TIME_WAIT.
    int yes = 1;
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Kept only once bound, so _socket stays -1 after any failure and the destructor has nothing
    // to close.
    if (::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        _socket = socket;
    else
        ::close(socket);
}

PortHold::~PortHold() {
    if (_socket >= 0)
        ::close(_socket);
}

}  // namespace tools
