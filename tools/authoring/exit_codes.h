// The exit codes of every pyx command, for a CI job to act on: findings and trouble apart.
#pragma once

namespace lumenpyx::authoring {

// The command did its job and found nothing to report.
inline constexpr int exitClean = 0;
// The command did its job and reports findings: lint warnings or errors, failed assertions, a
// layer named that nothing holds, an allowance that matched nothing.
inline constexpr int exitFindings = 1;
// The command could not do its job: a wrong command line, input that cannot be read or used, a
// library that does not load, a record that could not be written.
inline constexpr int exitTrouble = 2;

}  // namespace lumenpyx::authoring
