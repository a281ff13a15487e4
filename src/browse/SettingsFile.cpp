// SimpleIni's conversion (ICU on Linux, Win32 on Windows) is chosen by the build.
#include "browse/SettingsFile.h"

#include <SimpleIni.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>

#include "TextEncoding.h"
#include "archive/DurableFile.h"

// "Tavrel.ini": an INI file kept as UTF-8 (a hand-edited UTF-16 or ANSI file is read as well,
// and written back as UTF-8). Section and key names are looked up without
// regard to letter case, blanks around a value are ignored and values have no length limit.
namespace tavrel {

namespace {

constexpr const char* kGamePathSection = "GamePath";
constexpr const char* kGamePathKey = "PATH_Ostrim";
constexpr const char* kToolsetSection = "TOOLSET";
constexpr const char* kLogoutKey = "LOGOUT";

std::filesystem::path SettingsPath(const std::filesystem::path& program_dir) {
    return program_dir / kSettingsFileName;
}

bool ReadText(const std::filesystem::path& path, std::string& text) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    text = SettingsTextAsUtf8(std::move(buffer).str());
    return !in.bad();
}

void LoadIni(CSimpleIniA& ini, const std::string& text) {
    ini.SetUnicode(true);
    ini.SetMultiKey(false);
    ini.SetMultiLine(false);
    ini.LoadData(text.data(), text.size());
}

}  // namespace

Settings ParseSettings(const std::string& text) {
    CSimpleIniA ini;
    LoadIni(ini, text);
    Settings settings;
    settings.game_path = ini.GetValue(kGamePathSection, kGamePathKey, "");
    settings.logout = ini.GetValue(kToolsetSection, kLogoutKey, "0");
    return settings;
}

Settings ReadSettings(const std::filesystem::path& program_dir) {
    std::string text;
    if (!ReadText(SettingsPath(program_dir), text)) return Settings{};
    Settings settings = ParseSettings(text);
    settings.file_exists = true;
    return settings;
}

bool WriteGamePath(const std::filesystem::path& program_dir, const std::string& game_path) {
    return WriteSetting(program_dir, kGamePathSection, kGamePathKey, game_path);
}

}  // namespace tavrel

namespace tavrel {

std::string ReadSetting(const std::filesystem::path& program_dir, const std::string& section,
                        const std::string& key, const std::string& fallback) {
    std::string text;
    if (!ReadText(SettingsPath(program_dir), text)) return fallback;
    CSimpleIniA ini;
    LoadIni(ini, text);
    return ini.GetValue(section.c_str(), key.c_str(), fallback.c_str());
}

bool WriteIniValue(const std::filesystem::path& path, const std::string& section,
                   const std::string& key, const std::string& value, IniSpacing spacing) {
    // Read, changed and written back under this lock, so that two processes changing
    // different keys at once both keep their change.
    std::filesystem::path lock_path = path;
    lock_path += ".lock";
    const FileLock lock(lock_path);
    if (!lock.held()) return false;
    std::string text;
    std::error_code ec;
    if (std::filesystem::exists(path, ec) && !ReadText(path, text)) return false;
    CSimpleIniA ini;
    LoadIni(ini, text);
    ini.SetSpaces(spacing == IniSpacing::AroundEquals);
    if (ini.SetValue(section.c_str(), key.c_str(), value.c_str()) < 0) return false;
    std::string out;
    if (ini.Save(out) < 0) return false;
    // A unique side file, flushed and renamed over the old one: a full disk or a second
    // writer never leaves a half-written or foreign file in its place.
    const ByteView bytes(reinterpret_cast<const std::uint8_t*>(out.data()), out.size());
    return WriteFileAtomically(path, bytes).ok();
}

bool WriteSetting(const std::filesystem::path& program_dir, const std::string& section,
                  const std::string& key, const std::string& value) {
    return WriteIniValue(SettingsPath(program_dir), section, key, value, IniSpacing::AroundEquals);
}

}  // namespace tavrel
