// SPDX-License-Identifier: MIT
// Outside text (an environment value, TERM, a path, a program's name) as it
// may appear in one of the program's own lines: nothing in it can move the
// cursor, clear the screen or set a window's title.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kx::platform {

// The most bytes of outside text a line quotes; more is cut, with "...".
inline constexpr std::size_t kMostQuotedBytes = 200;

// `text` with every control byte (C0, DEL), C1 control character and byte
// that is no valid UTF-8 shown as \xNN (lower-case hex), one per byte; cut
// at a character's end after `most_bytes` of `text`, then "...".
std::string VisibleText(std::string_view text, std::size_t most_bytes = kMostQuotedBytes);

}  // namespace kx::platform
