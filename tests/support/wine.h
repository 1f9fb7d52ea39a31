// Whether the test program runs under Wine, for the few cases where Wine's runtime is known to
// answer otherwise than Windows'.
#pragma once

namespace lumenpyx::testing {

// True when Wine's ntdll is loaded in the process; never on the native build.
bool RunsUnderWine();

}  // namespace lumenpyx::testing
