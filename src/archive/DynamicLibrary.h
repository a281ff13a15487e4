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

// True when the library and the folder holding it can be changed by their owner only (and
// the owner is this user or root). On Windows, where that is the folder's access list, no
// check is made and the answer is true.
bool OnlyOwnerCanChange(const std::filesystem::path& library);

// The compression plug-in's file name under Plugins/: "VESKLW.dll" on Windows, "VESKLW.so"
// elsewhere.
extern const char* const kLwPluginFileName;

}  // namespace tavrel
