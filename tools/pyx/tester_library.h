// The component loaded as a host loads it: a library at an absolute path, its one export
// DllGetClassObject, and a tester object asked for with GUID_NULL and IID_IJABTester.
#pragma once

#include <string>

#include "lumenpyx/tester.h"

namespace pyx {

class TesterLibrary {
  public:
    // Loads the library (which stays loaded for the process) and creates one tester object.
    // On failure Tester() is null and Problem() tells why.
    explicit TesterLibrary(const std::u16string& libraryPath);
    // Releases the tester object.
    ~TesterLibrary();
    TesterLibrary(const TesterLibrary&) = delete;
    TesterLibrary& operator=(const TesterLibrary&) = delete;

    IJABTester* Tester() const { return tester; }
    const std::string& Problem() const { return problem; }

  private:
    IJABTester* tester = nullptr;
    std::string problem;
};

}  // namespace pyx
