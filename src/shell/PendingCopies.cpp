/*
 * Looks for pending copies by filling only the path and name of an ArchiveIndex, asking
 * BlockTempDir where that archive's temporary block folder lies, and listing it. The first regular
 * file with a copy's name ends the search with true; no folder, an unreadable folder or no such
 * file gives false.
 */
#include "PendingCopies.h"

#include <cctype>
#include <system_error>

#include "archive/ArchiveIndex.h"
#include "base/Utf8Path.h"

namespace tavrel::shell {
namespace {

bool IsBlockCopyName(const std::string& name) {
    // For example, "00012.data" passes: ten characters, ".data" at offset 5 and five digits before
    // it. "12.data" and "00012.dat" fail.
    if (name.size() != 10 || name.compare(5, 5, ".data") != 0) return false;
    for (int i = 0; i < 5; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
    }
    return true;
}

}  // namespace

bool HasPendingCopies(const std::filesystem::path& program_dir,
                      const std::filesystem::path& archive) {
    ArchiveIndex index;
    index.archive_path = archive;
    index.archive_name = PathToUtf8(archive.filename());
    std::error_code ec;
    const auto dir = BlockTempDir(index, program_dir);
    if (!std::filesystem::is_directory(dir, ec)) return false;
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code type_ec;
        if (it->is_regular_file(type_ec) && IsBlockCopyName(PathToUtf8(it->path().filename())))
            return true;
    }
    return false;
}

}  // namespace tavrel::shell
