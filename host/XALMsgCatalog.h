/// @file
/// Message catalogs: the user-visible texts of a library, per language.
#pragma once

#include <memory>

#include "XALUnicodeString.h"

struct XALMsgCatalogData;

/// One message of a loaded catalog.
class XAL_HOST_API XALMsg {
 public:
  /// A missing message.
  XALMsg();
  /// A copy of `other`.
  /// @param other the message copied.
  XALMsg(const XALMsg& other);
  /// @param other the message copied.
  /// @return this message.
  XALMsg& operator=(const XALMsg& other);
  /// Frees the message.
  ~XALMsg();

  /// @return non-zero when the key is missing from the catalog (a key whose
  ///         text is empty is present).
  int IsEmpty() const;
  /// @param parameters the texts of {1} ... {count}, or null.
  /// @param count how many parameters.
  /// @return the text with its parameters filled in (once, literally); the
  ///         empty text for a missing message.
  XALUnicodeString BuildMessage(const XALUnicodeString* parameters = nullptr, int count = 0) const;

 private:
  friend class XALMsgCatalog;
  bool _present;
  XALUnicodeString _text;
};

/// A catalog object: load one catalog, then get its messages.
class XAL_HOST_API XALMsgCatalog {
 public:
  /// A catalog object with no catalog loaded.
  XALMsgCatalog();
  /// Lets the catalog go (the host keeps its loaded catalogs).
  ~XALMsgCatalog();
  XALMsgCatalog(const XALMsgCatalog&) = delete;
  XALMsgCatalog& operator=(const XALMsgCatalog&) = delete;

  /// Loads a catalog, falling back to English when the language lacks it.
  /// @param name the catalog's name; one with a path separator or ".." is
  ///        refused.
  /// @param language the language, or null for the host's setting.
  /// @param folder the catalog folder, or null for the host's setting.
  /// @return non-zero when loaded, 0 when neither file could be read.
  int LoadMsgCatalog(const XALString& name, const char* language = nullptr,
                     const char* folder = nullptr);
  /// @param key the message's key.
  /// @param reserved not read.
  /// @return the message of `key`; a missing one (IsEmpty) when the catalog
  ///         is not loaded or lacks the key.
  XALMsg GetCatalogMsg(const XALString& key, void* reserved = nullptr) const;

  /// Builds one message of a catalog, loading the catalog as LoadMsgCatalog
  /// does with the host's settings.
  /// @param catalog the catalog's name.
  /// @param key the message's key.
  /// @param parameters the texts of {1} ... {count}, or null.
  /// @param count how many parameters.
  /// @param defaultText what a missing key or catalog gives.
  /// @param reserved not read.
  /// @return the text with its parameters filled in, or `defaultText`.
  static XALUnicodeString BuildMessage(const XALString& catalog, const XALString& key,
                                       const XALUnicodeString* parameters, int count,
                                       const XALUnicodeString& defaultText,
                                       void* reserved = nullptr);

 private:
  std::shared_ptr<const XALMsgCatalogData> _data;
};
