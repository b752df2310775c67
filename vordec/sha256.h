// SHA-256 (FIPS 180-4), for the hash by which the page's security policy
// names the one style sheet it lets the browser apply.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

std::array<std::uint8_t, 32> sha256(std::string_view bytes);

// RFC 4648 base64, with padding.
std::string base64(const std::uint8_t* bytes, std::size_t size);
