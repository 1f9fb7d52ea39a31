// Where pyx finds the libraries it runs with, relative to its own executable: beside it, as in
// the build tree and the Windows package, then in the installation's library folder, as in the
// Linux package (bin/pyx beside lib/liblumenpyx.so and lib/rquill.dll).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pyx {

// The folders searched, in order, each with a final separator; empty when pyx's own path is
// unknown.
std::vector<std::u16string> CompanionFolders();

// The path of the file in the first of those folders that holds it (a folder of that name does
// not count); none when no folder does.
std::optional<std::u16string> FindCompanion(const std::u16string& fileName);

// The development reporter rquill.dll of pyx's installation, loaded before the component: the
// component takes a reporter already loaded in the process before it searches the host's
// folders, so the reporter is found wherever the component is loaded from. Without one, or when
// it does not load, the component's own search goes on as in any host.
void LoadCompanionReporter();

}  // namespace pyx
