#pragma once
// A plain HTTP GET client over libcurl: connect, read and whole-transfer
// time-outs, no proxy, cookies kept for the client's life, redirects not
// followed. Only http:// addresses are fetched. Errors are values: no
// connection, a time-out, a response that is not 2xx, a body over the size
// limit, a body that ends before its announced end.
#include <cstddef>
#include <memory>
#include <string>

namespace http {

struct Status {
  std::string error;  // empty on success; otherwise a Korean reason, curl's own words after it in parentheses
  long code = 0;      // the response's status code, 0 when none arrived
  // The response announced its body's length (Content-Length) and the body
  // met it; without it a body cut when the connection closed looks whole.
  bool lengthConfirmed = false;
  explicit operator bool() const { return error.empty(); }
};

class Client {
 public:
  Client();
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // Longest wait for the connection (name look-up included), in ms.
  int ConnectTimeout = 3000;
  // Longest wait for the next bytes of the response once connected, in ms.
  int ReadTimeout = 5000;
  // Longest time for the whole transfer, connection included, in ms: a server
  // that keeps sending a byte now and then never trips the read time-out.
  int TransferTimeout = 60000;
  // Largest body accepted, in bytes.
  size_t MaxBodyBytes = size_t(64) << 20;

  // GET url; the whole body goes to body (emptied first). On failure body is
  // empty.
  Status Get(const std::string& url, std::string& body);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace http
