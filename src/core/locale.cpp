#include "core/locale.hpp"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace qlumen {

bool LocaleIsJapanese(const char* locale) {
  return locale && locale[0] == 'j' && locale[1] == 'a' &&
         (locale[2] == 0 || locale[2] == '_' || locale[2] == '-' || locale[2] == '.' || locale[2] == '@' ||
          locale[2] == ':');
}

bool MessagesInJapanese() {
  const char* locale = nullptr;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(name);
    if (v && *v) {
      locale = v;
      break;
    }
  }
  // LANGUAGE is ignored under the C locale, whose messages are untranslated.
  const bool plain = !locale || std::strcmp(locale, "C") == 0 || std::strncmp(locale, "C.", 2) == 0 ||
                     std::strcmp(locale, "POSIX") == 0;
  if (!plain) {
    if (const char* list = std::getenv("LANGUAGE")) {
      // The first entry that is not empty: "ja:en", ":ja".
      while (*list == ':') ++list;
      if (*list) return LocaleIsJapanese(list);
    }
  }
  return LocaleIsJapanese(locale);
}

}  // namespace qlumen
