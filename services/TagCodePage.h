// The code page of tag texts as a setting (CodePage, REG_SZ, the page's name).
#pragma once

#include "text/Text.h"

namespace TagCodePage {

// The page when no setting names one: Platform::DefaultTagCodePageName's.
const Text::TCodePage& SystemDefault();

// The page the stored setting names (ASCII letter case ignored); SystemDefault when the
// setting is missing, names no listed page, or the store cannot be read. A missing store is
// not created.
const Text::TCodePage& Stored();

// Stores the page's name as the setting; raises what RegTools raises.
void Store(const Text::TCodePage& page);

}  // namespace TagCodePage
