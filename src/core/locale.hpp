// The language of our own messages (help, usage errors, --check findings,
// tool messages, editor hovers): Japanese or English, from the environment
// the way gettext reads it. The texts of the boxes a game shows are the
// game's own and do not change with it.
#pragma once

namespace qlumen {

// True when messages should be Japanese. The first of LC_ALL, LC_MESSAGES and
// LANG that is set and not empty is the locale; when that locale is not "C"
// (or "POSIX"), LANGUAGE, a colon list of languages, comes first and its
// first non-empty entry decides. Japanese when the deciding value begins
// with "ja", English otherwise (and when nothing is set).
bool MessagesInJapanese();

// The same decision for a locale name given by someone else (an editor's
// "ja", "ja-JP", "en_US.UTF-8").
bool LocaleIsJapanese(const char* locale);

}  // namespace qlumen
