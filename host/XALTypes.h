/// @file
/// Basic types shared by the host and every component it loads: result codes,
/// interface identifiers and the export markers of the platform libraries.
#pragma once

#include <cstddef>
#include <cstdint>

/// Result code of every host and component operation; callers test its sign.
using HRESULT = std::int32_t;
/// A reference count, as AddRef and Release give it.
using ULONG = std::uint32_t;
/// An 8-bit flag or value of the host's interfaces.
using byte = unsigned char;

/// Success.
inline constexpr HRESULT S_OK = 0;
/// The failure the plug-in and most host operations report.
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
/// QueryInterface: the object does not answer for the interface.
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
/// Memory ran out.
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);

/// @param r a result code.
/// @return true when `r` is not negative (S_OK or another success).
inline constexpr bool XALSucceeded(HRESULT r) { return r >= 0; }
/// @param r a result code.
/// @return true when `r` is negative (E_FAIL or another failure).
inline constexpr bool XALFailed(HRESULT r) { return r < 0; }

/// A 128-bit interface or class identifier.
struct XALGuid {
  std::uint32_t data1;    ///< The first 32 bits.
  std::uint16_t data2;    ///< The next 16 bits.
  std::uint16_t data3;    ///< The next 16 bits.
  std::uint8_t data4[8];  ///< The last 64 bits, byte by byte.

  /// @param a, b the identifiers to compare.
  /// @return true when all 128 bits are equal.
  friend constexpr bool operator==(const XALGuid& a, const XALGuid& b) {
    if (a.data1 != b.data1 || a.data2 != b.data2 || a.data3 != b.data3) return false;
    for (int i = 0; i < 8; ++i)
      if (a.data4[i] != b.data4[i]) return false;
    return true;
  }
};
/// An interface identifier.
using IID = XALGuid;
/// A class identifier.
using CLSID = XALGuid;

/// Marks what the host runtime (libXALHost) exports.
#define XAL_HOST_API __attribute__((visibility("default")))
/// Marks what the bubble library (libLUMOrvexBubble) exports.
#define LUM_BUBBLE_API __attribute__((visibility("default")))
/// Marks what a plug-in exports to the host.
#define XAL_PLUGIN_EXPORT __attribute__((visibility("default")))
