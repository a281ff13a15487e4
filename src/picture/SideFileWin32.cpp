/*
 * Windows forms of the side-file calls, built on process handles and FlushFileBuffers; a folder
 * needs no sync here.
 */
#include <windows.h>

#include "SideFile.h"

namespace tavrel::detail {

unsigned long ProcessNumber() { return ::GetCurrentProcessId(); }

bool ProcessExists(unsigned long number) {
    HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, number);
    // Access denied means the process exists but cannot be opened, so it counts as existing.
    if (process == nullptr) return ::GetLastError() == ERROR_ACCESS_DENIED;
    // A zero wait times out only while the process object is unsignalled, that is, still running.
    const bool running = ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    ::CloseHandle(process);
    return running;
}

bool SyncFileAt(const std::filesystem::path& path) {
    // FlushFileBuffers needs write access; the sharing flags let the open succeed while others
    // hold the file.
    HANDLE file = ::CreateFileW(path.wstring().c_str(), GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool synced = ::FlushFileBuffers(file) != 0;
    ::CloseHandle(file);
    return synced;
}

void SyncFolderOf(const std::filesystem::path&) {}

}  // namespace tavrel::detail
