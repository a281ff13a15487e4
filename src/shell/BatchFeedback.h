#pragma once

#include <QString>
#include <string>

#include "batch/RunBatch.h"

namespace tavrel::shell {

struct ShellContext;

// What the window adds to a batch's message: when the message refuses one picture file (a
// batch import that cannot take it, a batch export that cannot write it), the file's name
// and, for an import, the size its frame needs. Every refused file is also recorded in
// ctx.refused_files for the summary. Empty for every other message.
QString RefusalDetail(ShellContext& ctx, const BatchMessage& message);

// The summary of the batch that just ended: frames exported, or replaced / unchanged /
// refused, and the refused files by name.
QString BatchSummary(const ShellContext& ctx);
// The one-line form for the status bar.
QString BatchStatusLine(const ShellContext& ctx);

}  // namespace tavrel::shell
