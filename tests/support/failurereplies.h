#pragma once

#include "support/loopbackserver.h"

#include <QList>

// The ways a request to the service fails, for every core test that shows what the app
// does then. `answer` is a body the request's own success would carry: a failure that
// carries it (a 404, a cut-off body) must still count as a failure.
struct FailureReply
{
    const char* name;
    LoopbackServer::Reply reply;
    bool refused; // nothing listens: the fixture points the app at a closed port
    // The whole answer arrives with status 200, only not as a form: a request that does not
    // read its answer has succeeded.
    bool answered;
};

[[nodiscard]] QList<FailureReply> failureReplies(const QByteArray& answer);
