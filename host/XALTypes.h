// Basic types shared by the host and every component it loads: result codes,
// interface identifiers and the export markers of the two platform libraries.
#pragma once

#include <cstddef>
#include <cstdint>

/// Result code of every host and component operation; callers test its sign.
using HRESULT = std::int32_t;
using ULONG = std::uint32_t;
using byte = unsigned char;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);

inline constexpr bool XALSucceeded(HRESULT r) { return r >= 0; }
inline constexpr bool XALFailed(HRESULT r) { return r < 0; }

/// A 128-bit interface or class identifier.
struct XALGuid {
  std::uint32_t data1;
  std::uint16_t data2;
  std::uint16_t data3;
  std::uint8_t data4[8];

  friend constexpr bool operator==(const XALGuid& a, const XALGuid& b) {
    if (a.data1 != b.data1 || a.data2 != b.data2 || a.data3 != b.data3) return false;
    for (int i = 0; i < 8; ++i)
      if (a.data4[i] != b.data4[i]) return false;
    return true;
  }
};
using IID = XALGuid;
using CLSID = XALGuid;

#define XAL_HOST_API __attribute__((visibility("default")))
#define LUM_BUBBLE_API __attribute__((visibility("default")))
#define XAL_PLUGIN_EXPORT __attribute__((visibility("default")))
