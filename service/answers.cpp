/*
 * Builds the response bodies the service sends: the lookup reply, JSON error objects and the HTML
 * hint page. LookupAnswer checks the query's digests and then takes the reply either from the
 * in-memory DigestIndex, when the LiveIndex pins a current one, or from Store::Lookup. Both routes
 * write kKnownHead, the hex md5, kNameKey, the escaped name and a tail ending in db_stat. SetError
 * and SetUnknown overwrite or extend a caller's Answer, so one body buffer serves many requests.
 * JSON strings go through AppendJsonEscaped and HTML text goes through HtmlEscape.
 */
#include "answers.h"

#include <cstdio>
#include <cstring>

#include "hex.h"

namespace reputation {

void AppendJsonEscaped(std::string& out, std::string_view text) {
  for (const char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        // The cast keeps bytes 0x80 and above, which are negative where char is signed, from
        // counting as control characters.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
          out += escaped;
        } else {
          out += c;
        }
    }
  }
}

std::string JsonEscape(std::string_view text) {
  std::string out;
  // The extra eight bytes leave room for a few escapes before the string must grow.
  out.reserve(text.size() + 8);
  AppendJsonEscaped(out, text);
  return out;
}

// Only the five characters special in HTML text or in quoted attributes become entities; every
// other byte is copied as is.
std::string HtmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

namespace {

// Makes `answer` the JSON error object for `status`, reusing its body's memory.
void SetError(Answer& answer, unsigned status, std::string_view message) {
  answer.status = status;
  answer.contentType = "application/json";
  answer.verdict = "";
  // assign replaces any earlier body while keeping its capacity.
  answer.body.assign("{\"error\":\"");
  AppendJsonEscaped(answer.body, message);
  answer.body += "\"}";
}

}  // namespace

Answer ErrorAnswer(unsigned status, std::string_view message) {
  Answer answer;
  SetError(answer, status, message);
  return answer;
}

namespace {

// Both lookup paths build their replies from these constants, which is what makes the index and
// the store give identical bytes.
constexpr std::string_view kKnownHead = "[{\"md5\":\"";
constexpr std::string_view kNameKey = "\",\"name\":\"";
// An unknown digest's reply ends without db_stat, e.g. [{"md5":"<32 digits>","known":false}].
constexpr std::string_view kUnknownTail = "\",\"known\":false}]";

// Writes lowercase hex, high nibble first: byte 0xAB gives "ab", and 16 bytes give 32 digits.
void AppendHex(std::string& out, const Md5& md5) {
  static constexpr char kDigits[] = "0123456789abcdef";
  for (const std::uint8_t byte : md5) {
    out += kDigits[byte >> 4];
    out += kDigits[byte & 15];
  }
}

// Appends to the body, so the caller must have cleared it; LookupAnswer does this before any
// check.
void SetUnknown(Answer& answer, const Md5& md5) {
  answer.body += kKnownHead;
  AppendHex(answer.body, md5);
  answer.body += kUnknownTail;
  answer.verdict = "unknown";
}

// The reply from the in-memory index: its pieces are formatted already.
void SetFromIndex(Answer& answer, const DigestIndex& index, const Md5& md5) {
  DigestIndex::Hit hit;
  // On a hit, the views in hit point into the index's own memory, and they are copied here before
  // the pin is released.
  if (!index.Find(md5, hit)) {
    SetUnknown(answer, md5);
    return;
  }
  // The reserve is the exact reply length; 32 is the hex digest.
  answer.body.reserve(kKnownHead.size() + 32 + kNameKey.size() + hit.escapedName.size() +
                      hit.tail.size());
  answer.body += kKnownHead;
  AppendHex(answer.body, md5);
  answer.body += kNameKey;
  answer.body += hit.escapedName;
  answer.body += hit.tail;
  answer.verdict = hit.verdict == Verdict::kGood ? "good" : "bad";
}

}  // namespace

// Resets every field first, so a reused Answer keeps nothing from the previous request. The checks
// run in order: md5 present, md5 well formed, sha1 well formed, then the index, then the store.
void LookupAnswer(Store& store, const LiveIndex* index, const char* md5Text, const char* sha1Text,
                  Answer& answer) {
  answer.status = 200;
  answer.contentType = "application/json";
  answer.verdict = "";
  answer.body.clear();
  if (md5Text == nullptr)
    return SetError(answer, 400, "the query needs md5=<32 hexadecimal digits>");
  const auto md5 = ParseHex<16>(md5Text);
  if (!md5)
    return SetError(answer, 400, "md5 must be 32 hexadecimal digits");
  // The sha1 is only checked for form; the lookup uses the md5 alone.
  if (sha1Text != nullptr && *sha1Text != '\0' && !ParseHex<20>(sha1Text))
    return SetError(answer, 400, "sha1 must be empty or 40 hexadecimal digits");
  if (index != nullptr) {
    const LiveIndex::Pin pin(*index);
    // A null get() means no current index, so the lookup falls through to the store.
    if (const DigestIndex* digests = pin.get())
      return SetFromIndex(answer, *digests, *md5);
  }
  const LookupResult result = store.Lookup(*md5);
  switch (result.kind) {
    case LookupResult::Kind::kError:
      SetError(answer, 503, "the reputation database is not available");
      // SetError has just emptied verdict, so "error" must be set after it.
      answer.verdict = "error";
      return;
    case LookupResult::Kind::kUnknown:
      return SetUnknown(answer, *md5);
    case LookupResult::Kind::kFound:
      break;
  }
  // These appends give the same bytes as the tail that DigestIndexBuilder::TailOf precomputes for
  // the index path.
  const bool good = result.record.verdict == Verdict::kGood;
  answer.body += kKnownHead;
  AppendHex(answer.body, *md5);
  answer.body += kNameKey;
  AppendJsonEscaped(answer.body, result.record.name);
  answer.body += "\",\"source\":\"";
  AppendJsonEscaped(answer.body, result.record.source);
  answer.body += good ? "\",\"db_stat\":2}]" : "\",\"db_stat\":3}]";
  answer.verdict = good ? "good" : "bad";
}

Answer LookupAnswer(Store& store, const LiveIndex* index, const char* md5, const char* sha1) {
  Answer answer;
  LookupAnswer(store, index, md5, sha1, answer);
  return answer;
}

Answer HintPageAnswer(Store& store) {
  constexpr std::size_t kSourcesShown = 30;
  std::vector<SourceCount> counts;
  const Status counted = store.CountBySource(counts);
  std::int64_t good = 0;
  std::int64_t bad = 0;
  // The totals cover every source, including those beyond the table's first kSourcesShown rows.
  for (const SourceCount& count : counts) {
    (count.verdict == Verdict::kGood ? good : bad) += count.count;
  }
  std::string body = R"html(<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8"><title>chasha reputation service</title>
<style>body{font-family:sans-serif;max-width:44em;margin:2em auto;padding:0 1em;color:#222}
table{border-collapse:collapse}td,th{padding:.2em .8em;border-bottom:1px solid #ddd;text-align:left}
td.n{text-align:right}code{background:#f3f3f3;padding:0 .2em}</style></head><body>
<h1>chasha reputation service</h1>
<p><b>chasha</b> (查杀) is a small desktop utility: drop a file on its window and press the scan
button; it sends the file's MD5 digest to a reputation service and shows whether the file is
known good (安全), known bad (病毒) or unknown. This server is such a service:
<code>chasha-reputation</code>, answering from the hash lists imported into its database.</p>
<h2>Point chasha at this service</h2>
<p>The service host is built into the program. Build it with
<code>cmake -DCHASHA_REPUTATION_SERVICE_HOST=host[:port] ...</code> (the default is
<code>localhost</code>); the program then asks
<code>http://host/secure/isAnalysised?md5=&lt;digest&gt;&amp;sha1=</code> for every scan.</p>
<h2>What this service knows</h2>
)html";
  if (!counted.ok) {
    body += "<p>The counts are not available right now.</p>\n";
  } else {
    body += "<p>" + std::to_string(good) + " known-good and " + std::to_string(bad) +
            " known-bad hashes.</p>\n<table><tr><th>source</th><th>verdict</th>"
            "<th>hashes</th></tr>\n";
    // Shows the first kSourcesShown entries, in the order CountBySource gave them.
    for (std::size_t i = 0; i < counts.size() && i < kSourcesShown; ++i) {
      // Source names come from imported data, so they are escaped before they go into the page.
      body += "<tr><td>" + HtmlEscape(counts[i].source) + "</td><td>" +
              (counts[i].verdict == Verdict::kGood ? "good" : "bad") + "</td><td class=\"n\">" +
              std::to_string(counts[i].count) + "</td></tr>\n";
    }
    body += "</table>\n";
    if (counts.size() > kSourcesShown) {
      // With 42 entries this gives "and 12 smaller sources".
      body += "<p>and " + std::to_string(counts.size() - kSourcesShown) + " smaller sources.</p>\n";
    }
  }
  body += "</body></html>\n";
  // The status stays at the default 200.
  Answer answer;
  answer.contentType = "text/html; charset=utf-8";
  answer.body = std::move(body);
  return answer;
}

}  // namespace reputation
