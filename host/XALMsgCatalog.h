// Message catalogs: the user-visible texts of a library, per language.
#pragma once

#include <memory>

#include "XALUnicodeString.h"

struct XALMsgCatalogData;

/// One message of a loaded catalog.
class XAL_HOST_API XALMsg {
 public:
  XALMsg();
  XALMsg(const XALMsg&);
  XALMsg& operator=(const XALMsg&);
  ~XALMsg();

  /// Non-zero when the key is missing from the catalog.
  int IsEmpty() const;
  /// The text with parameters {1} ... {n} filled in (once, literally).
  XALUnicodeString BuildMessage(const XALUnicodeString* parameters = nullptr, int count = 0) const;

 private:
  friend class XALMsgCatalog;
  bool _present;
  XALUnicodeString _text;
};

/// A catalog object: load one catalog, then get its messages.
class XAL_HOST_API XALMsgCatalog {
 public:
  XALMsgCatalog();
  ~XALMsgCatalog();
  XALMsgCatalog(const XALMsgCatalog&) = delete;
  XALMsgCatalog& operator=(const XALMsgCatalog&) = delete;

  /// Loads catalog `name` from the host's catalog folder in its language
  /// (null: the host settings), falling back to English. Non-zero when loaded.
  /// A name with a path separator or ".." is refused.
  int LoadMsgCatalog(const XALString& name, const char* language = nullptr,
                     const char* folder = nullptr);
  /// The message of `key`; empty when the catalog is not loaded or lacks it.
  XALMsg GetCatalogMsg(const XALString& key, void* reserved = nullptr) const;

  /// The text of `key` in `catalog` with its parameters filled in, or
  /// `defaultText` when the key (or the catalog) is missing.
  static XALUnicodeString BuildMessage(const XALString& catalog, const XALString& key,
                                       const XALUnicodeString* parameters, int count,
                                       const XALUnicodeString& defaultText,
                                       void* reserved = nullptr);

 private:
  std::shared_ptr<const XALMsgCatalogData> _data;
};
