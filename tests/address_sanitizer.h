// Whether this build runs under AddressSanitizer, whose own malloc cannot be
// replaced and whose runtime must come first among the libraries a
// program loads.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool address_sanitizer = true;
#elif defined(__has_feature)
inline constexpr bool address_sanitizer = __has_feature(address_sanitizer);
#else
inline constexpr bool address_sanitizer = false;
#endif
