/*
 * Serves every GET through one handler that, under the mutex, counts the request for its path,
 * keeps its headers and picks the scripted reply by that count, then shapes the response as the
 * reply asks: delayed, truncated, trickled, cut chunked, unsized or whole. serve and clear replace
 * the scripts and reset the counts under the same mutex, which requests and lastHeader also take
 * to read them back. The destructor sets stopping before stopping the server so trickling replies
 * end early, then joins the listening thread.
 */
#include "tests/support/httpserver.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <thread>

struct TestHttpServer::Impl {
  httplib::Server server;
  std::thread thread;
  mutable std::mutex mutex;
  std::map<std::string, std::vector<HttpReply>> replies;
  std::map<std::string, int> counts;
  httplib::Headers lastHeaders;
  std::atomic<bool> stopping{false};  // ends replies still trickling
};

TestHttpServer::TestHttpServer(int n) : impl_(std::make_unique<Impl>()), host_("127.0.0." + std::to_string(n)) {
  Impl* d = impl_.get();
  d->server.set_keep_alive_max_count(100);
  d->server.Get(".*", [d](const httplib::Request& req, httplib::Response& res) {
    HttpReply reply{404, "not found"};
    {
      std::lock_guard lock(d->mutex);
      // The count from before the increment picks the reply: the third request (seen 2) to a path
      // with two replies gets the second, as the index is clamped to the last.
      const int seen = d->counts[req.path]++;
      d->lastHeaders = req.headers;
      auto it = d->replies.find(req.path);
      if (it != d->replies.end() && !it->second.empty())
        reply = it->second[std::min<size_t>(seen, it->second.size() - 1)];
    }
    if (reply.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(reply.delayMs));
    res.status = reply.status;
    if (reply.truncated) {
      const std::string body = reply.body;
      // The +1 keeps the announced length above what is sent even for an empty body, and returning
      // false after the first call leaves the client short.
      res.set_content_provider(body.size() * 2 + 1, "application/octet-stream",
                               [body](size_t offset, size_t, httplib::DataSink& sink) {
                                 if (offset == 0) sink.write(body.data(), body.size());
                                 return offset == 0;  // false closes the connection short
                               });
    } else if (reply.trickleMs > 0) {
      const std::string body = reply.body;
      const int pause = reply.trickleMs;
      res.set_content_provider(body.size(), "application/octet-stream",
                               [body, pause, d](size_t offset, size_t, httplib::DataSink& sink) {
                                 // Pausing in 10 ms slices lets the destructor's stopping flag end
                                 // a slow reply quickly; each call then sends the single byte at
                                 // offset.
                                 for (int waited = 0; waited < pause; waited += 10) {
                                   if (d->stopping) return false;
                                   std::this_thread::sleep_for(std::chrono::milliseconds(10));
                                 }
                                 return sink.write(body.data() + offset, 1);
                               });
    } else if (reply.chunkedCut) {
      const std::string body = reply.body;
      res.set_chunked_content_provider("application/octet-stream",
                                       [body](size_t offset, httplib::DataSink& sink) {
                                         if (offset == 0) sink.write(body.data(), body.size());
                                         return offset == 0;  // false closes before the last chunk
                                       });
    } else if (reply.noLength) {
      const std::string body = reply.body;
      res.set_content_provider("application/octet-stream", [body](size_t offset, httplib::DataSink& sink) {
        if (offset == 0) sink.write(body.data(), body.size());
        // An empty body returns false at once, so the connection closes with no body at all.
        return offset == 0 && !body.empty();  // false closes the connection, which ends the body
      });
    } else {
      res.set_content(reply.body, "application/octet-stream");
    }
  });
  // Listening starts on its own thread only when binding succeeded, so a failed server leaves no
  // thread for the destructor to join.
  ok_ = d->server.bind_to_port(host_, 8000);
  if (ok_) d->thread = std::thread([d] { d->server.listen_after_bind(); });
}

TestHttpServer::~TestHttpServer() {
  impl_->stopping = true;
  impl_->server.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

void TestHttpServer::serve(const std::string& path, std::vector<HttpReply> replies) {
  std::lock_guard lock(impl_->mutex);
  impl_->replies[path] = std::move(replies);
  // With its count reset, a path scripted again starts from its first reply.
  impl_->counts[path] = 0;
}

void TestHttpServer::clear() {
  std::lock_guard lock(impl_->mutex);
  impl_->replies.clear();
  impl_->counts.clear();
}

int TestHttpServer::requests(const std::string& path) const {
  std::lock_guard lock(impl_->mutex);
  auto it = impl_->counts.find(path);
  return it == impl_->counts.end() ? 0 : it->second;
}

std::string TestHttpServer::lastHeader(const std::string& name) const {
  std::lock_guard lock(impl_->mutex);
  auto it = impl_->lastHeaders.find(name);
  // The headers are those of the latest request to any path; an absent name gives an empty string.
  return it == impl_->lastHeaders.end() ? std::string() : it->second;
}
