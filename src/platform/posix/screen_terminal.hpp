// SPDX-License-Identifier: MIT
#pragma once

namespace kx::platform {

// The terminal the screen is painted on: the controlling terminal, else
// (no controlling terminal, as under setsid) standard output or standard
// input when it is one. It is opened anew, not shared with the children's
// descriptors, so that it can be made non-blocking: writes then wait in
// poll(), where a signal can end them.
int OpenScreenTerminal();

// Whether `fd` and `other` are both open on one terminal. (The screen's own
// descriptor may be /dev/tty's, a device of its own, so the standard ones
// are compared.)
bool SameTerminal(int fd, int other);

}  // namespace kx::platform
