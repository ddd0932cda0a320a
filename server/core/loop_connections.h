// The admitted connections the listener's event loop reads itself: their requests arrive without
// a thread waiting for them, quick ones (static files, SSI pages) are answered inline, and a
// connection moves to a worker thread for the rest of its life when a request needs more (a
// report run, parameters, credentials), when an answer does not leave without waiting, or when
// the client's last bytes must be drained before closing. A request head must arrive within
// server.http.headtimeout, the whole request within server.http.sockettimeout, as on a worker.
//
// Threads: used by the listening thread only. The sessions it hands over run on the context's
// worker threads.
#pragma once

#include <chrono>
#include <cstdint>
#include <list>
#include <memory>
#include <optional>

#include "server/core/http_context.h"
#include "server/core/request_reader.h"
#include "server/core/server_session.h"

namespace rs {

// What an epoll event of the listener's loop points at.
struct TfrxLoopWatch {
  enum class Kind { kWake, kListen, kRefused, kConnection };
  explicit TfrxLoopWatch(Kind k) : kind(k) {}
  Kind kind;
};

class TfrxLoopConnections {
 public:
  TfrxLoopConnections(std::shared_ptr<TfrxHttpContext> context, int epoll_fd) : context_(std::move(context)), epoll_fd_(epoll_fd) {}
  ~TfrxLoopConnections() { CloseAll(); }
  TfrxLoopConnections(const TfrxLoopConnections&) = delete;
  TfrxLoopConnections& operator=(const TfrxLoopConnections&) = delete;

  // A session just admitted (registered, counted in the session manager): counts it as current
  // and reads what its client has sent already.
  void Add(std::shared_ptr<TfrxServerSession> session, std::shared_ptr<TfrxClientSlot> slot);
  // The socket of watch (a connection of this set) is readable or has ended.
  void OnEvent(TfrxLoopWatch* watch);
  // Answers or ends the connections whose deadline has passed.
  void ExpireDue(Deadline now);
  // The earliest deadline of a connection (may lie in the past when a connection has ended since).
  std::optional<Deadline> NextDeadline() const { return next_deadline_; }
  size_t Count() const { return connections_.size(); }

  // The listener stops: every connection goes on on a worker (HandOverAll) or is closed (CloseAll).
  void HandOverAll();
  void CloseAll();

 private:
  struct Connection : TfrxLoopWatch {
    Connection() : TfrxLoopWatch(Kind::kConnection) {}
    std::shared_ptr<TfrxServerSession> session;
    std::shared_ptr<TfrxClientSlot> slot;
    TfrxRequestAssembler assembler;
    Deadline head_deadline, deadline;
    bool watched = false;  // in the epoll set
    std::list<Connection>::iterator self;
  };

  // Each of these returns true when the connection stays in the set (c is gone otherwise).
  bool Read(Connection& c);
  bool Process(Connection& c);
  bool Deliver(Connection& c, const HttpReply& reply);
  bool AnswerUnreadable(Connection& c, const ReadResult& r);

  void StartRequest(Connection& c);
  Deadline DueAt(const Connection& c) const;
  void Close(Connection& c);
  void HandOver(Connection& c, TfrxServerSession::Resume what, std::optional<RawRequest> request, HttpReply rest);
  void Finish(Connection& c);
  void Unwatch(Connection& c);

  std::shared_ptr<TfrxHttpContext> context_;
  int epoll_fd_;
  std::list<Connection> connections_;
  std::optional<Deadline> next_deadline_;
};

}  // namespace rs
