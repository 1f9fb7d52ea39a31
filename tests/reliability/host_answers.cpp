/*
 * Builds the reliability host's arguments, runs it and turns the file it wrote into a HostAnswers.
 * RunForAnswers chains these steps for one host. A caller with several hosts running at once uses
 * ArgumentsForAnswers and ReadAnswers itself, and reads each file only after its host has ended.
 */
#include "reliability/host_answers.h"

#include <fstream>

namespace lumenpyx::testing {

HostInstallation InstallReliabilityHost() {
    return HostInstallation(BuiltFile(LUMENPYX_RELIABILITY_HOST),
                            HostInstallation::Reporter::absent);
}

std::vector<std::string> ArgumentsWithoutAnswers(const std::filesystem::path& dataDirectory) {
    // Joining with an empty path ends the directory in a separator.
    return {(dataDirectory / "").string(), "-"};
}

std::vector<std::string> ArgumentsForAnswers(const std::filesystem::path& dataDirectory,
                                             const std::filesystem::path& answersFile,
                                             const std::vector<std::string>& layers) {
    std::vector<std::string> arguments{(dataDirectory / "").string(), answersFile.string()};
    arguments.insert(arguments.end(), layers.begin(), layers.end());
    return arguments;
}

HostAnswers ReadAnswers(const std::filesystem::path& answersFile, int exitCode) {
    HostAnswers answers;
    answers.exitCode = exitCode;
    std::ifstream file(answersFile);
    std::string name;
    int value = 0;
    // A missing file or another first word leaves initialize at -1 and strategies empty.
    if (file >> name >> value && name == "initialize") {
        answers.initialize = value;
        while (file >> name >> value) {
            answers.strategies[name] = value;
        }
    }
    return answers;
}

HostAnswers RunForAnswers(const HostInstallation& host, const std::filesystem::path& dataDirectory,
                          const std::vector<std::string>& layers) {
    const std::filesystem::path answersPath = host.HostFolder() / "answers.txt";
    // Otherwise a host that fails before writing would seem to give the previous run's answers.
    std::filesystem::remove(answersPath);
    // The run is an argument here, so the host has ended before ReadAnswers opens the file.
    return ReadAnswers(answersPath,
                       host.Run(ArgumentsForAnswers(dataDirectory, answersPath, layers)).exitCode);
}

}  // namespace lumenpyx::testing
