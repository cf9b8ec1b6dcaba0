#pragma once
// Downloads from the update server (http://<host>:8000/list/VUD1/vellgrade-update/)
// and their log "OMR.log" in the program folder. The host is the omr.ini key
// `update_host`; empty means no server, and every download then fails the way
// an unreachable server does. Nothing here shows a box but the log's own
// open warning: a download's outcome is in the log and in the results.
//
// A caller runs one download as
//     download.Prepare("jungdap1.ini", "jungdap1.ini", /*clearLog=*/true);
//     if (download.CheckServer() == 1) download.DownloadFile();
//     ... read Work.ProgramFolder + local file, then DeleteFileForced it ...
#include <optional>
#include <string>

#include "platform/http/http.h"

// The log state of one downloading module (answer keys, grade cuts, card
// reading), kept for the whole run: once the module failed to open the log it
// writes no more lines, while the other modules still do.
struct OmrLogState {
  int OmrLogFailures = 0;
  std::string OmrLogPath;  // built anew on every write
};

// Appends text as one CP949 line to Work.ProgramFolder + "OMR.log" under the
// module's rule. A log that cannot be opened is told to the user once
// (OpenFileWithMessage) and ends the module's logging for the run.
void WriteOmrLog(OmrLogState& module, const std::string& text);

// Deletes "OMR.log" of the program folder, so that it holds the next download's lines only.
void ClearOmrLog();

// "http://<host>:8000/list/VUD1/vellgrade-update/<fileName>", or empty when no
// usable host is set (missing, empty, or holding characters no host name has).
std::string UpdateServerUrl(const std::string& fileName);

// One form's download client: its URL and local file, and the three steps.
class UpdateDownload {
 public:
  explicit UpdateDownload(OmrLogState& log) : log_(log) {}

  http::Client IdHTTP1;
  std::string DownloadUrl;   // the current download's URL
  std::string DownloadPath;  // its local file in the program folder
  // Longest time for the whole probe and for the whole file, in ms: past it
  // the step counts as failed, however the bytes trickle in.
  int ProbeTimeLimit = 15000;
  int FileTimeLimit = 60000;
  // The last HttpGetToFile's reply announced its length and the body met it:
  // the file is known to be whole, whatever it ends with.
  bool LengthConfirmed = false;

  // Steps before a download: DownloadUrl := the server's remoteName,
  // DownloadPath := ProgramFolder + localName, the log deleted when clearLog,
  // time-outs 3000 ms to connect and 5000 ms to read.
  void Prepare(const std::string& remoteName, const std::string& localName, bool clearLog);

  // 1 when a GET of DownloadUrl succeeds within ProbeTimeLimit (its body is
  // dropped); else logs "사이트접속실패" and returns 0.
  int CheckServer();
  // HttpGetToFile, then logs "다운로드 완료" (1) or "다운로드 실패" (0).
  int DownloadFile();
  // 1 when the whole response, fetched within FileTimeLimit, was written to
  // DownloadPath. The file is created (or emptied) before the request; after a
  // failed GET it stays empty, and a failed write leaves it empty too. Errors
  // are logged with their message.
  int HttpGetToFile();

  // Appends text to the log under this download's module rule.
  void Log(const std::string& text) { WriteOmrLog(log_, text); }

 private:
  OmrLogState& log_;
};

// One fetch of fileName from the update server into the program folder under
// the same name, the log cleared first: probe, then download. A copy of that
// name left from elsewhere is deleted first, so only this fetch's copy is ever
// read, and the copy is deleted when the object goes.
class ServerCopy {
 public:
  ServerCopy(UpdateDownload& download, const std::string& fileName);
  ~ServerCopy();
  ServerCopy(const ServerCopy&) = delete;
  ServerCopy& operator=(const ServerCopy&) = delete;

  bool probed() const { return probed_; }  // the server answered the probe
  const std::string& path() const { return download_.DownloadPath; }

 private:
  UpdateDownload& download_;
  bool probed_ = false;
};

// The date the update server gives in its date file "jungdap<grade>.ini" of
// both data screens, under key of section CONFIG: fetched with the log cleared
// first, the local copy deleted afterwards. missing when the fetched copy has
// no such key (or is empty or unreadable); nullopt when the probe failed.
std::optional<std::string> FetchServerDate(UpdateDownload& download, int grade, const std::string& key,
                                           const std::string& missing);
