// What the service answers, apart from HTTP: the lookup's JSON, the hint page, the errors.
//
// The program reads the text between `db_stat":` and `}]` of a lookup reply, so db_stat is the
// last member of the one object in the array: 2 for a known-good file, 3 for a known-bad one.
// A hash the service does not know gets a reply without db_stat, which the program shows as
// an unknown file; so does every error.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "live_index.h"
#include "store.h"

namespace reputation {

struct Answer {
  unsigned status = 200;
  const char* contentType = "application/json";
  std::string body;
  // For the access log: "good", "bad", "unknown", "error" or empty.
  const char* verdict = "";
};

// The reply to /secure/isAnalysised with the query's md5 and sha1 values (null: absent).
// The md5 must be 32 hexadecimal digits; the sha1, when present and not empty, 40.
// The digest is looked up in `index` when it has a current index, else in the store; both
// give the same bytes.
Answer LookupAnswer(Store& store, const LiveIndex* index, const char* md5, const char* sha1);
// The same reply written into `answer`, whose body's memory is reused: the server keeps one
// answer per connection, so a lookup allocates nothing once the connection has answered one.
void LookupAnswer(Store& store, const LiveIndex* index, const char* md5, const char* sha1,
                  Answer& answer);

// The page at "/": what chasha is, how to point it at this service, what the service knows.
Answer HintPageAnswer(Store& store);

// A JSON error object for `status` (no db_stat member).
Answer ErrorAnswer(unsigned status, std::string_view message);

// `text` as the inside of a JSON string; control characters, quotes and backslashes escaped.
std::string JsonEscape(std::string_view text);
// Appends JsonEscape(text) to `out`.
void AppendJsonEscaped(std::string& out, std::string_view text);
// `text` safe inside HTML text and attribute values.
std::string HtmlEscape(std::string_view text);

}  // namespace reputation
