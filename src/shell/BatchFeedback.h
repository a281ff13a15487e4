#pragma once

#include <QString>
#include <string>

namespace tavrel::shell {

struct ShellContext;

// What a running batch adds to a message of the libraries: when the message refuses one
// picture file (a batch import that cannot take it, a batch export that cannot write it),
// the file's name and, for an import, the size its frame needs; the name is also recorded
// in ctx.refused_files for the summary. Empty for every other message. Runs on the
// user-interface thread while the worker waits, so the browsing state is still.
QString RefusalDetail(ShellContext& ctx, const std::string& text);

// The summary of the batch that just ended: frames exported, or replaced / unchanged /
// refused, and the refused files by name.
QString BatchSummary(const ShellContext& ctx);
// The one-line form for the status bar.
QString BatchStatusLine(const ShellContext& ctx);

}  // namespace tavrel::shell
