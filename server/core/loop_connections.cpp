#include "server/core/loop_connections.h"

#include <sys/epoll.h>

#include <algorithm>
#include <vector>

#include "platform/local_time.h"
#include "server/admin/server_log.h"
#include "server/core/worker_threads.h"

namespace rs {
namespace {

constexpr size_t kReceiveChunk = 16 * 1024;

void Log(int level, const std::string& text) { LogLine(level, NowText() + "\t" + text); }

}  // namespace

void TfrxLoopConnections::Add(std::shared_ptr<TfrxServerSession> session, std::shared_ptr<TfrxClientSlot> slot) {
  Connection& c = connections_.emplace_back();
  c.self = std::prev(connections_.end());
  c.session = std::move(session);
  c.slot = std::move(slot);
  c.session->Begin();
  StartRequest(c);
  // The request is usually there already: read first, watch the socket only when it is not.
  if (!Read(c)) return;
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.ptr = static_cast<TfrxLoopWatch*>(&c);
  if (::epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, c.session->Socket(), &event) == 0) {
    c.watched = true;
  } else {
    HandOver(c, TfrxServerSession::Resume::kRead, std::nullopt, {});  // a worker can still wait for it
  }
}

void TfrxLoopConnections::OnEvent(TfrxLoopWatch* watch) { Read(*static_cast<Connection*>(watch)); }

void TfrxLoopConnections::StartRequest(Connection& c) {
  const auto now = std::chrono::steady_clock::now();
  c.deadline = now + std::chrono::seconds(context_->socket_timeout);
  // A client that is slow to say what it wants holds a connection for the head timeout only.
  c.head_deadline = now + std::chrono::seconds(context_->head_timeout);
  const Deadline due = DueAt(c);
  if (!next_deadline_ || due < *next_deadline_) next_deadline_ = due;
}

Deadline TfrxLoopConnections::DueAt(const Connection& c) const {
  return c.assembler.HeadComplete() ? c.deadline : std::min(c.head_deadline, c.deadline);
}

bool TfrxLoopConnections::Read(Connection& c) {
  size_t n = 0;
  try {
    n = ReceiveAvailable(c.session->Socket(), c.assembler.Buffer(), kReceiveChunk);
  } catch (const SocketError& e) {
    if (!c.session->StopRequested())
      context_->ClientError(c.session->RemoteIP(), c.session->SessionId(), e.errno_value());
    Finish(c);
    return false;
  }
  if (n == kNothingYet) return true;
  if (n == 0) {
    const ReadResult ended = c.assembler.Ended();
    if (ended.outcome == ReadOutcome::kClosed) {
      Finish(c);
      return false;
    }
    return AnswerUnreadable(c, ended);
  }
  return Process(c);
}

bool TfrxLoopConnections::Process(Connection& c) {
  for (;;) {
    RawRequest request;
    bool complete = false;
    const ReadResult r = c.assembler.Take(request, complete);
    if (r.outcome != ReadOutcome::kOk) return AnswerUnreadable(c, r);
    if (!complete) return true;
    if (!TfrxServerSession::IsQuickRequest(request)) {
      HandOver(c, TfrxServerSession::Resume::kServe, std::move(request), {});
      return false;
    }
    if (!Deliver(c, c.session->ServeGuarded(request))) return false;
    StartRequest(c);  // the next request on a kept-alive connection
  }
}

bool TfrxLoopConnections::Deliver(Connection& c, const HttpReply& reply) {
  HttpReply rest;
  switch (c.session->SendWithoutWaiting(reply, rest)) {
    case TfrxServerSession::SendState::kFailed:
      Close(c);
      return false;
    case TfrxServerSession::SendState::kPartial:
      // A worker waits for the client to take the rest, with the socket timeout.
      HandOver(c, TfrxServerSession::Resume::kSendRest, std::nullopt, std::move(rest));
      return false;
    case TfrxServerSession::SendState::kSent:
      break;
  }
  if (reply.keep_alive && !c.session->StopRequested()) {
    SetNoDelay(c.session->Socket());  // the next answer must not wait for this one's acknowledgement
    return true;
  }
  Close(c);
  return false;
}

bool TfrxLoopConnections::AnswerUnreadable(Connection& c, const ReadResult& r) {
  if (r.outcome == ReadOutcome::kTimeout && (!r.received_any || c.session->StopRequested())) {
    Finish(c);  // an idle connection simply ends
    return false;
  }
  // Answers to unreadable requests never keep the connection: what follows cannot be framed.
  if (Deliver(c, c.session->AnswerUnreadable(UnreadableStatus(r.outcome), r.error))) Close(c);
  return false;
}

void TfrxLoopConnections::ExpireDue(Deadline now) {
  if (!next_deadline_ || now < *next_deadline_) return;
  std::vector<Connection*> due;
  next_deadline_.reset();
  for (Connection& c : connections_) {
    const Deadline at = DueAt(c);
    if (now >= at) due.push_back(&c);
    else if (!next_deadline_ || at < *next_deadline_) next_deadline_ = at;
  }
  for (Connection* c : due) AnswerUnreadable(*c, c->assembler.TimedOut());
}

void TfrxLoopConnections::Close(Connection& c) {
  if (c.session->CloseWithoutWaiting()) Finish(c);
  else HandOver(c, TfrxServerSession::Resume::kClose, std::nullopt, {});  // the client's last bytes are drained there
}

void TfrxLoopConnections::HandOver(Connection& c, TfrxServerSession::Resume what, std::optional<RawRequest> request,
                                   HttpReply rest) {
  Unwatch(c);
  SetNoDelay(c.session->Socket());  // a worker may answer in several writes
  std::shared_ptr<TfrxServerSession> session = std::move(c.session);
  std::shared_ptr<TfrxClientSlot> slot = std::move(c.slot);
  std::string pending = std::move(c.assembler.Buffer());
  connections_.erase(c.self);
  try {
    // The slot is given back when the job (and with it the connection) ends.
    context_->threads->Run([session, slot, context = context_, what, request = std::move(request),
                            rest = std::move(rest), pending = std::move(pending)]() mutable {
      try {
        session->ContinueOnWorker(what, std::move(request), std::move(rest), std::move(pending));
      } catch (...) {
        // Requests are guarded inside; nothing may end the process from here.
      }
      context->Unregister(session.get());
    });
  } catch (const std::exception& e) {
    Log(kErrorLog, session->RemoteIP() + " client session creation error. " + e.what());
    session->End();
    context_->Unregister(session.get());
  }
}

void TfrxLoopConnections::Finish(Connection& c) {
  // Closing the socket takes it out of the epoll set.
  c.session->End();
  context_->Unregister(c.session.get());
  connections_.erase(c.self);
}

void TfrxLoopConnections::Unwatch(Connection& c) {
  if (c.watched) ::epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, c.session->Socket(), nullptr);
  c.watched = false;
}

void TfrxLoopConnections::HandOverAll() {
  while (!connections_.empty()) HandOver(connections_.front(), TfrxServerSession::Resume::kRead, std::nullopt, {});
}

void TfrxLoopConnections::CloseAll() {
  while (!connections_.empty()) Finish(connections_.front());
}

}  // namespace rs
