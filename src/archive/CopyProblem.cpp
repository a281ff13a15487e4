/*
 * Turns a CopyProblem into one sentence naming the temporary copy's path as UTF-8, its block and
 * the reason.
 */
#include "archive/CopyProblem.h"

#include "base/Utf8Path.h"

namespace tavrel {

std::string CopyProblemText(const CopyProblem& problem) {
    return "the temporary copy " + PathToUtf8(problem.path) + " of block " +
           std::to_string(problem.block) + " cannot be used: " + problem.reason;
}

}  // namespace tavrel
