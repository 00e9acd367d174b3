#include "platform/CodePage.h"

#include <windows.h>

#include <array>
#include <cwchar>

namespace Platform {

namespace {

struct TKnownPage {
    unsigned number;
    const char* name;
};

// The Windows numbers of the listed pages.
constexpr std::array<TKnownPage, 14> kKnownPages{{
    {28591, "ISO-8859-1"},   {28592, "ISO-8859-2"},   {28605, "ISO-8859-15"},  {1250, "windows-1250"},
    {1251, "windows-1251"},  {1252, "windows-1252"},  {1253, "windows-1253"},  {1254, "windows-1254"},
    {1255, "windows-1255"},  {1256, "windows-1256"},  {1257, "windows-1257"},  {1258, "windows-1258"},
    {20866, "KOI8-R"},       {21866, "KOI8-U"},
}};

// The page of Western European systems, the most common one.
constexpr const char* kFallback = "windows-1252";

}  // namespace

std::string DefaultTagCodePageName() {
    // GetACP gives the process's page, which a UTF-8 manifest turns into 65001; the system
    // locale's default ANSI page is the one its programs' tags were written in.
    wchar_t digits[8] = {};
    if (::GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE, digits, 8) == 0) {
        return kFallback;
    }
    const unsigned number = static_cast<unsigned>(std::wcstoul(digits, nullptr, 10));
    for (const TKnownPage& page : kKnownPages) {
        if (page.number == number) {
            return page.name;
        }
    }
    return kFallback;
}

}  // namespace Platform
