/*
 * Windows side of running an outside program: CreateProcessW with a quoted command line, standard
 * streams on inheritable NUL handles and an attribute list that limits inheritance to those two
 * handles. A single WaitForSingleObject is bounded by the time-out, and TerminateProcess follows
 * if it runs out. Work folders get a random six-character suffix and are made with
 * CreateDirectoryW, retrying on name clashes.
 */
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "base/Utf8Path.h"

namespace tavrel::detail {

const char* const kProgramSuffix = ".exe";

std::filesystem::path MakeWorkFolder(const std::filesystem::path& parent,
                                     const std::string& prefix) {
    // Each attempt draws six characters from these 36 through a linear congruential step seeded
    // from the performance counter and the process id, using high bits of the state.
    static const wchar_t kLetters[] = L"abcdefghijklmnopqrstuvwxyz0123456789";
    LARGE_INTEGER seed{};
    ::QueryPerformanceCounter(&seed);
    unsigned long long state = static_cast<unsigned long long>(seed.QuadPart) ^
                               (static_cast<unsigned long long>(::GetCurrentProcessId()) << 32);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::wstring suffix;
        for (int i = 0; i < 6; ++i) {
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            suffix.push_back(kLetters[(state >> 33) % 36]);
        }
        const std::filesystem::path name = parent / (PathFromUtf8(prefix).wstring() + suffix);
        // CreateDirectoryW fails when anything is at the name: the folder is new and ours.
        if (::CreateDirectoryW(name.wstring().c_str(), nullptr)) return name;
        // Only a name clash is worth another try; any other failure, or 100 clashes in a row,
        // gives the empty path.
        if (::GetLastError() != ERROR_ALREADY_EXISTS) return {};
    }
    return {};
}

bool IsExecutableFile(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

std::wstring QuoteArgument(const std::wstring& argument) {
    // A non-empty argument without blanks or quotes goes through as it is; an empty one becomes a
    // pair of quotes so it still counts as an argument.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return argument;
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') {
            // Backslashes that run up to a quote are doubled and one more escapes the quote: a,
            // backslash, quote, b gives a, three backslashes, quote, b inside the outer quotes.
            quoted.append(backslashes * 2 + 1, L'\\');
        } else {
            quoted.append(backslashes, L'\\');
        }
        backslashes = 0;
        quoted.push_back(c);
    }
    quoted.append(backslashes * 2, L'\\');
    quoted.push_back(L'"');
    return quoted;
}

namespace {

class NullDevice {
public:
    NullDevice(DWORD access) {
        // The handle is made inheritable so the child can receive it as a standard stream; a
        // failed open leaves INVALID_HANDLE_VALUE, which RunChild checks.
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        handle_ = ::CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                OPEN_EXISTING, 0, nullptr);
    }
    ~NullDevice() {
        if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
    }
    NullDevice(const NullDevice&) = delete;
    NullDevice& operator=(const NullDevice&) = delete;
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

}  // namespace

ChildResult RunChild(const std::filesystem::path& program,
                     const std::vector<std::string>& arguments,
                     const std::filesystem::path& working_dir, std::chrono::milliseconds timeout) {
    const std::wstring program_name = program.wstring();
    std::wstring command_line = QuoteArgument(program_name);
    for (const auto& a : arguments) command_line += L" " + QuoteArgument(PathFromUtf8(a).wstring());

    NullDevice input(GENERIC_READ);
    NullDevice output(GENERIC_WRITE);
    if (input.get() == INVALID_HANDLE_VALUE || output.get() == INVALID_HANDLE_VALUE) return {};
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    startup.hStdInput = input.get();
    startup.hStdOutput = output.get();
    startup.hStdError = output.get();
    // Only the two null-device handles are inherited: files that other threads of this
    // process have open at this moment (their inheritable C run-time handles) stay out of
    // the child, which could otherwise keep them open past its parent's clean-up.
    HANDLE inherited[2] = {input.get(), output.get()};
    // The first call only reports the size a one-entry list needs; the second initialises the list
    // in a buffer of that size.
    SIZE_T list_size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &list_size);
    std::vector<std::uint8_t> list_bytes(list_size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list_bytes.data());
    if (!::InitializeProcThreadAttributeList(list, 1, 0, &list_size)) return {};
    STARTUPINFOEXW startup_ex{};
    startup_ex.StartupInfo = startup;
    // cb must be the size of the extended structure once EXTENDED_STARTUPINFO_PRESENT is passed.
    startup_ex.StartupInfo.cb = sizeof startup_ex;
    startup_ex.lpAttributeList = list;
    const bool listed = ::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                                    inherited, sizeof inherited, nullptr, nullptr);
    PROCESS_INFORMATION process{};
    const std::wstring directory = working_dir.wstring();
    // bInheritHandles must be TRUE for the handle list to take effect; an empty working folder
    // lets the child start in this process's current one.
    const bool started =
        listed && ::CreateProcessW(program_name.c_str(), command_line.data(), nullptr, nullptr,
                                   TRUE, CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT, nullptr,
                                   directory.empty() ? nullptr : directory.c_str(),
                                   &startup_ex.StartupInfo, &process);
    ::DeleteProcThreadAttributeList(list);
    if (!started) return {};
    ::CloseHandle(process.hThread);
    // A negative time-out means no wait at all, and one of INFINITE ms or more is cut to INFINITE
    // − 1, so the wait always has an end.
    const auto milliseconds = timeout.count() < 0 ? 0 : timeout.count();
    const DWORD wait = ::WaitForSingleObject(
        process.hProcess,
        milliseconds >= INFINITE ? INFINITE - 1 : static_cast<DWORD>(milliseconds));
    ChildResult result{ChildOutcome::Exited, -1};
    // A timed-out wait and a failed one both end in TerminateProcess with code 1, followed by an
    // unbounded wait until the child is gone.
    if (wait != WAIT_OBJECT_0) {
        ::TerminateProcess(process.hProcess, 1);
        ::WaitForSingleObject(process.hProcess, INFINITE);
        result = {ChildOutcome::TimedOut, -1};
    } else {
        DWORD code = 0;
        // If the exit code cannot be read, the result stays Exited with -1.
        if (::GetExitCodeProcess(process.hProcess, &code))
            result.exit_code = static_cast<int>(code);
    }
    ::CloseHandle(process.hProcess);
    return result;
}

}  // namespace tavrel::detail
