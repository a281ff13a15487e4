#pragma once

#include <filesystem>
#include <optional>
#include <string>

// "Tavrel.ini" in the program directory: [GamePath] PATH_Ostrim and [TOOLSET] LOGOUT.
// Look-ups ignore letter case; writing keeps every other section, key and comment; values
// are UTF-8 and come back byte for byte, whatever their length.
namespace tavrel {

inline constexpr const char* kSettingsFileName = "Tavrel.ini";

struct Settings {
    bool file_exists = false;
    std::string game_path;     // PATH_Ostrim, default ""
    std::string logout = "0";  // LOGOUT, default "0"
};

Settings ReadSettings(const std::filesystem::path& program_dir);
// Parses settings text (what ReadSettings reads from the file).
Settings ParseSettings(const std::string& text);
[[nodiscard]] bool WriteGamePath(const std::filesystem::path& program_dir,
                                 const std::string& game_path);

// Any other setting of the file (the desktop keeps its own section): the value, or `fallback`
// when the file, section or key is missing. Writing keeps everything else in the file.
std::string ReadSetting(const std::filesystem::path& program_dir, const std::string& section,
                        const std::string& key, const std::string& fallback = "");
bool WriteSetting(const std::filesystem::path& program_dir, const std::string& section,
                  const std::string& key, const std::string& value);

// How an INI file writes "key=value": "key = value" (the settings file) or "key=value" (the
// change log, as the profile functions write it).
enum class IniSpacing { AroundEquals, None };
// Sets one key of the INI file at `path`, keeping everything else in it. The file is read,
// changed and written back under the lock "<path>.lock", through a unique side file renamed
// over it: two processes changing different keys both keep their change, and a full disk
// leaves the old file as it was. False when any step failed.
bool WriteIniValue(const std::filesystem::path& path, const std::string& section,
                   const std::string& key, const std::string& value, IniSpacing spacing);

// The directory of the running executable.
std::filesystem::path ExecutableDirectory();

}  // namespace tavrel
