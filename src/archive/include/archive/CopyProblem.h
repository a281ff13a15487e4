#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace tavrel {

// A block's temporary copy that was passed over for the archive's own entry: it could not be
// read, or it does not stand for the block. The copy stays on disk as it is.
struct CopyProblem {
    std::uint32_t block = 0;
    std::filesystem::path path;
    std::string reason;  // what is wrong with it, in plain words
};

// "the temporary copy <path> of block <n> cannot be used: <reason>"
std::string CopyProblemText(const CopyProblem& problem);

}  // namespace tavrel
