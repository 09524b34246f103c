// Code tables of resource qualifiers: language codes, region codes, mobile country codes (MCC) and
// the mobile network codes (MNC) valid in each country, with their lookups.
//
// The tables are constant and sorted; every lookup is a binary search and cannot fail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace tessaly::utils::qualifier::language_code {

/// Whether `code` is in the language table exactly as stored: first letter uppercase, second
/// lowercase ("Zh"). Callers that ignore case normalise first.
[[nodiscard]] bool is_language(std::string_view code) noexcept;

/// Whether `code` is in the region table; case-sensitive ("CN", never "cn").
[[nodiscard]] bool is_region(std::string_view code) noexcept;

/// Whether `mcc` is a mobile country code.
[[nodiscard]] bool is_mcc(std::uint32_t mcc) noexcept;

/// Whether the network code `mnc` is valid in the country `mcc`; false for every network code of a
/// country without networks in the table and of a number that is no country code.
[[nodiscard]] bool is_mnc(std::uint32_t mnc, std::uint32_t mcc) noexcept;

/// The tables themselves, ascending. Views into static storage.
[[nodiscard]] std::span<const std::string_view> languages() noexcept;
[[nodiscard]] std::span<const std::string_view> regions() noexcept;
[[nodiscard]] std::span<const std::uint16_t> mccs() noexcept;

/// Sizes of the tables.
[[nodiscard]] std::size_t language_count() noexcept;
[[nodiscard]] std::size_t region_count() noexcept;
[[nodiscard]] std::size_t mcc_count() noexcept;
/// Number of country codes that have at least one network code.
[[nodiscard]] std::size_t mcc_with_mnc_count() noexcept;
/// Number of (MCC, MNC) pairs over all countries.
[[nodiscard]] std::size_t mnc_pair_count() noexcept;
/// The largest network code of any country.
[[nodiscard]] std::uint32_t max_mnc() noexcept;

}  // namespace tessaly::utils::qualifier::language_code
