#include "reliability/host_answers.h"

#include <fstream>

namespace lumenpyx::testing {

HostInstallation InstallReliabilityHost() {
    return HostInstallation(BuiltFile(LUMENPYX_RELIABILITY_HOST),
                            HostInstallation::Reporter::absent);
}

std::vector<std::string> ArgumentsWithoutAnswers(const std::filesystem::path& dataDirectory) {
    return {(dataDirectory / "").string(), "-"};
}

HostAnswers RunForAnswers(const HostInstallation& host, const std::filesystem::path& dataDirectory,
                          const std::vector<std::string>& layers) {
    const std::filesystem::path answersPath = host.HostFolder() / "answers.txt";
    std::filesystem::remove(answersPath);
    std::vector<std::string> arguments{(dataDirectory / "").string(), answersPath.string()};
    arguments.insert(arguments.end(), layers.begin(), layers.end());

    HostAnswers answers;
    answers.exitCode = host.Run(arguments).exitCode;
    std::ifstream file(answersPath);
    std::string name;
    int value = 0;
    if (file >> name >> value && name == "initialize") {
        answers.initialize = value;
        while (file >> name >> value) {
            answers.strategies[name] = value;
        }
    }
    return answers;
}

}  // namespace lumenpyx::testing
