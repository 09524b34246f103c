#include "utils/platform/windows/wide.h"

#include <windows.h>

#include "utils/platform/internal.h"
#include "utils/unicode/unicode.h"

namespace tessaly::utils::fs::detail {

void append_units(std::string& out, const wchar_t* units, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    char32_t c = static_cast<char16_t>(units[i]);
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < size) {
      const char32_t low = static_cast<char16_t>(units[i + 1]);
      if (low >= 0xDC00 && low < 0xE000) {
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
    }
    if (c >= 0xD800 && c < 0xE000) {
      // An unpaired surrogate, in the 3-byte form of its value (which UTF-8 itself never holds).
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      unicode::append_utf8(out, c);
    }
  }
}

std::optional<std::wstring> to_units(std::string_view bytes) {
  std::wstring out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const unsigned char lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      out.push_back(static_cast<wchar_t>(lead));
      ++i;
      continue;
    }
    std::size_t length;
    char32_t c;
    if (lead >= 0xC2 && lead < 0xE0) {
      length = 2;
      c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead < 0xF0) {
      length = 3;
      c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead < 0xF5) {
      length = 4;
      c = lead & 0x07;
    } else {
      return std::nullopt;
    }
    if (i + length > bytes.size()) return std::nullopt;
    for (std::size_t k = 1; k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(bytes[i + k]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      c = (c << 6) | (next & 0x3F);
    }
    // Overlong forms and values beyond U+10FFFF name nothing; surrogates are kept as units.
    if ((length == 3 && c < 0x800) || (length == 4 && (c < 0x10000 || c > 0x10FFFF))) return std::nullopt;
    if (c < 0x10000) {
      out.push_back(static_cast<wchar_t>(c));
    } else {
      c -= 0x10000;
      out.push_back(static_cast<wchar_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<wchar_t>(0xDC00 + (c & 0x3FF)));
    }
    i += length;
  }
  return out;
}

std::optional<std::wstring> system_path(const std::string& path) {
  if (!usable(path)) return std::nullopt;
  std::optional<std::wstring> units = to_units(path);
  if (!units) return std::nullopt;
  const auto starts = [&](const wchar_t* prefix) { return units->rfind(prefix, 0) == 0; };
  if (starts(L"\\\\?\\") || starts(L"\\\\.\\")) return units;
  // The whole path: lexical, so it works for paths that do not exist and for any length.
  const DWORD needed = GetFullPathNameW(units->c_str(), 0, nullptr, nullptr);
  if (needed == 0) return std::nullopt;
  std::wstring full(needed, L'\0');
  const DWORD written = GetFullPathNameW(units->c_str(), needed, full.data(), nullptr);
  if (written == 0 || written >= needed) return std::nullopt;
  full.resize(written);
  if (full.rfind(L"\\\\?\\", 0) == 0 || full.rfind(L"\\\\.\\", 0) == 0) return full;
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

}  // namespace tessaly::utils::fs::detail
