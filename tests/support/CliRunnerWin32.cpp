#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "ChildProcess.h"
#include "base/Utf8Path.h"
#include "support/CliRunner.h"

namespace tavrel::test {
namespace {

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A file handle the child inherits: the null device to read, or a new file to write.
class InheritedFile {
public:
    InheritedFile(const std::wstring& name, bool write) {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        handle_ = ::CreateFileW(name.c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                write ? CREATE_ALWAYS : OPEN_EXISTING, 0, nullptr);
    }
    ~InheritedFile() {
        if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
    }
    InheritedFile(const InheritedFile&) = delete;
    InheritedFile& operator=(const InheritedFile&) = delete;
    HANDLE get() const { return handle_; }
    bool ok() const { return handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_;
};

}  // namespace

// Windows: no shell in between; the arguments go to CreateProcessW quoted for
// CommandLineToArgvW, stdout and stderr into files.
CliRun RunCli(const std::filesystem::path& scratch, const std::vector<std::string>& args) {
    CliRun run;
    const char* cli = std::getenv("TAVREL_CLI");
    if (!cli) {
        run.err = "TAVREL_CLI is not set";
        return run;
    }
    const std::wstring program = PathFromUtf8(cli).wstring();
    std::wstring command_line = detail::QuoteArgument(program);
    for (const auto& a : args)
        command_line += L" " + detail::QuoteArgument(PathFromUtf8(a).wstring());

    const auto out = scratch / "cli-stdout.txt";
    const auto err = scratch / "cli-stderr.txt";
    {
        InheritedFile input(L"NUL", false);
        InheritedFile output(out.wstring(), true);
        InheritedFile error(err.wstring(), true);
        if (!input.ok() || !output.ok() || !error.ok()) {
            run.err = "cannot open the output files of tavrel-cli";
            return run;
        }
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = input.get();
        startup.hStdOutput = output.get();
        startup.hStdError = error.get();
        PROCESS_INFORMATION process{};
        // Wine now and then fails to start a process while another test starts one; the
        // program itself is not involved yet, so a start is tried a few times.
        bool started = false;
        for (int attempt = 0; attempt < 3 && !started; ++attempt) {
            if (attempt > 0) ::Sleep(200);
            started = ::CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                                       CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process);
        }
        if (!started) {
            run.err = "cannot start tavrel-cli (error " + std::to_string(::GetLastError()) + ")";
            return run;
        }
        ::CloseHandle(process.hThread);
        ::WaitForSingleObject(process.hProcess, INFINITE);
        DWORD code = 0;
        if (::GetExitCodeProcess(process.hProcess, &code)) run.exit_code = static_cast<int>(code);
        ::CloseHandle(process.hProcess);
    }
    run.out = ReadAll(out);
    run.err = ReadAll(err);
    return run;
}

}  // namespace tavrel::test
