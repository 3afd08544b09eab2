#include "config/install_list.h"
#include "platform/windows_services.h"

const char DefaultLanguageKey[] = "0409";

namespace {

// At most four characters are taken, so a value without a terminator of its
// own is never read past.
void KeyFromLocaleBuffer(const char (&locale)[LocaleBufferSize],
                         char (&key)[LanguageKeyCapacity + 1]) {
    lstrcpynA(key, locale + 4, sizeof key);
}

}  // namespace

void LanguageKeyFromLocale(const char* value, char (&key)[LanguageKeyCapacity + 1]) {
    lstrcpynA(key, DefaultLanguageKey, sizeof key);
    char locale[LocaleBufferSize] = {};
    int length = 0;
    while (value[length] != '\0' && length < LocaleBufferSize) ++length;
    // With its terminator the value needs length + 1 bytes.
    if (length >= LocaleBufferSize) return;
    for (int i = 0; i < length; ++i) locale[i] = value[i];
    KeyFromLocaleBuffer(locale, key);
}

LocaleRead ReadLocaleValue(char (&locale)[LocaleBufferSize]) {
    HKEY international;
    const LONG opened = RegOpenKeyExA(HKEY_USERS, ".Default\\Control Panel\\International", 0,
                                      KEY_QUERY_VALUE, &international);
    if (opened != ERROR_SUCCESS) return LocaleRead{false, opened};
    // Zero-filled, so a value stored without its terminator still ends here;
    // one that does not fit the 32 bytes fails the read.
    for (char& c : locale) c = '\0';
    DWORD size = sizeof locale;
    const LONG read = RegQueryValueExA(international, "Locale", nullptr, nullptr,
                                       reinterpret_cast<LPBYTE>(locale), &size);
    RegCloseKey(international);
    return LocaleRead{true, read};
}

// The locale of the default user profile is eight hex digits such as 00000407;
// its last four are the language. The value is copied from its fifth character
// on, so a value of four characters or fewer gives an empty key.
void ReadLanguageKey(char (&key)[LanguageKeyCapacity + 1]) {
    lstrcpynA(key, DefaultLanguageKey, sizeof key);
    char locale[LocaleBufferSize] = {};
    if (ReadLocaleValue(locale).status == ERROR_SUCCESS) KeyFromLocaleBuffer(locale, key);
}
