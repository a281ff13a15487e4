#include <SimpleIni.h>

#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "batch/BatchState.h"

namespace tavrel {

void DeleteChangeLog(const std::filesystem::path& program_dir) {
    std::error_code ec;
    std::filesystem::remove(program_dir / kChangeLogName, ec);  // a missing file is no error
}

// The file is read and written through std::filesystem::path, not SimpleIni's LoadFile and
// SaveFile: those take a narrow file name, which Windows reads in the ANSI code page, so a
// program folder with a Chinese name would not be found there.
bool WriteChangeLogEntry(const std::filesystem::path& program_dir, const std::string& archive_name,
                         std::uint32_t block) {
    const std::filesystem::path path = program_dir / kChangeLogName;
    CSimpleIniA ini;
    ini.SetUnicode(true);
    ini.SetSpaces(false);  // "27=1", as the profile functions write it
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) {
        std::ifstream in(path, std::ios::binary);
        if (!in) return false;
        const std::string text{std::istreambuf_iterator<char>(in),
                               std::istreambuf_iterator<char>()};
        if (in.bad() || ini.LoadData(text.data(), text.size()) < 0) return false;
    }
    ini.SetValue(archive_name.c_str(), std::to_string(block).c_str(), "1");
    std::string text;
    if (ini.Save(text) < 0) return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    return !out.fail();
}

}  // namespace tavrel
