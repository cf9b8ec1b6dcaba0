/*
 * Fetches files from an update server whose host is read from omr.ini, and logs each outcome to
 * OMR.log in the program folder. An UpdateDownload is first given its URL and local path by
 * Prepare, then probed by CheckServer, and then DownloadFile writes the response body to disk.
 * ServerCopy runs that sequence in its constructor and deletes the local copy in its destructor,
 * so FetchServerDate reads its key only while the copy exists.
 */
#include "examdata/download.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <exception>

#include "core/cp949.h"
#include "core/fileutil.h"
#include "core/inifile.h"
#include "core/workcontext.h"
#include "platform/safefile/safefile.h"

namespace {

const char kUpdateFolder[] = ":8000/list/VUD1/vellgrade-update/";

std::string LogPath() { return Work.ProgramFolder + "OMR.log"; }

// A host name or an IPv4 address, or an IPv6 address in brackets: nothing
// that could carry a user, a port or a path into the URL.
bool IsHostName(const std::string& host) {
  // 253 characters is the longest a DNS name can be written.
  if (host.empty() || host.size() > 253) return false;
  if (host.front() == '[') {
    // At least one character must stand between the brackets; "[::1]" passes.
    if (host.size() < 3 || host.back() != ']') return false;
    for (size_t i = 1; i + 1 < host.size(); ++i) {
      const char c = host[i];
      if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return false;
    }
    return true;
  }
  // Only letters, digits, '.', '-' and '_' pass, so "user@host" or "host:80" fail, and
  // kUpdateFolder supplies the only port and path.
  for (char c : host)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_') return false;
  return true;
}

// errno is read when this runs, so each call comes straight after the failing file call, as an
// argument evaluated before WriteOmrLog runs.
std::string ErrnoText(const std::string& path, const char* what) {
  return path + " 파일" + what + ": " + safefile::ReasonText(errno);
}

}  // namespace

void WriteOmrLog(OmrLogState& module, const std::string& text) {
  module.OmrLogPath = LogPath();
  // After one failed open, later calls write nothing, though the path is still refreshed.
  if (module.OmrLogFailures >= 1) return;
  FileHandle f = OpenFileWithMessage(module.OmrLogPath, "a");
  if (!f) {
    ++module.OmrLogFailures;
    return;
  }
  // One line per call, converted from UTF-8 to CP949 and appended.
  const std::string line = cp949::FromUtf8Lossy(text) + "\n";
  std::fwrite(line.data(), 1, line.size(), f.get());
  CloseFileIfOpen(f);
}

void ClearOmrLog() { DeleteFileForced(LogPath()); }

std::string UpdateServerUrl(const std::string& fileName) {
  std::string host;
  try {
    if (!Work.OmrIniPath.empty()) host = ReadConfigString(Work.OmrIniPath, "update_host", "");
  } catch (const std::exception&) {
    return {};  // an unreadable omr.ini names no server
  }
  if (!IsHostName(host)) return {};
  return "http://" + host + kUpdateFolder + fileName;
}

void UpdateDownload::Prepare(const std::string& remoteName, const std::string& localName, bool clearLog) {
  DownloadUrl = UpdateServerUrl(remoteName);
  DownloadPath = Work.ProgramFolder + localName;
  // Reset so that an earlier download's confirmation never carries over to this one.
  LengthConfirmed = false;
  if (clearLog) ClearOmrLog();
  IdHTTP1.ConnectTimeout = 3000;
  IdHTTP1.ReadTimeout = 5000;
}

int UpdateDownload::CheckServer() {
  std::string body;
  IdHTTP1.TransferTimeout = ProbeTimeLimit;
  // The body is dropped; only whether the GET succeeded matters, under the shorter probe limit.
  if (IdHTTP1.Get(DownloadUrl, body)) return 1;
  WriteOmrLog(log_, "사이트접속실패");
  return 0;
}

int UpdateDownload::HttpGetToFile() {
  LengthConfirmed = false;
  // Created (or emptied) before the request, so a failed GET leaves an empty file.
  std::FILE* file = std::fopen(DownloadPath.c_str(), "wb");
  if (!file) {
    WriteOmrLog(log_, ErrnoText(DownloadPath, "을 만들 수 없습니다"));
    return 0;
  }
  int result = 0;
  std::string body;
  IdHTTP1.TransferTimeout = FileTimeLimit;
  if (const http::Status st = IdHTTP1.Get(DownloadUrl, body); !st) {
    WriteOmrLog(log_, st.error);
  } else if (std::fwrite(body.data(), 1, body.size(), file) != body.size() || std::fflush(file) != 0) {
    WriteOmrLog(log_, ErrnoText(DownloadPath, "에 쓸 수 없습니다"));
  } else {
    result = 1;
    LengthConfirmed = st.lengthConfirmed;
  }
  // A failed close only turns a success into a failure; an earlier failure was already logged.
  if (std::fclose(file) != 0 && result == 1) {
    WriteOmrLog(log_, ErrnoText(DownloadPath, "을 닫을 수 없습니다"));
    result = 0;
    LengthConfirmed = false;
  }
  // A file cut short must not pass for the server's copy.
  if (result == 0 && !body.empty()) {
    // Reopening with "wb" truncates the file to zero bytes, which RefuseUnreadableSheet reads as a
    // download that failed.
    if (std::FILE* again = std::fopen(DownloadPath.c_str(), "wb")) std::fclose(again);
  }
  return result;
}

int UpdateDownload::DownloadFile() {
  int ok = 0;
  try {
    // Any exception counts as a failure, and every call ends with exactly one completion or
    // failure line.
    ok = HttpGetToFile() == 1;
  } catch (const std::exception& e) {
    WriteOmrLog(log_, e.what());
    ok = 0;
  }
  WriteOmrLog(log_, ok ? "다운로드 완료" : "다운로드 실패");
  return ok;
}

ServerCopy::ServerCopy(UpdateDownload& download, const std::string& fileName) : download_(download) {
  download_.Prepare(fileName, fileName, true);
  // Deleted before the probe, so a copy left from an earlier run is never read when the server
  // cannot be reached.
  DeleteFileForced(download_.DownloadPath);
  probed_ = download_.CheckServer() == 1;
  if (probed_) download_.DownloadFile();
}

ServerCopy::~ServerCopy() { DeleteFileForced(download_.DownloadPath); }

std::optional<std::string> FetchServerDate(UpdateDownload& download, int grade, const std::string& key,
                                           const std::string& missing) {
  // For example, grade 2 reads "jungdap2.ini".
  const ServerCopy copy(download, "jungdap" + std::to_string(grade) + ".ini");
  // An unreachable server gives nullopt, while an unreadable copy gives `missing`.
  if (!copy.probed()) return std::nullopt;
  try {
    return ReadConfigString(copy.path(), key, missing);
  } catch (const std::exception&) {
    return missing;  // an unreadable copy has no date
  }
}
