// Time to load (and save) messages of about 1 MB in the shapes that reach
// the checker: plain text, quoted-printable HTML, a multipart with a base64
// attachment, and one long line. Goal: well under 10 ms per load.
//   qnf_message_bench [--benchmark_filter=...]

#include <benchmark/benchmark.h>

#include <string>

#include "platform/message/MailMessage.h"

namespace {

const std::size_t kSize = 1 << 20;

std::string Header(const std::string &contentType, const std::string &encoding) {
  return "From: \"Sender\" <sender@example.org>\r\nTo: a@example.org, b@example.org\r\n"
         "Subject: =?utf-8?Q?Benchmark_message?=\r\nDate: Tue, 5 Mar 2024 14:30:00 +0200\r\n"
         "Message-ID: <bench@example.org>\r\nContent-Type: " +
         contentType + "\r\nContent-Transfer-Encoding: " + encoding + "\r\n\r\n";
}

std::string PlainText() {
  std::string raw = Header("text/plain; charset=us-ascii", "7bit");
  while (raw.size() < kSize) raw += "The quick brown fox jumps over the lazy dog, again and again and again.\r\n";
  return raw;
}

std::string QuotedHtml() {
  std::string raw = Header("text/html; charset=iso-8859-1", "quoted-printable");
  while (raw.size() < kSize) raw += "<p class=3D\"x\">Caf=E9 cr=E8me <a href=3D\"http://example.com/\">link</a> soft=\r\nbreak</p>\r\n";
  return raw;
}

std::string MultipartWithAttachment() {
  std::string raw = Header("multipart/mixed; boundary=\"b\"", "7bit");
  raw += "--b\r\nContent-Type: text/plain\r\n\r\nSee attachment.\r\n--b\r\n"
         "Content-Type: application/octet-stream; name=x.bin\r\nContent-Transfer-Encoding: base64\r\n\r\n";
  while (raw.size() < kSize) raw += "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVphYmNkZWZnaGlqa2xtbm9wcXJzdHV2d3h5ejAxMjM0\r\n";
  raw += "--b--\r\n";
  return raw;
}

std::string Base64Text() {
  std::string raw = Header("text/html; charset=utf-8", "base64");
  while (raw.size() < kSize) raw += "PGh0bWw+PGJvZHk+PHA+SGVsbG8gd29ybGQsIHRoaXMgaXMgYSBiYXNlNjQgdGV4dCBwYXJ0Ljwv\r\n";
  return raw;
}

std::string OneLongLine() {
  std::string raw = Header("text/plain", "8bit");
  raw.append(kSize, 'x');
  return raw;
}

void Load(benchmark::State &state, std::string (*make)()) {
  const std::string raw = make();
  qnf::MailMessage m;
  for (auto _ : state) {
    m.LoadMessage(raw);
    benchmark::DoNotOptimize(m.Body.data());
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(raw.size()));
}

void Save(benchmark::State &state) {
  qnf::MailMessage m;
  m.LoadMessage(PlainText());
  for (auto _ : state) benchmark::DoNotOptimize(m.SaveToString());
}

BENCHMARK_CAPTURE(Load, PlainText, PlainText)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Load, QuotedHtml, QuotedHtml)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Load, MultipartWithAttachment, MultipartWithAttachment)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Load, Base64Text, Base64Text)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Load, OneLongLine, OneLongLine)->Unit(benchmark::kMillisecond);
BENCHMARK(Save)->Unit(benchmark::kMillisecond);

}  // namespace
