/*
 * Transfers sit in a map until the test ends them or the code under test cancels them. respond()
 * and fail() both lead to end(), which takes the transfer out of the map and posts its completion
 * to the main loop, so no completion runs inside the call that ended it.
 */
#include "platform/net/FakeTransport.h"

#include "platform/foundation/RunLoop.h"

#include <stdexcept>

HttpTransport::TransferId FakeTransport::start(const HttpRequestSpec& spec, Completion done)
{
    TransferId id = m_nextId++;
    m_running.emplace(id, Transfer{spec, std::move(done)});
    m_started.push_back(spec);
    return id;
}

void FakeTransport::cancel(TransferId id)
{
    // The completion is destroyed without running; an id that has already ended or was never given
    // out is not counted.
    if (m_running.erase(id))
        ++m_cancelledCount;
}

HttpResult FakeTransport::sendSynchronous(const HttpRequestSpec& spec)
{
    if (!respondSynchronously)
        return HttpResult::failed(HttpFailureKind::ConnectionFailure, "no fake answer");
    return respondSynchronously(spec);
}

std::vector<HttpTransport::TransferId> FakeTransport::running() const
{
    // Ids rise from 1 and the map is sorted by id, so this is the order of starting.
    std::vector<TransferId> ids;
    for (const auto& [id, transfer] : m_running)
        ids.push_back(id);
    return ids;
}

const HttpRequestSpec& FakeTransport::spec(TransferId id) const
{
    auto it = m_running.find(id);
    if (it == m_running.end())
        throw std::out_of_range("no running fake transfer with this id");
    return it->second.spec;
}

void FakeTransport::respond(TransferId id, int status, std::string body, HttpHeaders headers)
{
    // A body past the request's limit ends it as the real transport would.
    if (auto it = m_running.find(id);
        it != m_running.end() && it->second.spec.maxBodyBytes && body.size() > it->second.spec.maxBodyBytes) {
        // With a limit of 10, a body of 10 bytes passes and one of 11 fails; a limit of 0 skips
        // the check.
        fail(id, HttpFailureKind::FileManagement);
        return;
    }
    HttpResult result;
    result.statusCode = status;
    result.body = std::move(body);
    result.headers = std::move(headers);
    end(id, std::move(result));
}

void FakeTransport::fail(TransferId id, HttpFailureKind kind) { end(id, HttpResult::failed(kind, "fake failure")); }

void FakeTransport::end(TransferId id, HttpResult result)
{
    auto it = m_running.find(id);
    if (it == m_running.end())
        throw std::out_of_range("no running fake transfer with this id");
    // Taken out before the erase destroys it; ending the same id twice then throws.
    Completion done = std::move(it->second.done);
    m_running.erase(it);
    RunLoop::main().post([done = std::move(done), result = std::move(result)]() mutable { done(std::move(result)); });
}
