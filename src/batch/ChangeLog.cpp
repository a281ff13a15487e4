#include <string>
#include <system_error>

#include "batch/BatchState.h"
#include "browse/SettingsFile.h"

namespace tavrel {

void DeleteChangeLog(const std::filesystem::path& program_dir) {
    std::error_code ec;
    std::filesystem::remove(program_dir / kChangeLogName, ec);  // a missing file is no error
}

// Through the same locked read-modify-write as the settings file (and through the path, not
// a narrow file name, so that a program folder with a Chinese name works on Windows).
Result<void, ChangeLogError> WriteChangeLogEntry(const std::filesystem::path& program_dir,
                                                 const std::string& archive_name,
                                                 std::uint32_t block) {
    const std::filesystem::path log = program_dir / kChangeLogName;
    if (!WriteIniValue(log, archive_name, std::to_string(block), "1", IniSpacing::None)) {
        return Fail(ChangeLogError{log});
    }
    return {};
}

}  // namespace tavrel
