// Internal to platform/: the faults FailNextWrites sets, taken by the writes of TFile.
#pragma once

#include <cstddef>

namespace Platform::Detail {

// True when the write about to be made is to fail: then stored is how many of its bytes it
// stores first and code the error it then fails with.
bool TakeWriteFault(std::size_t& stored, int& code) noexcept;

}  // namespace Platform::Detail
