#include "ShellContext.h"

namespace tavrel::shell {

bool FlushPendingBlock(ShellContext& ctx) {
    if (ctx.batch_active) return false;  // the batch's worker owns the tree
    return FlushBeforeLeaving(ctx.session);
}

}  // namespace tavrel::shell
