#pragma once
// Local stream sockets (AF_UNIX) in plain POSIX calls: the window program's
// single-instance socket (shell/CSingleInstance) without a network library.
// Every descriptor made here is close-on-exec; the listening socket and the
// accepted connections are non-blocking, so a peer that sends nothing never
// holds up the caller.
#include <string>
#include <string_view>

namespace vantrel {

// Listens on a socket file at path, for this user only (mode 0600: the file
// is bound in a private folder beside path, given its mode there, and then
// moved to path, so it is never open to others, whatever the umask). A file
// already at path is replaced: the caller holds the instance lock, so it is
// one a crashed program left. Returns the listening descriptor, or -1 with
// the reason in error (a path too long for a socket address, or a failed
// call).
int ListenLocalSocket(const std::string& path, std::string& error);

// One waiting connection on a listening descriptor, non-blocking; -1 when
// none is waiting.
int AcceptLocalConnection(int listenFd);

// Connects to the socket at path, writes message and closes. Waits at most
// timeoutMs for the connection and at most timeoutMs for the writing. True
// when every byte was written.
bool SendLocalMessage(const std::string& path, std::string_view message, int timeoutMs);

}  // namespace vantrel
