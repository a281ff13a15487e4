/*
 * Routes private messages to the window that handles them, running each handler on the
 * user-interface thread. Directory messages go to the tree pane, kMsgGamePathKnown goes to the
 * main frame, and all others go to the view. Any target that is null is skipped. FlushPendingBlock
 * refuses while a batch is active.
 */
#include "ShellContext.h"

#include "ArchiveTreePane.h"
#include "MainWindow.h"
#include "PictureView.h"
#include "UiThreadCall.h"

namespace tavrel::shell {

void SendPrivateMessage(ShellContext& ctx, PrivateMessage message) {
    switch (message) {
        case kMsgOpenGameDir:
        case kMsgChangeGameDir:
            if (ctx.tree)
                RunOnUiThreadBlocking(ctx.tree, [&] { ctx.tree->HandleMessage(message); });
            return;
        case kMsgGamePathKnown:
            if (ctx.frame)
                RunOnUiThreadBlocking(ctx.frame, [&] { ctx.frame->HandleMessage(message); });
            return;
        default:
            if (ctx.view)
                RunOnUiThreadBlocking(ctx.view, [&] { ctx.view->HandleMessage(message); });
            return;
    }
}

bool FlushPendingBlock(ShellContext& ctx) {
    // Refused, so the user-interface thread never writes the tree while the worker uses it.
    if (ctx.batch_active) return false;  // the batch's worker owns the tree
    return FlushBeforeLeaving(ctx.session);
}

}  // namespace tavrel::shell
