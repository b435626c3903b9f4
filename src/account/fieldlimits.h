#pragma once

// The longest input the service takes, in UTF-8 bytes as it counts them; a field never
// holds more, so typed input is never refused as malformed.
namespace FieldLimits {
inline constexpr int EmailBytes = 254;
inline constexpr int NameBytes = 64;
inline constexpr int PasswordBytes = 1024;
} // namespace FieldLimits
