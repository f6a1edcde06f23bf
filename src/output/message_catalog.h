// The Chinese catalog: made at build time from po/zh_TW.po
// (cmake/make_catalog.cmake), the one place the translations live.
#ifndef ORGLIST_OUTPUT_MESSAGE_CATALOG_H_
#define ORGLIST_OUTPUT_MESSAGE_CATALOG_H_

#include <cstddef>

namespace orglist {

struct CatalogEntry {
  const char* msgid;         // the English text, the key
  const char* msgid_plural;  // its plural form, or null
  const char* msgstr;        // the translation, in UTF-8
};

extern const CatalogEntry kChineseCatalog[];
extern const std::size_t kChineseCatalogSize;

}  // namespace orglist

#endif  // ORGLIST_OUTPUT_MESSAGE_CATALOG_H_
