// Sets an environment variable for the life of the object, then gives it back the value it had
// (or the empty value, which the component's readers take as unset). Children started meanwhile
// inherit it.
#pragma once

#include <cstdlib>
#include <list>
#include <optional>
#include <string>
#include <utility>

namespace lumenpyx::testing {

class ScopedEnvironmentVariable {
  public:
    ScopedEnvironmentVariable(const std::string& variable, const std::string& value)
        : name(variable) {
        if (const char* current = std::getenv(name.c_str())) {
            previous = current;
        }
        Put(name + "=" + value);
    }
    ~ScopedEnvironmentVariable() { Put(name + "=" + previous.value_or("")); }
    ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

  private:
    // putenv keeps the string itself, so every assignment lives until the process ends.
    static void Put(std::string assignment) {
        static std::list<std::string> assignments;
        assignments.push_back(std::move(assignment));
        putenv(assignments.back().data());
    }

    std::string name;
    std::optional<std::string> previous;
};

}  // namespace lumenpyx::testing
