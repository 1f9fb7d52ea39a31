// The reliability host, installed as a product installs it but without the reporter, so that
// a cycle's search for it fails fast, and what the host answers on a data directory.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/host_installation.h"

namespace lumenpyx::testing {

struct HostAnswers {
    int exitCode = -1;    // -1: killed or crashed
    int initialize = -1;  // what Initialize answered; -1 when the answers file is missing
    std::map<std::string, int> strategies;
};

HostInstallation InstallReliabilityHost();
// The host's arguments for a run on the data directory that writes no answers.
std::vector<std::string> ArgumentsWithoutAnswers(const std::filesystem::path& dataDirectory);
// The host's arguments for a run on the data directory that writes its answers for the layers
// into the file.
std::vector<std::string> ArgumentsForAnswers(const std::filesystem::path& dataDirectory,
                                             const std::filesystem::path& answersFile,
                                             const std::vector<std::string>& layers);
// What a host that has ended wrote into its answers file, with the exit code given.
HostAnswers ReadAnswers(const std::filesystem::path& answersFile, int exitCode);
// Runs the host to its end on the data directory and reads what it answered for the layers.
HostAnswers RunForAnswers(const HostInstallation& host, const std::filesystem::path& dataDirectory,
                          const std::vector<std::string>& layers);

}  // namespace lumenpyx::testing
