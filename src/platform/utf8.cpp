// SPDX-License-Identifier: MIT
#include "platform/utf8.hpp"

namespace kx::platform {

void AppendUtf8(char32_t ch, std::string& out) { out += EncodeUtf8(ch).view(); }

}  // namespace kx::platform
