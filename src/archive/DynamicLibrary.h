#pragma once

#include <filesystem>
#include <memory>

// A library loaded at run time: dlopen on POSIX (DynamicLibraryPosix.cpp), LoadLibraryExW on
// Windows (DynamicLibraryWin32.cpp).
namespace tavrel {

class DynamicLibrary {
public:
    // nullptr when the file is missing or cannot be loaded.
    static std::unique_ptr<DynamicLibrary> Open(const std::filesystem::path& path);
    ~DynamicLibrary();
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    // The exported entry of that name, nullptr when there is none.
    void* Find(const char* name) const;

private:
    explicit DynamicLibrary(void* handle) : handle_(handle) {}
    void* handle_;
};

// The compression plug-in's file name under Plugins/: "VESKLW.dll" on Windows, "VESKLW.so"
// elsewhere.
extern const char* const kLwPluginFileName;

}  // namespace tavrel
