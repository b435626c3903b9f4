/*
 * Builds the failure table from one successful body, from a closed port to a server that never
 * answers. The first row's reply is empty because no server is reached; only the 200 page counts
 * as answered.
 */
#include "support/failurereplies.h"

QList<FailureReply> failureReplies(const QByteArray& answer)
{
    using R = LoopbackServer::Reply;
    const QByteArray html = "<html><body><h1>500 Internal Server Error</h1></body></html>";
    return {
        { "refused connection", R {}, true, false },
        { "HTTP 500 with an HTML page", R { 500, html, "text/html" }, false, false },
        { "HTTP 404 with a form body", R { 404, answer }, false, false },
        { "HTML page with status 200", R { 200, html, "text/html" }, false, true },
        { "reset in the middle of the body",
            R { 200, answer, "application/x-www-form-urlencoded", R::Mode::ResetInBody }, false,
            false },
        { "stalled server", R { 200, {}, {}, R::Mode::Stall }, false, false },
    };
}
