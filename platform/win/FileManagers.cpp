// Explorer reads the shell verb from the registry: there is nothing else to tell it.
#include "platform/FileManagers.h"

namespace Platform {

void OfferToFileManagers(const std::string&) {}

void WithdrawFromFileManagers() {}

}  // namespace Platform
