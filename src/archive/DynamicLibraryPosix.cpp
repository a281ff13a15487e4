/*
 * Opens shared libraries with dlopen, resolves symbols with dlsym and closes them on destruction.
 * It also checks that only root or the current effective user can change a library file and its
 * folder.
 */
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include "DynamicLibrary.h"

namespace tavrel {

const char* const kLwPluginFileName = "VESKLW.so";

std::unique_ptr<DynamicLibrary> DynamicLibrary::Open(const std::filesystem::path& path) {
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return nullptr;
    return std::unique_ptr<DynamicLibrary>(new DynamicLibrary(handle));
}

DynamicLibrary::~DynamicLibrary() { ::dlclose(handle_); }

void* DynamicLibrary::Find(const char* name) const { return ::dlsym(handle_, name); }

bool OnlyOwnerCanChange(const std::filesystem::path& library) {
    for (const auto& path : {library, library.parent_path()}) {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) return false;
        if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return false;
        // Both the file and its parent folder must pass, since a folder others can write to would
        // let them swap the file. A failed stat also rejects.
        if (st.st_uid != 0 && st.st_uid != ::geteuid()) return false;
    }
    return true;
}

}  // namespace tavrel
