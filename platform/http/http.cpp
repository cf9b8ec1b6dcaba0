/*
 * Runs HTTP GETs through one curl handle kept for the client's life, so cookies and a kept-alive
 * connection carry from one Get to the next. Each Get sets every option again, then runs the
 * transfer with a Transfer on its stack that all three callbacks share. OnBody collects the body
 * up to its limit, OnHeader keeps the last status line, and OnProgress ends the transfer on the
 * whole-transfer or read time-out. After the transfer, the flags the callbacks set are weighed
 * before curl's own code, and that code before the response's status.
 */
#include "platform/http/http.h"

#include <curl/curl.h>

#include <chrono>
#include <mutex>

namespace http {

namespace {

using Clock = std::chrono::steady_clock;

// curl_global_init must run before the first handle is made; call_once makes a second client wait
// for the first one's init rather than run it again.
void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// State of one transfer, seen by the callbacks.
struct Transfer {
  CURL* curl = nullptr;
  std::string* body = nullptr;
  size_t maxBody = 0;
  int readTimeout = 0;
  int connectTimeout = 0;
  int transferTimeout = 0;  // 0: none
  Clock::time_point started = Clock::now();
  bool connected = false;
  curl_off_t lastBytes = -1;
  Clock::time_point lastActivity;
  bool readTimedOut = false;
  bool transferTimedOut = false;
  bool tooLarge = false;
  std::string statusLine;  // the last response's first line
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  // The limit is checked before anything is appended, so the body never passes maxBody. For
  // example, with 10 bytes of room left, a 16-byte chunk is refused whole.
  if (t->body->size() + n > t->maxBody) {
    t->tooLarge = true;
    return 0;  // makes curl stop with a write error
  }
  t->body->append(data, n);
  return n;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  std::string line(data, n);
  // curl hands over one header line at a time, so a later status line, such as the final one after
  // an interim 100, replaces an earlier one.
  if (line.rfind("HTTP/", 0) == 0) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    t->statusLine = line;
  }
  return n;
}

// Called often while bytes flow and about once a second while they do not:
// the read time-out runs from the connection and from every later byte.
int OnProgress(void* user, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  const auto now = Clock::now();
  // The whole-transfer limit is tested first, so it is the one reported when both limits are due.
  if (t->transferTimeout > 0 && now - t->started >= std::chrono::milliseconds(t->transferTimeout)) {
    t->transferTimedOut = true;
    return 1;
  }
  if (!t->connected) {
    // A connection kept alive from the last request reports no connect time,
    // only the moment the request went out; and past the connect time-out the
    // connection is up, or curl has given up.
    curl_off_t connectTime = 0, requestTime = 0;
    curl_easy_getinfo(t->curl, CURLINFO_CONNECT_TIME_T, &connectTime);
    curl_easy_getinfo(t->curl, CURLINFO_PRETRANSFER_TIME_T, &requestTime);
    // With connectTimeout 3000 and 1 s gone, neither time is set yet, so the read clock waits.
    // From 3000 ms on, the connection counts as made either way.
    if (connectTime == 0 && requestTime == 0 && now - t->started < std::chrono::milliseconds(t->connectTimeout))
      return 0;
    t->connected = true;
    t->lastActivity = now;
    t->lastBytes = dlnow;
    return 0;
  }
  if (dlnow != t->lastBytes) {
    t->lastBytes = dlnow;
    t->lastActivity = now;
    return 0;
  }
  // Since this runs about once a second while no bytes flow, a stall of just over 5000 ms may be
  // caught up to a second later.
  if (now - t->lastActivity > std::chrono::milliseconds(t->readTimeout)) {
    t->readTimedOut = true;
    return 1;  // aborts the transfer
  }
  return 0;
}

}  // namespace

struct Client::Impl {
  CURL* curl = nullptr;
  curl_slist* headers = nullptr;
};

Client::Client() : impl_(std::make_unique<Impl>()) {
  GlobalInit();
  impl_->curl = curl_easy_init();
  impl_->headers = curl_slist_append(nullptr, "Accept: text/html, */*");
  // An empty cookie file starts curl's cookie engine without reading any file.
  if (impl_->curl) curl_easy_setopt(impl_->curl, CURLOPT_COOKIEFILE, "");  // cookies kept in memory
}

Client::~Client() {
  if (impl_->curl) curl_easy_cleanup(impl_->curl);
  curl_slist_free_all(impl_->headers);
}

Status Client::Get(const std::string& url, std::string& body) {
  body.clear();
  Status st;
  if (url.empty()) {
    st.error = "서버 주소가 없습니다.";
    return st;
  }
  CURL* c = impl_->curl;
  if (!c) {
    st.error = "HTTP 클라이언트를 시작할 수 없습니다.";
    return st;
  }
  Transfer t;
  t.curl = c;
  t.body = &body;
  t.maxBody = MaxBodyBytes;
  t.readTimeout = ReadTimeout;
  // A non-positive ConnectTimeout becomes 1 ms, because curl would read 0 as its own long default.
  t.connectTimeout = ConnectTimeout > 0 ? ConnectTimeout : 1;
  t.transferTimeout = TransferTimeout > 0 ? TransferTimeout : 0;
  char errbuf[CURL_ERROR_SIZE] = {};

  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  // An empty proxy together with "*" in the no-proxy list keeps curl from taking a proxy from the
  // environment.
  curl_easy_setopt(c, CURLOPT_PROXY, "");
  curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
  // Without signals, curl's own time-outs can run in any thread.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, impl_->headers);
  curl_easy_setopt(c, CURLOPT_USERAGENT, "Mozilla/3.0 (compatible; Indy Library)");
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(t.connectTimeout));
  // Also where curl calls no progress function; 0 lifts the limit of a
  // transfer before.
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(t.transferTimeout));
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
  // Without this, curl never calls OnProgress, and the read time-out would go unchecked.
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);

  const CURLcode rc = curl_easy_perform(c);
  // errbuf lives on this call's stack, so the handle must not keep its address after the call.
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);
  long code = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &code);
  st.code = code;

  const std::string detail = errbuf[0] ? errbuf : curl_easy_strerror(rc);
  // curl's own clock may end the transfer a little before ours says the limit is reached.
  const auto elapsed = Clock::now() - t.started + std::chrono::milliseconds(100);
  const bool overLimit = t.transferTimeout > 0 && elapsed >= std::chrono::milliseconds(t.transferTimeout);
  // A callback that stops the transfer makes curl return its own abort or write code, so the flags
  // must be weighed before rc.
  if (t.transferTimedOut || (rc == CURLE_OPERATION_TIMEDOUT && overLimit)) {
    st.error = "서버 전송 시간 초과 (전체 " + std::to_string(t.transferTimeout) + " ms)";
  } else if (t.readTimedOut) {
    st.error = "서버 응답 시간 초과 (" + std::to_string(ReadTimeout) + " ms)";
  } else if (t.tooLarge) {
    st.error = "서버 응답이 너무 큽니다 (" + std::to_string(MaxBodyBytes) + " 바이트 초과)";
  } else if (rc == CURLE_OPERATION_TIMEDOUT) {
    st.error = "서버 연결 시간 초과 (" + std::to_string(ConnectTimeout) + " ms) (" + detail + ")";
  } else if (rc == CURLE_COULDNT_RESOLVE_HOST) {
    st.error = "서버 이름을 찾을 수 없습니다 (" + detail + ")";
  } else if (rc == CURLE_COULDNT_CONNECT) {
    st.error = "서버에 연결할 수 없습니다 (" + detail + ")";
  } else if (rc == CURLE_RECV_ERROR || rc == CURLE_SEND_ERROR || rc == CURLE_GOT_NOTHING ||
             rc == CURLE_PARTIAL_FILE) {
    st.error = "서버와의 연결이 끊어졌습니다 (" + detail + ")";
  } else if (rc != CURLE_OK) {
    st.error = "서버 통신 오류 (" + detail + ")";
  } else if (code < 200 || code > 299) {
    st.error = "서버 오류 응답 (" + (t.statusLine.empty() ? "HTTP " + std::to_string(code) : t.statusLine) + ")";
  }
  if (!st.error.empty()) {
    body.clear();
  } else {
    curl_off_t announced = -1;
    curl_easy_getinfo(c, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
    // curl reports -1 when no Content-Length came, as with a chunked reply. A body of 1000 bytes
    // under an announced 1000 confirms; any other size does not.
    st.lengthConfirmed = announced >= 0 && static_cast<curl_off_t>(body.size()) == announced;
  }
  return st;
}

}  // namespace http
