#pragma once

#include <filesystem>

namespace tavrel::shell {

// Whether the archive at `archive` has temporary block copies ("%.5d.data" files in its
// temporary block folder below `program_dir`): changes that Save has not yet written.
// Reads only; it claims no folder.
bool HasPendingCopies(const std::filesystem::path& program_dir,
                      const std::filesystem::path& archive);

}  // namespace tavrel::shell
