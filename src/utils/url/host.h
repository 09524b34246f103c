// Host parsing and serialisation of the URL Standard: domains (UTS #46 in idna.h), IPv4, IPv6, opaque hosts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessaly::utils::url {

/// What kind of host a URL has.
enum class HostType : std::uint8_t {
  None,    ///< the URL has no host (no "//" after the scheme, or an opaque path)
  Empty,   ///< the empty host, as in "file:///p" or "foo:///p"
  Domain,  ///< a domain of a special URL, after domain to ASCII
  Opaque,  ///< the host of a non-special URL, percent-encoded as written
  IPv4,
  IPv6,
};

/// A parsed host: its kind and its serialisation (an IPv6 address with its brackets).
struct Host {
  HostType type = HostType::None;
  std::string serialized;
};

using Ipv6Address = std::array<std::uint16_t, 8>;

/// https://url.spec.whatwg.org/#concept-host-parser
/// `input` is valid UTF-8. `is_opaque` is true for non-special URLs. nullopt on failure.
std::optional<Host> parse_host(std::string_view input, bool is_opaque);

/// https://url.spec.whatwg.org/#concept-domain-to-ascii with beStrict false, followed by the host parser's
/// checks on its result (not empty, no forbidden domain code point). An all-ASCII `domain` is only
/// lowercased; any other goes through UTS #46 ToASCII. `domain` is valid UTF-8. nullopt on failure.
std::optional<std::string> domain_to_ascii(std::string_view domain);

/// https://url.spec.whatwg.org/#ends-in-a-number-checker
bool ends_in_a_number(std::string_view domain) noexcept;

/// https://url.spec.whatwg.org/#concept-ipv4-parser
std::optional<std::uint32_t> parse_ipv4(std::string_view input) noexcept;

/// https://url.spec.whatwg.org/#concept-ipv6-parser (the text between the brackets).
std::optional<Ipv6Address> parse_ipv6(std::string_view input) noexcept;

/// https://url.spec.whatwg.org/#concept-ipv4-serializer
std::string serialize_ipv4(std::uint32_t address);

/// https://url.spec.whatwg.org/#concept-ipv6-serializer (without the brackets).
std::string serialize_ipv6(const Ipv6Address& address);

}  // namespace tessaly::utils::url
