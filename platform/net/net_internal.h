#pragma once
// Shared inside the socket stand-in.
#include <atomic>

namespace win::net {

// Connects and lookups under way; while any runs, the virtual clock does not jump.
std::atomic<int>& InFlight();
// Sets the thread's last error and answers SOCKET_ERROR.
int Fail(int error);
// Whether WSAStartup is in force (sets WSANOTINITIALISED when not).
bool CheckStarted();

}  // namespace win::net
