/*
 * Checks that a PortHold keeps a port occupied without accepting connections, and that it reports
 * failure when the port is already taken. The tests use plain sockets on the loopback address: a
 * Listener finds or occupies a port, and ConnectError shows what a client would see.
 */
#include "ContentServer/PortHold.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace tools {
namespace {

// Port 0 makes bind choose a free port.
sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// The error of connecting to 127.0.0.1:port; 0 when connected.
int ConnectError(int port) {
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = Loopback(port);
    // errno is read before close, which could overwrite it.
    const int error =
        ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ? 0 : errno;
    ::close(socket);
    return error;
}

// A listening socket on a free port, and that port.
struct Listener {
    int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int port = 0;
    Listener() {
        sockaddr_in address = Loopback(0);
        socklen_t size = sizeof address;
        ::bind(socket, reinterpret_cast<const sockaddr*>(&address), size);
        ::listen(socket, 1);
        ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size);
        // bind was given port 0, so the real number is known only after getsockname.
        port = ntohs(address.sin_port);
    }
    ~Listener() { ::close(socket); }
};

TEST(PortHoldTest, AHeldPortRefusesConnectionsAndIsFreeAgainAfterwards) {
    int port = 0;
    {
        Listener listener;
        // The listener closes at the end of this block, which leaves a port that was free a moment
        // ago.
        port = listener.port;
    }
    {
        const PortHold hold(port);
        ASSERT_TRUE(hold.Held());
        EXPECT_EQ(ConnectError(port), ECONNREFUSED);
    }
    // Works only if the first hold gave up the port when its block ended.
    const PortHold again(port);
    EXPECT_TRUE(again.Held());
}

TEST(PortHoldTest, APortInUseIsNotHeld) {
    Listener listener;
    const PortHold hold(listener.port);
    EXPECT_FALSE(hold.Held());
    // The failed hold must leave the existing listener reachable.
    EXPECT_EQ(ConnectError(listener.port), 0);
}

}  // namespace
}  // namespace tools
