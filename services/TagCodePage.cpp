#include "services/TagCodePage.h"

#include <string>

#include "platform/CodePage.h"
#include "platform/Registry.h"
#include "services/RegTools.h"
#include "services/SettingNames.h"

namespace TagCodePage {

using namespace SettingNames;

const Text::TCodePage& SystemDefault() {
    const Text::TCodePage* page = Text::FindCodePage(Platform::DefaultTagCodePageName());
    return page != nullptr ? *page : Text::kLatin1;
}

const Text::TCodePage& Stored() {
    try {
        // The store and the key are looked for first: opening a key would create them.
        if (Platform::RegistryStoreExists() && RegTools::SettingsKeyExists(kVendor, kProduct) &&
            RegTools::SettingExists(kVendor, kProduct, kCodePage)) {
            if (const Text::TCodePage* page =
                    Text::FindCodePage(RegTools::ReadSettingString(kVendor, kProduct, kCodePage))) {
                return *page;
            }
        }
    } catch (const RegTools::ERegistryError&) {
        // A store that cannot be read holds no page either.
    }
    return SystemDefault();
}

void Store(const Text::TCodePage& page) {
    RegTools::WriteSettingString(kVendor, kProduct, kCodePage, std::string(page.name));
}

}  // namespace TagCodePage
