#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace pelumo {

// Strict shapes for everything a request carries, checked before a value reaches SQL or a path.

inline constexpr std::size_t maxEmailBytes = 254;
inline constexpr std::size_t maxNameBytes = 64;
inline constexpr std::size_t maxPasswordBytes = 1024;
inline constexpr std::size_t minSignupPasswordChars = 4;

// User and record ids: decimal, no sign, no leading zero, 1 .. 2^31-1.
[[nodiscard]] std::optional<std::int32_t> parseId(std::string_view text);

// Video ids: exactly 8 characters of [0-9a-z].
[[nodiscard]] bool isVideoId(std::string_view text);

// "0" or "1".
[[nodiscard]] std::optional<bool> parseFlag(std::string_view text);

// The app's own address test (a stretch name@label.tld anywhere in the text), plus a length
// cap and no control characters.
[[nodiscard]] bool isEmailAddress(std::string_view text);

// User and sender names: 1..64 bytes of valid UTF-8 without control characters.
[[nodiscard]] bool isDisplayName(std::string_view text);

// Passwords: valid UTF-8, at most 1024 bytes; at sign-up at least 4 characters.
[[nodiscard]] bool isLoginPassword(std::string_view text);
[[nodiscard]] bool isSignupPassword(std::string_view text);

// Number of code points, or nothing for malformed UTF-8.
[[nodiscard]] std::optional<std::size_t> utf8Length(std::string_view text);

} // namespace pelumo

namespace pelumo {

// A fresh random id in 1 .. 2^31-1: not guessable from the ids seen before it.
[[nodiscard]] std::int32_t randomId();

} // namespace pelumo
