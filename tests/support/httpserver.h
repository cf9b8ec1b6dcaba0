#pragma once
// A stand-in for the update server in tests: cpp-httplib on 127.0.0.N:8000,
// answering on its own thread from replies the test scripts per path. Every
// 127.x address is loopback, so each test executable takes its own N and tests
// never share a socket.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct HttpReply {
  int status = 200;
  std::string body;
  int delayMs = 0;         // wait before answering
  bool truncated = false;  // announce twice the body's length, send the body, then close
  int trickleMs = 0;       // send the body one byte at a time, this long apart
  bool chunkedCut = false; // send the body as one chunk, then close without the last chunk
  bool noLength = false;   // send the body without announcing its length, then close
};

class TestHttpServer {
 public:
  // Binds 127.0.0.n:8000 and starts serving; ok() tells whether it did.
  explicit TestHttpServer(int n);
  ~TestHttpServer();  // stops and joins
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  bool ok() const { return ok_; }
  const std::string& host() const { return host_; }

  // Requests of path take the replies in order; the last one repeats. A path
  // without replies answers 404.
  void serve(const std::string& path, std::vector<HttpReply> replies);
  void serve(const std::string& path, const std::string& body) { serve(path, {HttpReply{200, body}}); }
  void clear();

  // What the server saw.
  int requests(const std::string& path) const;
  std::string lastHeader(const std::string& name) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string host_;
  bool ok_ = false;
};

// The update server's folder on every host.
inline const std::string kUpdatePrefix = "/list/VUD1/vellgrade-update/";
